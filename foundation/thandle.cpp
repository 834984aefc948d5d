// Item handles.
#include "foundation/thandle.h"

#include "platform/views/core/varchiver.h"
#include "platform/views/core/vbyteorder.h"

namespace {

// Compares, copies and archives handles of three numbers, and the two kinds that add a fourth.
// CHandle and TSHandle call the THandle method first and then treat their own number, so the
// base's checks for null and kind also guard their casts. In an archive their three numbers form
// an embedded THandle record, followed by the extra number. The comparison helper tests instead of
// subtracting, because the difference of two 32-bit numbers can overflow.
int order(std::int32_t a, std::int32_t b) { return a == b ? 0 : (a > b ? 1 : -1); }

}  // namespace

THandle::~THandle() = default;

bool THandle::isEqual(const VObject* other) const {
  // The classes must match exactly: a THandle and a CHandle with the same three numbers are not
  // equal, although compare gives 0 for them.
  return other && other->isA() == isA() && sameNumbers(*static_cast<const THandle*>(other));
}

int THandle::compareNumbers(const THandle& other) const {
  if (int c = order(third, other.third)) return c;
  if (int c = order(second, other.second)) return c;
  return order(first, other.first);
}

int THandle::compare(const VObject* other) const {
  // A null or an object of another kind counts as smaller than any handle.
  if (!other || !other->isKindOf(THandle::classRecord())) return 1;
  return compareNumbers(*static_cast<const THandle*>(other));
}

bool THandle::copyFrom(const VObject* other) {
  if (!other || !other->isKindOf(THandle::classRecord())) return false;
  const auto& h = *static_cast<const THandle*>(other);
  first = h.first;
  second = h.second;
  third = h.third;
  return true;
}

void THandle::getFrom(VArchiver& archive) {
  VTextMode text(archive);
  first = archive.getLong();
  second = archive.getLong();
  third = archive.getLong();
}

void THandle::putTo(VArchiver& archive) const {
  VTextMode text(archive);
  archive.putLong(first);
  archive.putLong(second);
  archive.putLong(third);
}

void THandle::putNumbers(VArchiver& archive) const {
  // A temporary: written unshared so no later object at the same address is
  // taken for it.
  THandle numbers(first, second, third);
  archive.putObject(&numbers, true);
}

void THandle::getNumbers(VArchiver& archive) {
  // Older images may refer back to the embedded record from a later handle,
  // so the archive keeps it alive until the whole image has been read.
  VObject* numbers = archive.getTemporary();
  if (numbers && numbers->isKindOf(THandle::classRecord())) {
    // The qualified call bypasses the overrides in CHandle and TSHandle, so only the three numbers
    // are taken from the record.
    THandle::copyFrom(numbers);
  } else {
    // Without a usable record the handle becomes empty instead of keeping its old numbers.
    first = second = third = 0;
  }
}

V_REGISTER(THandle, "THandle", vCreate<THandle>, &VObject::classRecord());

CHandle::~CHandle() = default;

bool CHandle::isEqual(const VObject* other) const {
  // The base call has already established that the other object has this very class, which makes
  // the cast valid.
  return THandle::isEqual(other) && static_cast<const CHandle*>(other)->itemNumber == itemNumber;
}

int CHandle::compare(const VObject* other) const {
  int c = THandle::compare(other);
  // A null gives 1 in the base, so this test returns before the pointer is used. Against a plain
  // THandle with the same numbers the result stays 0.
  if (c != 0 || !other->isKindOf(CHandle::classRecord())) return c;
  return order(itemNumber, static_cast<const CHandle*>(other)->itemNumber);
}

bool CHandle::copyFrom(const VObject* other) {
  if (!THandle::copyFrom(other)) return false;
  // A source that is no CHandle supplies only the three numbers, and the item number here stays as
  // it was.
  if (other->isKindOf(CHandle::classRecord())) itemNumber = static_cast<const CHandle*>(other)->itemNumber;
  return true;
}

void CHandle::getFrom(VArchiver& archive) {
  VTextMode text(archive);
  getNumbers(archive);
  itemNumber = archive.getLong();
}

void CHandle::putTo(VArchiver& archive) const {
  VTextMode text(archive);
  putNumbers(archive);
  archive.putLong(itemNumber);
}

V_REGISTER(CHandle, "CHandle", vCreate<CHandle>, &THandle::classRecord());

TSHandle::~TSHandle() = default;

bool TSHandle::isEqual(const VObject* other) const {
  return THandle::isEqual(other) && static_cast<const TSHandle*>(other)->value == value;
}

bool TSHandle::copyFrom(const VObject* other) {
  if (!THandle::copyFrom(other)) return false;
  // As in CHandle, the value is kept when the source has none to give.
  if (other->isKindOf(TSHandle::classRecord())) value = static_cast<const TSHandle*>(other)->value;
  return true;
}

void TSHandle::getFrom(VArchiver& archive) {
  VTextMode text(archive);
  // The embedded record comes before the value, in the order putTo writes them.
  getNumbers(archive);
  value = archive.getLong();
}

void TSHandle::putTo(VArchiver& archive) const {
  VTextMode text(archive);
  putNumbers(archive);
  archive.putLong(value);
}

V_REGISTER(TSHandle, "TSHandle", vCreate<TSHandle>, &THandle::classRecord());

std::string handleKey(const THandle& handle) {
  // Keys do not sort as compare does: second leads here, not third, and a negative number, taken
  // as unsigned, sorts after the positive ones. The handle with first 1, second 2 and third 3
  // gives the bytes of 2, 3 and 1.
  return vBigEndian(static_cast<std::uint32_t>(handle.second)) + vBigEndian(static_cast<std::uint32_t>(handle.third)) +
         vBigEndian(static_cast<std::uint32_t>(handle.first));
}

// With the letter last, the records of one handle share their first 12 bytes and so lie together
// in byte order.
std::string handleKey(const THandle& handle, char recordType) { return handleKey(handle) + recordType; }
