// Verifies the comment record: its stored form, empty and nested parts, who
// frees what, the text and phrase searches over its text items, and images
// cut short.
#include "store/topics/cappend.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/store/support/recordimages.h"
#include "tests/support/fuzz.h"

namespace {

using namespace std::string_literals;

// The braces take raw pointers, so each element must be heap-allocated with `new` or handed over
// with `release()`. They are added in the order given, which makes their positions the item
// indexes the tests below expect.
std::unique_ptr<VOrdCollect> items(std::initializer_list<VObject*> elements) {
  auto collection = std::make_unique<VOrdCollect>();
  for (VObject* e : elements) collection->add(e);
  return collection;
}

TEST(CAppend, StoredForm) {
  CAppend comment;
  comment.setNumber(7);
  comment.setTime(1234);
  comment.insertPart(CAppend::kAuthor, std::make_unique<VString>("ALICE"));
  comment.insertPart(CAppend::kContent, items({new VString("hi")}));
  // The image stores the time before the number, then the array of parts. Slot 0 holds the author,
  // slot 1 is empty and written as a bare '0', and slot 2 holds the content. A class is named in
  // full once and by index afterwards. CAppend is 0, VObjArray 1, VString 2 and VOrdCollect 3, so
  // the collection's inner array is written as C1 and "hi" as C2.
  ImageBuilder b;
  b.object("CAppend").number(0).number(1234).number(7);
  b.object("VObjArray").number(3).string("ALICE").null();
  b.object("VOrdCollect").number(1).object("VObjArray").number(1).string("hi");
  EXPECT_EQ(imageOf(comment, true), b.bytes());
}

TEST(CAppend, AnonymousAndNestedPartsReadBackAsTheyWere) {
  CAppend comment;
  comment.setNumber(3);
  comment.setTime(99);
  // The inner collection is released because the list holds raw pointers; from there it belongs to
  // the outer one.
  comment.insertPart(CAppend::kContent, items({new VString("outer"), items({new VString("inner")}).release()}));
  comment.insertPart(CAppend::kOrigin, std::make_unique<VString>("%%*ReceivedFrom: a; b"));
  auto back = copyThroughArchive(comment);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->number(), 3);
  EXPECT_EQ(back->time(), 99);
  EXPECT_EQ(back->part(CAppend::kAuthor), nullptr) << "anonymous: no author";
  EXPECT_EQ(back->part(CAppend::kPenName), nullptr);
  ASSERT_NE(back->textPart(CAppend::kOrigin), nullptr);
  EXPECT_EQ(back->textPart(CAppend::kOrigin)->str(), "%%*ReceivedFrom: a; b");
  auto* content = static_cast<VOrdCollect*>(back->part(CAppend::kContent));
  ASSERT_NE(content, nullptr);
  // A fatal check, since `at(1)` below relies on two items being there.
  ASSERT_EQ(content->count(), 2u);
  auto* nested = static_cast<VOrdCollect*>(content->at(1));
  ASSERT_TRUE(nested->isKindOf(VOrdCollect::classRecord()));
  EXPECT_EQ(static_cast<VString*>(nested->at(0))->str(), "inner");
}

TEST(CAppend, TheCommentFreesItsPartsNestedCollectionsWhole) {
  // The counter is static and shared by the whole test program, so it is reset before anything is
  // counted.
  TestCounted::alive = 0;
  {
    CAppend comment;
    comment.insertPart(CAppend::kAuthor, std::make_unique<TestCounted>());
    // One counted element lies directly in the content and one a level deeper. With the author and
    // the part in slot 12 that makes the 4 expected alive.
    comment.insertPart(CAppend::kContent, items({new TestCounted, items({new TestCounted}).release()}));
    comment.insertPart(12, std::make_unique<TestCounted>());
    EXPECT_EQ(comment.partSlots(), 13u) << "the array grows to reach a slot";
    EXPECT_EQ(TestCounted::alive, 4);
  }
  EXPECT_EQ(TestCounted::alive, 0);
  { CAppend empty; }
}

TEST(CAppend, PartsAreTakenOutAndReplacedWithoutBeingFreed) {
  CAppend comment;
  EXPECT_EQ(comment.detachPart(CAppend::kPenName), nullptr) << "an empty slot";
  EXPECT_EQ(comment.detachPart(40), nullptr) << "beyond the array";
  // `insertPart` returns whatever the slot held before, which is null for a first insertion.
  EXPECT_EQ(comment.insertPart(CAppend::kAuthor, std::make_unique<VString>("A")), nullptr);
  std::unique_ptr<VObject> previous = comment.insertPart(CAppend::kAuthor, std::make_unique<VString>("B"));
  ASSERT_NE(previous, nullptr);
  EXPECT_EQ(static_cast<VString*>(previous.get())->str(), "A") << "handed back, not freed";
  std::unique_ptr<VObject> taken = comment.detachPart(CAppend::kAuthor);
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(comment.part(CAppend::kAuthor), nullptr);
  EXPECT_EQ(comment.textPart(CAppend::kAuthor), nullptr);
  // A refused part comes back through the same return value as a replaced one, so the caller still
  // owns it.
  std::unique_ptr<VObject> refused = comment.insertPart(-1, std::make_unique<VString>("C"));
  EXPECT_NE(refused, nullptr) << "a negative index takes nothing in";
}

TEST(CAppend, FindTextWalksTheTextItemsFromTheStartItem) {
  CAppend comment;
  // Item 1 is not a string, so a search has to step over it without counting it out of the
  // numbering: the strings are items 0, 2 and 3.
  comment.insertPart(CAppend::kContent, items({new VString("Hello world"), new TestCounted,
                                               new VString("the budget report"), new VString("Budget")}));
  // `startItem` goes in through the `item` argument, and the position of the match comes back in
  // `item` and `offset`. A result of 0 means found and -1 not found.
  struct Case {
    const char* name;
    const char* pattern;
    bool caseSensitive, wholeWord;
    std::int32_t startItem;
    int result;
    std::int32_t item, offset;
  };
  // "budget" from item 1 passes the non-text item and matches item 2 at offset 4, behind "the ".
  // With case, "Budget" passes that lower-case word and matches item 3. A miss leaves both outputs
  // as they were, hence the start item and -5 in those rows.
  const Case cases[] = {
      {"first match", "world", false, true, 0, 0, 0, 6},
      {"without case", "WORLD", false, true, 0, 0, 0, 6},
      {"with case", "Budget", true, true, 0, 0, 3, 0},
      {"a non-text item is passed over", "budget", false, true, 1, 0, 2, 4},
      {"from a later item", "budget", false, true, 3, 0, 3, 0},
      {"whole words only", "bud", false, true, 0, -1, 0, -5},
      {"wildcards", "bud*", false, true, 0, 0, 2, 4},
      {"start beyond the last item", "Budget", false, true, 4, -1, 4, -5},
      {"no match", "nothing", false, false, 1, -1, 1, -5},
  };
  for (const Case& c : cases) {
    std::int32_t item = c.startItem;
    // No match can be at -5, so finding it afterwards proves that the search did not write the
    // offset.
    std::int32_t offset = -5;
    EXPECT_EQ(comment.findText(VString(c.pattern), c.caseSensitive, c.wholeWord, item, offset), c.result) << c.name;
    EXPECT_EQ(item, c.item) << c.name;
    EXPECT_EQ(offset, c.offset) << c.name;
  }
  CAppend empty;
  std::int32_t item = 0, offset = 0;
  EXPECT_EQ(empty.findText(VString("x"), false, false, item, offset), -1) << "no content";
}

TEST(CAppend, FindPhraseTestsEveryTextItemForTheWordsNearEachOther) {
  CAppend comment;
  // In item 0 five words separate "budget" and "report", too many for the distance of 2 used
  // below. In item 2 only "on" lies between them, but "report" comes first, so an ordered search
  // fails there too. Offset 4 is where "report" starts.
  comment.insertPart(CAppend::kContent, items({new VString("budget notes for the next annual report"), new TestCounted,
                                               new VString("the report on budget")}));
  VOrdCollect words;
  words.add(new VString("budget"));
  words.add(new VString("report"));
  struct Case {
    const char* name;
    bool ordered, caseSensitive;
    std::int32_t startItem;
    int result;
    std::int32_t item, offset;
  };
  const Case cases[] = {
      {"any order, the first text item is too far apart", false, false, 0, 0, 2, 4},
      {"in list order only", true, false, 0, -1, 0, -5},
      {"a case-sensitive search compares as the texts stand", false, true, 0, 0, 2, 4},
      {"from beyond the last item", false, false, 3, -1, 3, -5},
  };
  for (const Case& c : cases) {
    std::int32_t item = c.startItem, offset = -5;
    EXPECT_EQ(comment.findPhrase(words, 2, c.ordered, c.caseSensitive, true, item, offset), c.result) << c.name;
    EXPECT_EQ(item, c.item) << c.name;
    EXPECT_EQ(offset, c.offset) << c.name;
  }
  // The word is changed in place inside the list. Both searches can share `item` and `offset`,
  // because the first one misses and so leaves the start item at 0.
  static_cast<VString*>(words.at(0))->str() = "BUDGET";
  std::int32_t item = 0, offset = -5;
  EXPECT_EQ(comment.findPhrase(words, 2, false, true, true, item, offset), -1) << "with case, BUDGET is not budget";
  EXPECT_EQ(comment.findPhrase(words, 2, false, false, true, item, offset), 0) << "without case it is";
  // The words stayed the caller's through all the searches and are freed here.
  words.deleteAll();
}

TEST(CAppend, AnImageCutShortReadsAsNothingOrAsAComment) {
  CAppend comment;
  comment.setNumber(5);
  comment.insertPart(CAppend::kAuthor, std::make_unique<VString>("ALICE"));
  comment.insertPart(CAppend::kContent, items({new VString("some text"), items({new VString("x")}).release()}));
  // The text form is used, and the content is nested so that cuts also fall inside an inner
  // collection.
  std::string image = imageOf(comment, true);
  {
    QuietErrorBoxes quiet;
    // Whatever comes back is whole enough to be freed.
    for (const std::string& cut : cutsOf(image)) readImage<CAppend>(cut);
  }
  EXPECT_NE(readImage<CAppend>(image), nullptr);
  ImageBuilder wrongPlace;
  // A string record stands where the array of parts is expected; the three numbers before it are
  // well formed.
  wrongPlace.object("CAppend").number(0).number(1).number(2).string("not an array");
  auto odd = readImage<CAppend>(wrongPlace.bytes());
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(odd->partSlots(), 0u) << "another class where the parts belong reads as no parts";
}

}  // namespace
