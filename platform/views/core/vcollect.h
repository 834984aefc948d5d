// The class library's containers of object pointers: VObjArray (slots that
// may be empty), VOrdCollect (an ordered collection), VAssoc and
// VDictionary. None of them deletes its elements unless told to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/views/core/vobject.h"

class VObjArray : public VObject {
  V_CLASS(VObjArray);

  VObjArray() = default;
  explicit VObjArray(std::size_t capacity) { slots_.reserve(capacity); }
  VObjArray(const VObjArray&) = default;
  VObjArray& operator=(const VObjArray&) = default;
  ~VObjArray() override;

  std::size_t size() const { return slots_.size(); }
  // The object in a slot, or null for an empty slot or an index beyond.
  VObject* at(std::size_t i) const { return i < slots_.size() ? slots_[i] : nullptr; }
  // Puts an object into a slot, growing the array to reach it; returns the
  // object that was there.
  VObject* atPut(std::size_t i, VObject* object);
  void resize(std::size_t n) { slots_.resize(n, nullptr); }
  void append(VObject* object) { slots_.push_back(object); }
  void insertAt(std::size_t i, VObject* object);
  VObject* removeAt(std::size_t i);
  void clear() { slots_.clear(); }
  // Deletes every object in the array and empties it.
  void deleteAll();
  std::vector<VObject*>& elements() { return slots_; }
  const std::vector<VObject*>& elements() const { return slots_; }

  // The slot count, then one object record per slot.
  void getFrom(VArchiver& archive) override;
  void putTo(VArchiver& archive) const override;

 private:
  std::vector<VObject*> slots_;
};

class VOrdCollect : public VObject {
  V_CLASS(VOrdCollect);

  VOrdCollect() = default;
  explicit VOrdCollect(std::size_t capacity) : items_(capacity) {}
  VOrdCollect(const VOrdCollect&) = default;
  VOrdCollect& operator=(const VOrdCollect&) = default;
  ~VOrdCollect() override;

  std::size_t count() const { return items_.size(); }
  bool isEmpty() const { return items_.size() == 0; }
  VObject* at(std::size_t i) const { return items_.at(i); }
  void add(VObject* object) { items_.append(object); }
  void insertAt(std::size_t i, VObject* object) { items_.insertAt(i, object); }
  VObject* removeAt(std::size_t i) { return items_.removeAt(i); }
  // Removes the first element equal to the object (by isEqual); returns it.
  VObject* remove(const VObject* object);
  // Removes this very element (by identity); true when it was there.
  bool removeSame(const VObject* object);
  // The index of the first element equal to the object, or -1.
  long indexOf(const VObject* object) const;
  long indexOfSame(const VObject* object) const;
  VObject* find(const VObject* key) const;
  void clear() { items_.clear(); }
  void deleteAll() { items_.deleteAll(); }
  // Sorts by the elements' compare; equal elements keep their order, null
  // slots go last.
  void sort();
  // Adds the object after every element that does not compare greater, so
  // a sorted collection stays sorted.
  void addSorted(VObject* object);
  bool isSorted() const;

  auto begin() const { return items_.elements().begin(); }
  auto end() const { return items_.elements().end(); }

  // The element count, then the element array as an object record.
  void getFrom(VArchiver& archive) override;
  void putTo(VArchiver& archive) const override;

 private:
  VObjArray items_;
};

// A key and a value.
class VAssoc : public VObject {
  V_CLASS(VAssoc);

  VAssoc() = default;
  VAssoc(VObject* key, VObject* value) : key(key), value(value) {}
  ~VAssoc() override;

  bool isEqual(const VObject* other) const override;
  void getFrom(VArchiver& archive) override;
  void putTo(VArchiver& archive) const override;

  VObject* key = nullptr;
  VObject* value = nullptr;
};

// Pairs found by their key's isEqual, kept in the order they were added.
class VDictionary : public VObject {
  V_CLASS(VDictionary);

  VDictionary() = default;
  ~VDictionary() override;
  VDictionary(const VDictionary&) = delete;
  VDictionary& operator=(const VDictionary&) = delete;

  std::size_t count() const { return pairs_.size(); }
  VAssoc* pairAt(std::size_t i) const { return static_cast<VAssoc*>(pairs_.at(i)); }
  // The value stored under the key, or null.
  VObject* getValueAtKey(const VObject* key) const;
  VAssoc* findPair(const VObject* key) const;
  // Stores a value under a key; an existing pair keeps its key object and
  // gets the new value. Returns the value it held before (for the caller to
  // dispose of), or null.
  VObject* atKeyPut(VObject* key, VObject* value);
  // Takes a pair out; returns it (the caller owns the pair, not its key and
  // value), or null.
  VAssoc* removeKey(const VObject* key);
  // Deletes the pairs; with `contents` also their keys and values.
  void clear(bool contents);

  // The pair count, then each pair's key and value as object records.
  void getFrom(VArchiver& archive) override;
  void putTo(VArchiver& archive) const override;

 private:
  VObjArray pairs_;
};
