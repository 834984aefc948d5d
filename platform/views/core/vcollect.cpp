// Containers of object pointers and their archive forms.
#include "platform/views/core/vcollect.h"

#include <algorithm>

#include "platform/views/core/varchiver.h"

// Keeps plain object pointers in one vector and builds an ordered collection and a key-value table
// on top of it, both searched linearly from the front. Removing an element hands its pointer back
// or just forgets it. Deletion happens in deleteAll and in the dictionary, which makes its own
// pairs and frees them in clear. Each getFrom reads exactly the sequence its putTo writes, so the
// two must change together.
VObjArray::~VObjArray() = default;

VObject* VObjArray::atPut(std::size_t i, VObject* object) {
  // With two slots, atPut(5, x) grows the array to six, leaves slots 2 to 4 null and returns null.
  if (i >= slots_.size()) slots_.resize(i + 1, nullptr);
  VObject* old = slots_[i];
  slots_[i] = object;
  return old;
}

void VObjArray::insertAt(std::size_t i, VObject* object) {
  // An index past the end appends, where atPut would leave empty slots before it.
  if (i > slots_.size()) i = slots_.size();
  slots_.insert(slots_.begin() + static_cast<std::ptrdiff_t>(i), object);
}

VObject* VObjArray::removeAt(std::size_t i) {
  if (i >= slots_.size()) return nullptr;
  VObject* old = slots_[i];
  slots_.erase(slots_.begin() + static_cast<std::ptrdiff_t>(i));
  return old;
}

void VObjArray::deleteAll() {
  // An object held in two slots would be deleted twice, so each pointer may occur only once here.
  for (VObject* object : slots_) delete object;
  slots_.clear();
}

void VObjArray::getFrom(VArchiver& archive) {
  std::int32_t n = archive.getLong();
  // The old pointers are dropped without deleting the objects; whoever owns them must have dealt
  // with them before reading into a used array.
  slots_.clear();
  // Every slot takes at least one byte (the null object).
  if (!archive.checkCount(n, 1)) return;
  slots_.reserve(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) slots_.push_back(archive.getObject());
}

void VObjArray::putTo(VArchiver& archive) const {
  archive.putLong(static_cast<std::int32_t>(slots_.size()));
  for (VObject* object : slots_) archive.putObject(object);
}

V_REGISTER(VObjArray, "VObjArray", vCreate<VObjArray>, &VObject::classRecord());

VOrdCollect::~VOrdCollect() = default;

long VOrdCollect::indexOf(const VObject* object) const {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    VObject* item = items_.at(i);
    // The stored element's isEqual decides, with the argument as its operand. A null argument
    // matches the first empty slot.
    if (item == object || (item && object && item->isEqual(object))) return static_cast<long>(i);
  }
  return -1;
}

long VOrdCollect::indexOfSame(const VObject* object) const {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (items_.at(i) == object) return static_cast<long>(i);
  }
  return -1;
}

VObject* VOrdCollect::remove(const VObject* object) {
  long i = indexOf(object);
  return i < 0 ? nullptr : items_.removeAt(static_cast<std::size_t>(i));
}

bool VOrdCollect::removeSame(const VObject* object) {
  long i = indexOfSame(object);
  if (i < 0) return false;
  items_.removeAt(static_cast<std::size_t>(i));
  return true;
}

VObject* VOrdCollect::find(const VObject* key) const {
  long i = indexOf(key);
  return i < 0 ? nullptr : items_.at(static_cast<std::size_t>(i));
}

namespace {
bool sortsBefore(const VObject* a, const VObject* b) {
  // Null sorts after every object and two nulls are equivalent, which keeps the strict ordering
  // the standard algorithms need and keeps compare from being called on null.
  if (!a || !b) return a && !b;
  return a->compare(b) < 0;
}
}  // namespace

// A merge sort: topic lists of a thousand siblings are sorted often.
void VOrdCollect::sort() {
  auto& slots = items_.elements();
  std::stable_sort(slots.begin(), slots.end(), sortsBefore);
}

bool VOrdCollect::isSorted() const {
  const auto& slots = items_.elements();
  return std::is_sorted(slots.begin(), slots.end(), sortsBefore);
}

void VOrdCollect::addSorted(VObject* object) {
  auto& slots = items_.elements();
  // Needs a collection already sorted by the same order. With elements ranking 1, 3, 3, 5, a new 3
  // goes to index 3, behind its equals.
  auto at = std::upper_bound(slots.begin(), slots.end(), object, sortsBefore);
  items_.insertAt(static_cast<std::size_t>(at - slots.begin()), object);
}

void VOrdCollect::getFrom(VArchiver& archive) {
  archive.getLong();  // the count; the array that follows says the same
  // Emptied here too, because a null or failed record may never reach the array's own getFrom,
  // which would clear it.
  items_.clear();
  archive.getObject(&items_);
}

void VOrdCollect::putTo(VArchiver& archive) const {
  archive.putLong(static_cast<std::int32_t>(items_.size()));
  archive.putObject(&items_);
}

V_REGISTER(VOrdCollect, "VOrdCollect", vCreate<VOrdCollect>, &VObject::classRecord());

VAssoc::~VAssoc() = default;

bool VAssoc::isEqual(const VObject* other) const {
  if (!other || !other->isKindOf(VAssoc::classRecord())) return false;
  // Values play no part, so a VAssoc holding just a key can serve to find a full pair in a
  // VOrdCollect. Two null keys count as equal.
  const VObject* k = static_cast<const VAssoc*>(other)->key;
  return key == k || (key && k && key->isEqual(k));
}

void VAssoc::getFrom(VArchiver& archive) {
  key = archive.getObject();
  value = archive.getObject();
}

void VAssoc::putTo(VArchiver& archive) const {
  archive.putObject(key);
  archive.putObject(value);
}

V_REGISTER(VAssoc, "VAssoc", vCreate<VAssoc>, &VObject::classRecord());

// Frees the pairs alone; keys and values outlive the dictionary unless clear(true) ran first.
VDictionary::~VDictionary() { clear(false); }

VAssoc* VDictionary::findPair(const VObject* key) const {
  for (VObject* slot : pairs_.elements()) {
    auto* pair = static_cast<VAssoc*>(slot);
    if (pair->key == key || (pair->key && key && pair->key->isEqual(key))) return pair;
  }
  return nullptr;
}

VObject* VDictionary::getValueAtKey(const VObject* key) const {
  VAssoc* pair = findPair(key);
  return pair ? pair->value : nullptr;
}

VObject* VDictionary::atKeyPut(VObject* key, VObject* value) {
  // On a match the key passed in is not stored, so it stays with the caller. A null result can
  // mean a new pair or an old value that was null.
  if (VAssoc* pair = findPair(key)) {
    VObject* old = pair->value;
    pair->value = value;
    return old;
  }
  pairs_.append(new VAssoc(key, value));
  return nullptr;
}

VAssoc* VDictionary::removeKey(const VObject* key) {
  VAssoc* pair = findPair(key);
  if (!pair) return nullptr;
  auto& slots = pairs_.elements();
  for (std::size_t i = 0; i < slots.size(); ++i) {
    // findPair has already matched by equality, so comparing pointers is enough to locate its
    // slot.
    if (slots[i] == pair) {
      pairs_.removeAt(i);
      break;
    }
  }
  return pair;
}

void VDictionary::clear(bool contents) {
  for (VObject* slot : pairs_.elements()) {
    auto* pair = static_cast<VAssoc*>(slot);
    // Here each key and value must belong to this dictionary alone and appear once, or it would be
    // deleted twice.
    if (contents) {
      delete pair->key;
      delete pair->value;
    }
    delete pair;
  }
  pairs_.clear();
}

void VDictionary::getFrom(VArchiver& archive) {
  // Unlike the other containers, reading deletes the keys and values held before, so they must be
  // the dictionary's to delete.
  clear(true);
  std::int32_t n = archive.getLong();
  // Each pair takes at least its two null objects.
  if (!archive.checkCount(n, 2)) return;
  for (std::int32_t i = 0; i < n; ++i) {
    VObject* key = archive.getObject();
    VObject* value = archive.getObject();
    // A pair without a key is dropped, but its value has been read by now, which keeps the next
    // pair aligned in the stream.
    if (!key) {
      delete value;
      continue;
    }
    // For a repeated key the last value wins and the first key object stays: reading (a, 1), (a,
    // 2) leaves one pair, a with 2.
    if (VAssoc* pair = findPair(key)) {
      delete pair->value;
      pair->value = value;
      delete key;
      continue;
    }
    pairs_.append(new VAssoc(key, value));
  }
}

void VDictionary::putTo(VArchiver& archive) const {
  archive.putLong(static_cast<std::int32_t>(pairs_.size()));
  for (VObject* slot : pairs_.elements()) {
    auto* pair = static_cast<VAssoc*>(slot);
    archive.putObject(pair->key);
    archive.putObject(pair->value);
  }
}

V_REGISTER(VDictionary, "VDictionary", vCreate<VDictionary>, &VObject::classRecord());
