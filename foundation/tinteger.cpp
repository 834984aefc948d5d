// Integer containers.
#include "foundation/tinteger.h"

#include <algorithm>

#include "platform/views/core/vbyteorder.h"

// Holds a single archived integer, a growable list of integers, and a sorted list used as a set.
// In the lists the size of elements_ is the room and count_ the part in use; growTo only enlarges
// the room, and whoever adds a number raises count_. The sorted list searches by halves and merges
// in step, so its numbers must ascend without duplicates: insert keeps that rule, while the
// constructors take their input in the order it comes.
TLong::~TLong() = default;

bool TLong::isEqual(const VObject* other) const {
  return other && other->isKindOf(TLong::classRecord()) && static_cast<const TLong*>(other)->value == value;
}

int TLong::compare(const VObject* other) const {
  // A null or an object of another kind counts as smaller than any number.
  if (!other || !other->isKindOf(TLong::classRecord())) return 1;
  std::int32_t v = static_cast<const TLong*>(other)->value;
  return value == v ? 0 : (value > v ? 1 : -1);
}

bool TLong::copyFrom(const VObject* other) {
  if (!other || !other->isKindOf(TLong::classRecord())) return false;
  value = static_cast<const TLong*>(other)->value;
  return true;
}

void TLong::getFrom(VArchiver& archive) {
  VTextMode text(archive);
  value = archive.getLong();
}

void TLong::putTo(VArchiver& archive) const {
  VTextMode text(archive);
  archive.putLong(value);
}

V_REGISTER(TLong, "TLong", vCreate<TLong>, &VObject::classRecord());

TIntegerArray::~TIntegerArray() = default;

void TIntegerArray::growTo(std::size_t elements) {
  if (elements > elements_.size()) elements_.resize(elements, 0);
}

void TIntegerArray::makeRoom() {
  if (static_cast<std::size_t>(count_) < elements_.size()) return;
  std::size_t capacity = elements_.size();
  // Room grows from 0 to 10, then 15, then 22. Sizes 0 and 1 need the fixed step, since adding
  // half of them adds nothing.
  growTo(capacity <= 1 ? capacity + 10 : capacity + capacity / 2);
}

std::int32_t& TIntegerArray::at(std::int32_t index) {
  if (index < 0) index = 0;
  // Only the room grows, not count_: at(5) on an empty array makes six zeros, yet count_ stays 0
  // and putTo would write none of them. A later growth can move the elements, so the returned
  // reference must not be kept across one.
  if (static_cast<std::size_t>(index) >= elements_.size()) growTo(static_cast<std::size_t>(index) + 1);
  return elements_[static_cast<std::size_t>(index)];
}

std::int32_t TIntegerArray::at(std::int32_t index) const {
  if (index < 0) index = 0;
  // A const array cannot grow, so an index past the room reads as 0, the value growing would have
  // put there.
  return static_cast<std::size_t>(index) < elements_.size() ? elements_[static_cast<std::size_t>(index)] : 0;
}

void TIntegerArray::append(std::int32_t value) {
  makeRoom();
  elements_[static_cast<std::size_t>(count_++)] = value;
}

std::int32_t TIntegerArray::indexOf(std::int32_t value) const {
  for (std::int32_t i = 0; i < count_; ++i) {
    if (elements_[static_cast<std::size_t>(i)] == value) return i;
  }
  return -1;
}

void TIntegerArray::getFrom(VArchiver& archive) {
  std::int32_t n = archive.getLong();
  // Emptied before the count is checked, so a refused count leaves an empty array and not the old
  // numbers.
  count_ = 0;
  // A number takes at least one byte in text and four in binary.
  if (!archive.checkCount(n, archive.isText() ? 1 : 4)) return;
  // Makes the room in one step, so the appends below need not grow it.
  growTo(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) append(archive.getLong());
}

void TIntegerArray::putTo(VArchiver& archive) const {
  archive.putLong(count_);
  for (std::int32_t i = 0; i < count_; ++i) archive.putLong(elements_[static_cast<std::size_t>(i)]);
}

V_REGISTER(TIntegerArray, "TIntegerArray", vCreate<TIntegerArray>, &VObject::classRecord());

TSortedIntegerArray::~TSortedIntegerArray() = default;

TSortedIntegerArray::TSortedIntegerArray(std::string_view image) {
  if (image.size() < 4) return;
  auto n = static_cast<std::int32_t>(vGet32(image.data()));
  // Dividing the size avoids a product that could overflow: 12 bytes allow a count of at most 2.
  // An image that claims more than it holds gives an empty array, and bytes beyond the counted
  // numbers are ignored.
  if (n < 0 || static_cast<std::size_t>(n) > (image.size() - 4) / 4) return;
  growTo(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i)
    elements_[static_cast<std::size_t>(i)] =
        static_cast<std::int32_t>(vGet32(image.data() + 4 + 4 * static_cast<std::size_t>(i)));
  count_ = n;
}

TSortedIntegerArray::TSortedIntegerArray(const TIntegerArray& array) {
  growTo(static_cast<std::size_t>(array.count()));
  // Nothing is sorted here, so the source must already ascend without duplicates.
  std::copy(array.data(), array.data() + array.count(), elements_.begin());
  count_ = array.count();
}

void TSortedIntegerArray::insert(std::int32_t value) {
  auto first = elements_.begin();
  auto last = first + count_;
  auto at = std::lower_bound(first, last, value);
  if (at != last && *at == value) return;
  // The position is kept as an index because makeRoom may move the elements and invalidate the
  // iterators.
  std::size_t index = static_cast<std::size_t>(at - first);
  makeRoom();
  elements_.insert(elements_.begin() + static_cast<std::ptrdiff_t>(index), value);
  // The insertion has pushed the spare elements up by one. makeRoom ensured there was at least
  // one, so the element dropped here is never in use, and the room keeps its size.
  elements_.pop_back();
  ++count_;
}

void TSortedIntegerArray::removeAt(std::int32_t index) {
  if (index < 0 || index >= count_) return;
  // Closes the gap by moving the later numbers down; the old last one stays in the room but no
  // longer counts.
  std::copy(elements_.begin() + index + 1, elements_.begin() + count_, elements_.begin() + index);
  --count_;
}

void TSortedIntegerArray::remove(std::int32_t value) {
  auto first = elements_.begin();
  auto at = std::lower_bound(first, first + count_, value);
  if (at != first + count_ && *at == value) removeAt(static_cast<std::int32_t>(at - first));
}

void TSortedIntegerArray::intersect(const TSortedIntegerArray& other) {
  std::int32_t i = 0, j = 0, kept = 0;
  while (i < count_ && j < other.count_) {
    std::int32_t a = elements_[static_cast<std::size_t>(i)];
    std::int32_t b = other.elements_[static_cast<std::size_t>(j)];
    if (a == b) {
      // Writing in place is sound because kept never runs ahead of i, so no unread number is
      // overwritten. With 1, 3, 5 against 3, 5, 7, the 1 is skipped and 3 and 5 move to the front,
      // giving a count of 2.
      elements_[static_cast<std::size_t>(kept++)] = a;
      ++i;
      ++j;
    } else if (a < b) {
      ++i;
    } else {
      ++j;
    }
  }
  count_ = kept;
}

void TSortedIntegerArray::unite(const TIntegerArray& other) {
  // Each number is placed by its own search, so the other array may be in any order and hold
  // duplicates.
  for (std::int32_t i = 0; i < other.count(); ++i) insert(other.data()[i]);
}

void TSortedIntegerArray::subtract(const TIntegerArray& other) {
  for (std::int32_t i = 0; i < other.count(); ++i) remove(other.data()[i]);
}

std::unique_ptr<VString> TSortedIntegerArray::image() const {
  std::string bytes;
  bytes.reserve(4 + 4 * static_cast<std::size_t>(count_));
  // The count leads, as the constructor from an image expects: two numbers make 12 bytes, and an
  // empty array makes four zero bytes.
  bytes += vLittleEndian(static_cast<std::uint32_t>(count_));
  for (std::int32_t i = 0; i < count_; ++i)
    bytes += vLittleEndian(static_cast<std::uint32_t>(elements_[static_cast<std::size_t>(i)]));
  return std::make_unique<VString>(bytes);
}

V_REGISTER(TSortedIntegerArray, "TSortedIntegerArray", vCreate<TSortedIntegerArray>, &TIntegerArray::classRecord());
