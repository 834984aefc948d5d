// Verifies the containers and their archive forms: the ordered collection
// as a count and an element array, the dictionary as its pairs.
#include "platform/views/core/vcollect.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/views/core/varchiver.h"
#include "platform/views/core/vowned.h"
#include "platform/views/core/vstring.h"

namespace {

// Copies the buffer by its length, so the NUL bytes that end the strings in the image take part in
// the comparison.
std::string bytes(const VArchiver& a) { return std::string(a.buffer().begin(), a.buffer().end()); }

TEST(VOrdCollect, ArchiveFormIsTheCountThenTheElementArray) {
  VOrdCollect list;
  VString a("x"), b("yz");
  list.add(&a);
  list.add(&b);
  VArchiver archive;
  archive.setText(true);
  archive.putObject(&list);
  using namespace std::string_literals;
  // Each object is its class and then its data: the two counts are 2, and each string is its
  // length and its characters up to a NUL. The second string names its class as AC2, because
  // VString is the third class in the image, counted from zero. The s suffix keeps the literal
  // from ending at its first NUL.
  EXPECT_EQ(bytes(archive), "AcVOrdCollect\r\no2\r\nAcVObjArray\r\no2\r\nAcVString\r\no1\r\nx\0AC2\r\no2\r\nyz\0"s);
  archive.rewind();
  std::unique_ptr<VOrdCollect> back = takeObjectOf<VOrdCollect>(archive);
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->count(), 2u);
  EXPECT_TRUE(back->at(1)->isEqual(&b));
  // The elements read back are heap objects that the list does not free by itself; the first list,
  // which holds strings from the stack, relies on just that.
  back->deleteAll();
}

TEST(VOrdCollect, FindsRemovesAndSortsByTheElementsOwnRules) {
  VString c("c"), a("A"), b("b"), key("a");
  VOrdCollect list;
  list.add(&c);
  list.add(&a);
  list.add(&b);
  EXPECT_EQ(list.indexOf(&key), 1);
  EXPECT_EQ(list.find(&key), &a);
  list.sort();
  EXPECT_EQ(list.at(0), &a);
  EXPECT_EQ(list.at(2), &c);
  // The search goes by isEqual, so the key "a" finds the element "A"; what comes back is the
  // stored object, not the key.
  EXPECT_EQ(list.remove(&key), &a);
  EXPECT_EQ(list.count(), 2u);
  EXPECT_EQ(list.indexOf(&key), -1);
}

// Equal names (VString compares without case) keep the order they came in,
// whether the list is sorted whole or kept sorted one addition at a time.
TEST(VOrdCollect, EqualElementsKeepTheirOrderAndNullSlotsGoLast) {
  VString b1("b"), b2("B"), a("a"), c("c"), b3("b");
  VOrdCollect list;
  for (VString* s : {&b1, &b2, &a}) list.add(s);
  // The slots are now b1, null, b2, a; sorting gives a, b1, b2, null.
  list.insertAt(1, nullptr);
  list.sort();
  ASSERT_EQ(list.count(), 4u);
  EXPECT_EQ(list.at(0), &a);
  EXPECT_EQ(list.at(1), &b1);
  EXPECT_EQ(list.at(2), &b2);
  EXPECT_EQ(list.at(3), nullptr);

  VOrdCollect kept;
  // An equal element goes in after those already there: b2 lands behind b1 and b3 behind b2. The
  // check compares pointers, so a swap among equals would show.
  for (VString* s : {&c, &b1, &a, &b2, &b3}) kept.addSorted(s);
  std::vector<VObject*> order(kept.begin(), kept.end());
  EXPECT_EQ(order, (std::vector<VObject*>{&a, &b1, &b2, &b3, &c}));
  EXPECT_TRUE(kept.isSorted());
}

TEST(VObjArray, EmptySlotsAreNullObjects) {
  VObjArray slots;
  VString s("q");
  // Storing at index 2 of an empty array grows it to three slots and leaves 0 and 1 null.
  slots.atPut(2, &s);
  EXPECT_EQ(slots.size(), 3u);
  VArchiver archive;
  archive.putObject(&slots);
  archive.rewind();
  std::unique_ptr<VObjArray> back = takeObjectOf<VObjArray>(archive);
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->size(), 3u);
  EXPECT_EQ(back->at(0), nullptr);
  EXPECT_TRUE(back->at(2)->isEqual(&s));
  back->deleteAll();
}

TEST(VDictionary, StoresValuesByEqualKeysAndRoundTrips) {
  VDictionary dict;
  dict.atKeyPut(new VString("SERVER1"), new VString("10"));
  dict.atKeyPut(new VString("server2"), new VString("20"));
  VString key("server1");
  // The key equals "SERVER1" without case, so only the value changes. The old value comes back to
  // the caller, who frees it, and the dictionary keeps its own heap key, so the key on the stack
  // is never stored.
  delete dict.atKeyPut(&key, new VString("11"));
  EXPECT_EQ(dict.count(), 2u);
  ASSERT_NE(dict.getValueAtKey(&key), nullptr);
  EXPECT_EQ(static_cast<VString*>(dict.getValueAtKey(&key))->str(), "11");

  VArchiver archive;
  archive.putObject(&dict);
  archive.rewind();
  std::unique_ptr<VDictionary> back = takeObjectOf<VDictionary>(archive);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->count(), 2u);
  VString key2("SERVER2");
  EXPECT_EQ(static_cast<VString*>(back->getValueAtKey(&key2))->str(), "20");
  back->clear(true);

  // The pair leaves the dictionary with its key and value still allocated; deleting the pair frees
  // neither, so each is deleted by hand. The second pair goes with clear(true).
  std::unique_ptr<VAssoc> pair(dict.removeKey(&key));
  ASSERT_NE(pair, nullptr);
  delete pair->key;
  delete pair->value;
  EXPECT_EQ(dict.count(), 1u);
  dict.clear(true);
}

}  // namespace
