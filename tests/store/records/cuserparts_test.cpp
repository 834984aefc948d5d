// Verifies the separately stored parts of a user's record: their stored
// forms, the held objects they own and free, the pen name, and the
// per-server positions keyed by exact text.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/pictures/tbitmap.h"
#include "foundation/tinteger.h"
#include "foundation/tree.h"
#include "platform/views/core/vcollect.h"
#include "store/records/cuserbig.h"
#include "store/records/cuserconfs.h"
#include "store/records/cuserpict.h"
#include "store/records/cuserquick.h"
#include "store/directory/tuser.h"
#include "tests/store/support/recordimages.h"

namespace {

using namespace std::string_literals;

// The entry that the tests below build their records from. Its handle is stored as o1, 2 and 3 in
// each expected image, and its name DAVE is what CUserQuick takes as its first pen name.
const TUser kEntry(THandle(1, 2, 3), VString("DAVE"), VString());

TEST(CUserParts, StoredFormsWithoutAndWithTheirObject) {
  CUserConfs confs(kEntry);
  CUserPict pict(kEntry);
  CUserBig big(kEntry);
  // An empty collection is still an object. The image of big therefore ends in a VOrdCollect with
  // a count of 0, whereas confs and pict, which hold nothing, end in a bare 0 where their object
  // would stand.
  big.setButtons(std::make_unique<VOrdCollect>());
  struct Case {
    const VObject& part;
    std::string image;
  } cases[] = {
      {confs, "BcCUserConfs\r\no0\r\nAcTHandle\r\no1\r\n2\r\n3\r\n0"s},
      {pict, "BcCUserPict\r\no0\r\nAcTHandle\r\no1\r\n2\r\n3\r\n0"s},
      {big, "BcCUserBig\r\no0\r\nAcTHandle\r\no1\r\n2\r\n3\r\nAcVOrdCollect\r\no0\r\nAcVObjArray\r\no0\r\n"s},
  };
  for (const auto& c : cases) EXPECT_EQ(imageOf(c.part), c.image) << c.part.isA()->name();
}

TEST(CUserParts, HeldObjectsComeBackFromTheArchive) {
  CUserConfs confs(kEntry);
  auto tree = std::make_unique<Tree>();
  // The first add has no parent and makes the root. The second names its parent by the item it
  // holds, not by its node, so the root's item is fetched first.
  tree->add(nullptr, new TLong(1));
  tree->add(tree->rootNode()->item, new TLong(2));
  confs.setTree(std::move(tree));
  auto confsBack = copyThroughArchive(confs);
  ASSERT_NE(confsBack, nullptr);
  EXPECT_TRUE(confsBack->id().isEqual(&kEntry.id()));
  ASSERT_NE(confsBack->tree(), nullptr);
  auto items = confsBack->tree()->allItems();
  ASSERT_EQ(items->count(), 2u);
  // The cast is unchecked and relies on the archive bringing the items back as TLong. Index 1 is
  // the child, since allItems gives the root before what hangs below it.
  EXPECT_EQ(static_cast<TLong*>(items->at(1))->value, 2);

  CUserPict pict(kEntry);
  pict.setPicture(std::make_unique<TBitMap>(4, 3, false));
  auto pictBack = copyThroughArchive(pict);
  ASSERT_NE(pictBack, nullptr);
  ASSERT_NE(pictBack->picture(), nullptr);
  EXPECT_EQ(pictBack->picture()->dibSize(), pict.picture()->dibSize());

  CUserBig big(kEntry);
  auto buttons = std::make_unique<VOrdCollect>();
  buttons->add(new TLong(6));
  buttons->add(new TLong(-1));
  big.setButtons(std::move(buttons));
  auto bigBack = copyThroughArchive(big);
  ASSERT_NE(bigBack, nullptr);
  ASSERT_NE(bigBack->buttons(), nullptr);
  ASSERT_EQ(bigBack->buttons()->count(), 2u);
  EXPECT_EQ(static_cast<TLong*>(bigBack->buttons()->at(1))->value, -1);
}

// CUserConfs and CUserPict get a collection where a tree or a bitmap belongs. CUserBig does hold a
// collection, so it gets a bare TestCounted instead. In each case the record itself must still be
// read, with a null held object.
TEST(CUserParts, AHeldObjectOfAnotherClassIsDropped) {
  // Each part's image with a list of counted elements where its object belongs.
  for (const char* part : {"CUserConfs", "CUserPict", "CUserBig"}) {
    ImageBuilder b;
    b.object(part).number(0).handle(1, 2, 3);
    if (std::string(part) == "CUserBig") {
      b.object("TestCounted");
    } else {
      // Both the collection and its inner array carry a count of 1, matching the single element
      // that follows. That element shows whether the rejected collection is freed together with
      // what it holds.
      b.object("VOrdCollect").number(1).object("VObjArray").number(1).object("TestCounted");
    }
    // The counter is static and shared by the tests, so the count before the read is the baseline,
    // not zero.
    int before = TestCounted::alive;
    auto read = readImage<VObject>(b.bytes());
    ASSERT_NE(read, nullptr) << part;
    EXPECT_EQ(TestCounted::alive, before) << part << ": freed with its contents";
    // The image is read as a plain VObject, so the concrete class has to be found before its own
    // accessor can be asked for the held object.
    if (auto* confs = dynamic_cast<CUserConfs*>(read.get())) {
      EXPECT_EQ(confs->tree(), nullptr);
    } else if (auto* pict = dynamic_cast<CUserPict*>(read.get())) {
      EXPECT_EQ(pict->picture(), nullptr);
    } else if (auto* big = dynamic_cast<CUserBig*>(read.get())) {
      EXPECT_EQ(big->buttons(), nullptr);
    }
  }
}

TEST(CUserParts, ReplacedAndDestroyedObjectsGoWithTheirContents) {
  int before = TestCounted::alive;
  {
    // The inner block makes big and confs go out of scope before the last count, so that what
    // their destructors free is measured too.
    CUserBig big;
    auto list = std::make_unique<VOrdCollect>();
    list->add(new TestCounted);
    list->add(new TestCounted);
    big.setButtons(std::move(list));
    // Setting null must free the list and both its elements at once, bringing the count back to
    // the baseline.
    big.setButtons(nullptr);
    EXPECT_EQ(TestCounted::alive, before);

    auto kept = std::make_unique<VOrdCollect>();
    kept->add(new TestCounted);
    big.setButtons(std::move(kept));
    // From here the list and its element belong to the test. The record must hold null, or it
    // would free the same list again when destroyed.
    std::unique_ptr<VOrdCollect> taken = big.takeButtons();
    EXPECT_EQ(big.buttons(), nullptr);
    EXPECT_EQ(TestCounted::alive - before, 1) << "taken, not freed";
    // Frees the one element of the taken list. The next check compares with the baseline again and
    // would otherwise be one too high.
    taken->deleteAll();

    CUserConfs confs;
    auto tree = std::make_unique<Tree>();
    tree->add(nullptr, new TestCounted);
    tree->add(tree->rootNode()->item, new TestCounted);
    confs.setTree(std::move(tree));
    // The replacing tree is empty, so any rise in the count could only come from the two items of
    // the old one.
    confs.setTree(std::make_unique<Tree>());
    EXPECT_EQ(TestCounted::alive, before) << "the old tree goes with its items";
    auto another = std::make_unique<Tree>();
    another->add(nullptr, new TestCounted);
    // This tree is never replaced. Its item is left for the destructor of confs, which the check
    // after the block covers.
    confs.setTree(std::move(another));
  }
  EXPECT_EQ(TestCounted::alive, before);
}

TEST(CUserQuick, StoredForm) {
  CUserQuick quick(kEntry);
  EXPECT_EQ(quick.penName().str(), "DAVE") << "the pen name starts as the login name";
  quick.setPenName(VString("Dave the Bold"));
  quick.setLastRead("S1", 5);
  quick.setLastRead("S2", -3);
  std::string image = imageOf(quick);
  // A class is named in full after Ac the first time and by its place in order of appearance after
  // AC. Counting from 0, CUserQuick is 0, THandle 1, VString 2, VDictionary 3 and TLong 4, so AC2
  // starts the keys and AC4 the second value. The s suffix keeps the embedded zero bytes, at which
  // a plain C string would end.
  EXPECT_EQ(image,
            "BcCUserQuick\r\no0\r\nAcTHandle\r\no1\r\n2\r\n3\r\n"
            "AcVString\r\no13\r\nDave the Bold\0"
            "AcVDictionary\r\no2\r\nAC2\r\no2\r\nS1\0AcTLong\r\no5\r\nAC2\r\no2\r\nS2\0AC4\r\no-3\r\n"s);
  auto back = readImage<CUserQuick>(image);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->penName().str(), "Dave the Bold");
  EXPECT_EQ(back->positions(), quick.positions());

  // putPositions writes the dictionary alone, without the record around it. The archive must be
  // rewound before the read, because writing leaves it at the end.
  VArchiver positions;
  quick.putPositions(positions);
  positions.rewind();
  std::unique_ptr<VDictionary> dictionary = takeObjectOf<VDictionary>(positions);
  ASSERT_NE(dictionary, nullptr) << "the class library reads the positions as a dictionary";
  // The key is a new object with the same text, so the value is found by comparing texts, not
  // addresses.
  VString s2("S2");
  auto* value = dynamic_cast<TLong*>(dictionary->getValueAtKey(&s2));
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->value, -3);
  dictionary->clear(true);
}

// Positions keep their order. After the first three calls it is abc, ABC, xyz; setting abc again
// takes the pair out and appends it, giving ABC, xyz, abc with the value 4.
TEST(CUserQuick, PositionsAreKeyedByExactTextOnePairPerKey) {
  CUserQuick quick;
  quick.setLastRead("abc", 1);
  quick.setLastRead("ABC", 2);
  quick.setLastRead("xyz", 3);
  quick.setLastRead("abc", 4);
  EXPECT_EQ(quick.getLastRead("abc"), 4);
  EXPECT_EQ(quick.getLastRead("ABC"), 2) << "keys differing in case are different servers";
  // A key that was never set gives 0, even though two stored keys differ from it only in case.
  EXPECT_EQ(quick.getLastRead("Abc"), 0);
  CUserQuick::Positions expected{{"ABC", 2}, {"xyz", 3}, {"abc", 4}};
  EXPECT_EQ(quick.positions(), expected) << "a key set again is removed and put anew";
  auto back = copyThroughArchive(quick);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->positions(), expected) << "reading merges no keys either";
}

// Five pairs are stored and one survives. The pairs with a TLong key, a text value and a null
// value are dropped, and the second GOOD replaces the value 1 with 5. A dropped pair must still be
// read in full, or the next key would be read from the wrong place.
TEST(CUserQuick, StoredPairsOfOtherClassesAreDroppedAndARepeatedKeyKeepsItsLastValue) {
  ImageBuilder b;
  b.object("CUserQuick").number(0).handle(1, 2, 3).string("P");
  // The count must equal the number of pairs added below, dropped ones included.
  b.object("VDictionary").number(5);
  b.string("GOOD").object("TLong").number(1);
  b.object("TLong").number(9).object("TLong").number(2);  // key of another class
  b.string("TEXT").string("3");                           // value of another class
  b.string("NULL").null();
  b.string("GOOD").object("TLong").number(5);
  b.object("TestCounted");  // anything after the record
  int before = TestCounted::alive;
  auto quick = readImage<CUserQuick>(b.bytes());
  ASSERT_NE(quick, nullptr);
  CUserQuick::Positions expected{{"GOOD", 5}};
  EXPECT_EQ(quick->positions(), expected);
  EXPECT_EQ(TestCounted::alive, before);
}

TEST(CUserQuick, ADictionaryCountBeyondTheImageReadsNothing) {
  ImageBuilder b;
  b.object("CUserQuick").number(0).handle(1, 2, 3).string("P");
  // The count promises a million pairs but only one follows. The whole record must then be
  // refused, not returned with the one pair that could be read.
  b.object("VDictionary").number(1000000).string("K").object("TLong").number(1);
  EXPECT_EQ(readImage<CUserQuick>(b.bytes()), nullptr);
}

}  // namespace
