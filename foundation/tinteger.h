// Integer containers: one 32-bit number as an object (TLong), a growable
// array of numbers (TIntegerArray) and an ascending set of numbers with the
// set operations and the compact image the word index stores.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/views/core/varchiver.h"
#include "platform/views/core/vobject.h"
#include "platform/views/core/vstring.h"

class TLong : public VObject {
  V_CLASS(TLong);

  TLong() = default;
  explicit TLong(std::int32_t value) : value(value) {}
  ~TLong() override;

  bool isEqual(const VObject* other) const override;
  int compare(const VObject* other) const override;
  bool copyFrom(const VObject* other) override;
  void getFrom(VArchiver& archive) override;
  void putTo(VArchiver& archive) const override;

  std::int32_t value = 0;
};

class TIntegerArray : public VObject, public VElementBuffer {
  V_CLASS(TIntegerArray);

  TIntegerArray() : elements_(10, 0) {}
  TIntegerArray(const TIntegerArray&) = default;
  TIntegerArray& operator=(const TIntegerArray&) = default;
  ~TIntegerArray() override;

  std::int32_t count() const { return count_; }
  std::size_t capacity() const { return elements_.size(); }
  // An element by index: a negative index reads element 0, an index at or
  // beyond the capacity first grows the array; the count stays.
  std::int32_t& at(std::int32_t index);
  std::int32_t at(std::int32_t index) const;
  // Appends, growing a full array by half (by 10 when it holds 0 or 1).
  void append(std::int32_t value);
  // Index of the first element in use equal to the value, or -1.
  std::int32_t indexOf(std::int32_t value) const;
  void clear() { count_ = 0; }
  const std::int32_t* data() const { return elements_.data(); }

  void getFrom(VArchiver& archive) override;
  void putTo(VArchiver& archive) const override;

  std::size_t elementSize() const override { return 4; }
  std::size_t elementCapacity() const override { return elements_.size(); }
  void growTo(std::size_t elements) override;
  std::uint8_t* elementData() override { return reinterpret_cast<std::uint8_t*>(elements_.data()); }

 protected:
  void makeRoom();
  std::vector<std::int32_t> elements_;
  std::int32_t count_ = 0;
};

class TSortedIntegerArray : public TIntegerArray {
  V_CLASS(TSortedIntegerArray);

  TSortedIntegerArray() = default;
  // Rebuilt from an image; an image whose count claims more numbers than it
  // holds gives an empty set.
  explicit TSortedIntegerArray(std::string_view image);
  // A copy of the array's elements, taken as they are.
  explicit TSortedIntegerArray(const TIntegerArray& array);
  ~TSortedIntegerArray() override;

  void insert(std::int32_t value);
  void remove(std::int32_t value);
  void removeAt(std::int32_t index);
  // Keeps only the values also in the other (both ascending).
  void intersect(const TSortedIntegerArray& other);
  void unite(const TIntegerArray& other);
  void subtract(const TIntegerArray& other);
  // The binary image: the count, then each element, all 32-bit
  // little-endian.
  std::unique_ptr<VString> image() const;
};
