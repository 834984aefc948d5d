// Verifies the integer containers: the sorted set's operations, its binary
// image, the array's growth and indexing, and their archive forms.
#include "foundation/tinteger.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/views/core/varchiver.h"
#include "platform/views/core/vowned.h"

namespace {

using namespace std::string_literals;

// Builds sets from plain value lists, applies one operation and compares the elements as vectors.
// The same sets are then sent through the two storage forms, the compact image and the archive,
// and damaged input is fed to both. This helper goes through insert(), so the lists in the tests
// may be unsorted or hold repeats.
TSortedIntegerArray setOf(std::initializer_list<int> values) {
  TSortedIntegerArray s;
  for (int v : values) s.insert(v);
  return s;
}

// Copies just the counted elements, since the storage behind data() can be larger than count().
std::vector<int> valuesOf(const TIntegerArray& a) { return std::vector<int>(a.data(), a.data() + a.count()); }

TEST(TSortedIntegerArray, SetOperations) {
  struct Case {
    const char* name;
    std::initializer_list<int> left, right;
    void (*op)(TSortedIntegerArray&, const TSortedIntegerArray&);
    std::vector<int> expected;
  } cases[] = {
      {"intersect", {1, 3, 5, 7}, {3, 4, 5}, [](auto& a, const auto& b) { a.intersect(b); }, {3, 5}},
      {"intersect empty", {1, 3}, {}, [](auto& a, const auto& b) { a.intersect(b); }, {}},
      {"intersect disjoint", {1, 2}, {3, 4}, [](auto& a, const auto& b) { a.intersect(b); }, {}},
      {"unite", {2, 4}, {4, 3, 1}, [](auto& a, const auto& b) { a.unite(b); }, {1, 2, 3, 4}},
      {"unite into empty", {}, {5, -5}, [](auto& a, const auto& b) { a.unite(b); }, {-5, 5}},
      {"subtract", {1, 2, 3, 4}, {2, 4, 9}, [](auto& a, const auto& b) { a.subtract(b); }, {1, 3}},
      {"subtract all", {1}, {1}, [](auto& a, const auto& b) { a.subtract(b); }, {}},
  };
  for (const auto& c : cases) {
    TSortedIntegerArray left = setOf(c.left), right = setOf(c.right);
    // The operation changes the left set in place and takes the right one as const, so only the
    // left is compared.
    c.op(left, right);
    EXPECT_EQ(valuesOf(left), c.expected) << c.name;
  }
}

TEST(TSortedIntegerArray, InsertKeepsOrderWithoutRepeatsAndRemoveIgnoresAbsentValues) {
  TSortedIntegerArray s = setOf({5, 1, 5, -3});
  EXPECT_EQ(valuesOf(s), (std::vector<int>{-3, 1, 5}));
  s.remove(4);
  EXPECT_EQ(valuesOf(s), (std::vector<int>{-3, 1, 5}));
  // remove() takes a value and removeAt() a position: once 1 is gone from -3, 1, 5, position 0
  // holds -3, which leaves 5.
  s.remove(1);
  s.removeAt(0);
  EXPECT_EQ(valuesOf(s), (std::vector<int>{5}));
  TSortedIntegerArray many;
  // Descending input puts each new value in front of all the others, so every insert has to shift
  // the whole set, also while it grows.
  for (int v = 100; v > 0; --v) many.insert(v);
  EXPECT_EQ(many.count(), 100);
  EXPECT_EQ(many.at(0), 1);
  EXPECT_EQ(many.at(99), 100);
}

TEST(TSortedIntegerArray, ImageIsTheCountThenTheElementsLittleEndian) {
  TSortedIntegerArray s = setOf({1, 258});
  // A four-byte count comes first, then four bytes per element: 258 is 0x0102 and is stored as 02
  // 01 00 00.
  EXPECT_EQ(s.image()->str(), "\x02\0\0\0\x01\0\0\0\x02\x01\0\0"s);
  TSortedIntegerArray back(s.image()->view());
  EXPECT_EQ(valuesOf(back), (std::vector<int>{1, 258}));
  EXPECT_EQ(TSortedIntegerArray().image()->str(), "\0\0\0\0"s);
}

TEST(TSortedIntegerArray, ImagesClaimingMoreThanTheyHoldGiveAnEmptySet) {
  // The first image claims three elements but holds one, the second has a count with all bits set,
  // and the third is too short to hold even a count.
  const std::string images[] = {"\x03\0\0\0\x01\0\0\0"s, "\xFF\xFF\xFF\xFF"s, "\x01\0"s, ""s};
  for (const auto& image : images) EXPECT_EQ(TSortedIntegerArray(image).count(), 0) << image.size();
}

TEST(TIntegerArray, IndexingGrowthAndSearch) {
  TIntegerArray a;
  EXPECT_EQ(a.capacity(), 10u);
  for (int i = 0; i < 11; ++i) a.append(i * 2);
  // The eleventh append outgrows the first 10 slots and raises the capacity by half, to 15.
  EXPECT_EQ(a.capacity(), 15u);
  // An index below zero reads as 0 instead of touching memory before the array.
  EXPECT_EQ(a.at(-1), 0);
  EXPECT_EQ(a.at(3), 6);
  EXPECT_EQ(a.indexOf(8), 4);
  EXPECT_EQ(a.indexOf(7), -1);
  // Writing past the end enlarges the storage just far enough, to 41 slots for index 40, but
  // leaves the count at 11. Such an element is therefore not part of what count() covers.
  a.at(40) = 1;
  EXPECT_EQ(a.capacity(), 41u);
  EXPECT_EQ(a.count(), 11);
  TIntegerArray none;
  EXPECT_EQ(none.indexOf(0), -1);
}

TEST(IntegerArchive, TLongIsATextLineAndArraysFollowTheMode) {
  VArchiver a;
  TLong n(-42);
  a.putObject(&n);
  // The header starts with B for binary, yet the value itself is written as the text line -42.
  EXPECT_EQ(std::string(a.buffer().begin(), a.buffer().end()), "BcTLong\r\no-42\r\n");
  a.rewind();
  std::unique_ptr<TLong> back = takeObjectOf<TLong>(a);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->value, -42);

  for (bool text : {false, true}) {
    VArchiver b;
    b.setText(text);
    TSortedIntegerArray s = setOf({3, 1, 2});
    b.putObject(&s);
    b.rewind();
    std::unique_ptr<TSortedIntegerArray> sb = takeObjectOf<TSortedIntegerArray>(b);
    ASSERT_NE(sb, nullptr);
    EXPECT_EQ(valuesOf(*sb), (std::vector<int>{1, 2, 3})) << text;
  }
}

TEST(IntegerArchive, ArrayCountsBeyondTheImageReadAsNull) {
  VArchiver a;
  // The count bytes FF FF FF 0F stand for 268435455 elements, about a gigabyte, while one element
  // follows. The read gives up with a null object, unlike the image constructor, which yields an
  // empty set.
  std::string image = "BcTIntegerArray\r\no\xFF\xFF\xFF\x0F\x01\0\0\0"s;
  a.assign(image.data(), image.size());
  EXPECT_EQ(a.getObject(), nullptr);
}

}  // namespace
