// The shared head of the user record's parts.
#include "store/records/cuserpart.h"

#include "store/directory/tuser.h"

CUserPart::~CUserPart() = default;

CUserPart::CUserPart(const TUser& user) { setId(user.id()); }

void CUserPart::putHead(VArchiver& archive) const {
  archive.putLong(0);
  archive.putObject(&id_, true);
}

void CUserPart::getHead(VArchiver& archive) {
  archive.getLong();  // the version: one form so far
  if (!archive.getObject(&id_)) id_ = THandle();
}
