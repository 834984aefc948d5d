// Member records of topics.
#include "store/records/cmemberdata.h"

#include "platform/views/core/varchiver.h"
#include "platform/views/core/vowned.h"

// Archives a member as a version number and its id, and compares members by the three numbers of
// the id alone.
CMemberData::~CMemberData() = default;

bool CMemberData::isEqual(const VObject* other) const {
  // This test must come before the cast below, which does not check the class itself.
  if (!other || !other->isKindOf(CMemberData::classRecord())) return false;
  const THandle& o = static_cast<const CMemberData*>(other)->id_;
  return o.first == id_.first && o.second == id_.second && o.third == id_.third;
}

void CMemberData::putTo(VArchiver& archive) const {
  VTextMode text(archive);
  archive.putLong(kVersion);
  archive.putObject(&id_, true);
}

void CMemberData::getFrom(VArchiver& archive) {
  VTextMode text(archive);
  std::int32_t version = archive.getLong();
  if (!archive.getObject(&id_)) id_ = THandle();
  // Below version 3 one more object follows the id; left unread, it would be taken for whatever
  // the archive holds next.
  if (version < kVersion) discardObject(archive);
}

V_REGISTER(CMemberData, "CMemberData", vCreate<CMemberData>, &VObject::classRecord());
