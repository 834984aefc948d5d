// Verifies handle order, equality, key bytes and archive form (numbers as
// text lines in any mode, embedded records never shared).
#include "foundation/thandle.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/views/core/varchiver.h"
#include "platform/views/core/vowned.h"
#include "platform/views/core/vcollect.h"

namespace {

using namespace std::string_literals;

// Checks handles as values, as sort keys and as archived objects. The order tests fix the sign of
// compare(), while equality is tested apart because it looks at more than the order does. The
// archive tests write a handle, rewind the same archive and read it back, and use this helper to
// compare the raw bytes as well.
std::string bytes(const VArchiver& a) { return std::string(a.buffer().begin(), a.buffer().end()); }

// The third number decides first: {5,1,2} comes before {4,1,3} because 2 < 3, although 5 > 4. The
// numbers compare as signed, so -1 comes before 1.
TEST(THandleOrder, ThirdThenSecondThenFirst) {
  struct Case {
    THandle a, b;
    int expected;
  } cases[] = {
      {{5, 1, 2}, {4, 1, 3}, -1}, {{4, 1, 3}, {5, 1, 2}, 1}, {{1, 2, 3}, {1, 2, 3}, 0},
      {{9, 1, 3}, {1, 2, 3}, -1}, {{2, 2, 3}, {1, 2, 3}, 1}, {{-1, 0, 0}, {1, 0, 0}, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.a.compare(&c.b), c.expected) << c.a.first << "," << c.a.second << "," << c.a.third;
  }
}

TEST(CHandleOrder, ItemNumberDecidesOnlyBetweenEqualNumbers) {
  CHandle seven(7, 1, 2, 3), nine(9, 1, 2, 3);
  EXPECT_EQ(seven.compare(&nine), -1);
  EXPECT_EQ(nine.compare(&seven), 1);
  // The leading argument is the item number. Here 9 against 7 has no say, because the third
  // numbers 3 and 4 already differ.
  CHandle low(9, 1, 2, 3), high(7, 1, 2, 4);
  EXPECT_EQ(low.compare(&high), -1);
  EXPECT_EQ(high.compare(&low), 1);
}

// The leading number of a TSHandle is left out of compare(), so a result of 0 does not mean the
// handles are equal. Equality also needs the same class: a THandle and a CHandle with the same 1,
// 2, 3 differ.
TEST(HandleEquality, ExtraFieldsCountForEqualityNotAlwaysForOrder) {
  TSHandle a(1, 1, 2, 3), b(2, 1, 2, 3);
  EXPECT_EQ(a.compare(&b), 0);
  EXPECT_FALSE(a.isEqual(&b));
  TSHandle same(1, 1, 2, 3);
  EXPECT_TRUE(a.isEqual(&same));
  CHandle c(1, 1, 2, 3);
  THandle t(1, 2, 3);
  EXPECT_FALSE(t.isEqual(&c));
  EXPECT_FALSE(c.isEqual(&a));
}

// Each number takes four bytes, and -1 becomes FF FF FF FF. Since the key leads with the second
// number and compare() with the third, sorting by key bytes gives another order than compare().
// The s suffix keeps the zero bytes in the expected strings.
TEST(HandleKey, SecondThirdFirstBigEndianThenTheLetter) {
  THandle h(1, 2, 3);
  EXPECT_EQ(handleKey(h), "\0\0\0\x02\0\0\0\x03\0\0\0\x01"s);
  EXPECT_EQ(handleKey(h, 'U'), "\0\0\0\x02\0\0\0\x03\0\0\0\x01U"s);
  THandle n(-1, 0x01020304, 0);
  EXPECT_EQ(handleKey(n), "\x01\x02\x03\x04\0\0\0\0\xFF\xFF\xFF\xFF"s);
}

TEST(HandleArchive, NumbersAreTextLinesEvenInABinaryArchive) {
  VArchiver a;  // binary
  CHandle h(70000, -1, 2, 3);
  a.putObject(&h);
  // The embedded THandle comes first with its three numbers, and the item number 70000 follows.
  // The record opens with B for binary but the embedded one with A for text, and the archive is
  // binary again afterwards.
  EXPECT_EQ(bytes(a), "BcCHandle\r\noAcTHandle\r\no-1\r\n2\r\n3\r\n70000\r\n");
  EXPECT_FALSE(a.isText());
  a.rewind();
  std::unique_ptr<CHandle> back = takeObjectOf<CHandle>(a);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->isEqual(&h));
  EXPECT_FALSE(a.isText());

  VArchiver s;
  TSHandle stream(12, 4, 5, 6);
  s.putObject(&stream);
  s.rewind();
  std::unique_ptr<TSHandle> sback = takeObjectOf<TSHandle>(s);
  ASSERT_NE(sback, nullptr);
  EXPECT_TRUE(sback->isEqual(&stream));
}

TEST(HandleArchive, EveryHandleOfAListCarriesItsOwnNumbers) {
  CHandle a(1, 7, 8, 9), b(2, 7, 8, 9), c(3, 7, 8, 9);
  VOrdCollect list;
  list.add(&a);
  list.add(&b);
  list.add(&c);
  VArchiver archive;
  archive.putObject(&list);
  std::string image = bytes(archive);
  // All three handles embed the same 7, 8, 9, the case in which sharing could occur. Repeated
  // class names may still be abbreviated; only object references, marked with a capital O, are
  // ruled out.
  EXPECT_EQ(image.find("BO"), std::string::npos) << "no back-reference";
  EXPECT_EQ(image.find("AO"), std::string::npos) << "no back-reference";
  std::size_t full = 0;
  for (std::size_t at = image.find("o7\r\n8\r\n9\r\n"); at != std::string::npos;
       at = image.find("o7\r\n8\r\n9\r\n", at + 1))
    ++full;
  EXPECT_EQ(full, 3u);
  archive.rewind();
  std::unique_ptr<VOrdCollect> back = takeObjectOf<VOrdCollect>(archive);
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->count(), 3u);
  EXPECT_TRUE(back->at(2)->isEqual(&c));
  // The list does not delete its items by itself, as the stack handles in the list above require,
  // so the ones read back are deleted here.
  back->deleteAll();
}

TEST(HandleArchive, OlderImagesThatReferBackToAnEmbeddedRecordStillRead) {
  // Written by an archive that shared the embedded THandle: the second
  // handle's numbers are a back-reference to the first one's.
  VArchiver a;
  a.setText(true);
  std::string image =
      "AcCHandle\r\noAcTHandle\r\no1\r\n2\r\n3\r\n10\r\n"
      "AC0\r\noAO1\r\n11\r\n";
  a.assign(image.data(), image.size());
  // The two reads must follow this order on one archive: AO1 in the second record points to the
  // THandle read with the first, giving 11 with 1, 2, 3.
  std::unique_ptr<CHandle> first = takeObjectOf<CHandle>(a);
  std::unique_ptr<CHandle> second = takeObjectOf<CHandle>(a);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  CHandle expected(11, 1, 2, 3);
  EXPECT_TRUE(second->isEqual(&expected));
}

}  // namespace
