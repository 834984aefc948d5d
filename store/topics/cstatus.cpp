// The topic status record.
#include "store/topics/cstatus.h"

#include "platform/views/core/varchiver.h"

// Compares status records by value and archives them in text mode as a version followed by five
// numbers. putTo and getFrom must keep the same sequence, which differs from the order the fields
// are declared in, because the values carry no names.
CStatus::~CStatus() = default;

bool CStatus::isEqual(const VObject* other) const {
  // The class check must precede the cast; null or an object of another class is simply unequal.
  if (!other || !other->isKindOf(CStatus::classRecord())) return false;
  const auto& o = *static_cast<const CStatus*>(other);
  return lastChangeTime == o.lastChangeTime && highestNumber == o.highestNumber && lastAppendTime == o.lastAppendTime &&
         lastAppendChangeTime == o.lastAppendChangeTime && lastInfoChangeTime == o.lastInfoChangeTime;
}

void CStatus::putTo(VArchiver& archive) const {
  VTextMode text(archive);
  archive.putLong(0);
  archive.putLong(lastAppendTime);
  archive.putLong(highestNumber);
  archive.putLong(lastInfoChangeTime);
  archive.putLong(lastAppendChangeTime);
  archive.putLong(lastChangeTime);
}

void CStatus::getFrom(VArchiver& archive) {
  VTextMode text(archive);
  archive.getLong();  // any version reads the same
  lastAppendTime = archive.getLong();
  highestNumber = archive.getLong();
  lastInfoChangeTime = archive.getLong();
  lastAppendChangeTime = archive.getLong();
  lastChangeTime = archive.getLong();
}

V_REGISTER(CStatus, "CStatus", vCreate<CStatus>, &VObject::classRecord());
