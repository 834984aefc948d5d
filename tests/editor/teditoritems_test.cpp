// Verifies the exchange of items between the editor and its owner: the
// comment's item list with its merge rule and deep copies, an item that
// cannot be copied, taking items back, copying a range over three blocks
// (headers as text, the 64,000 limit, blocks loaded only for the copy),
// showing a block, giving hidden blocks back, the owner's notifications
// arriving after the paint that caused them, the modified flag, and a
// stored object's line laid out for the object once loaded.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QTest>
#include <string>
#include <vector>

#include "editorfixture.h"
#include "platform/win/winmsgbox.h"

namespace {

// A comment header as the conversation makes them: a picture whose text is
// the header line.
class CAppendHeader : public TBitMap {
  V_CLASS(CAppendHeader);
  // The name is copied only once the base class has accepted the source and copied the picture; a
  // refusal there is passed on unchanged. The cast relies on that acceptance.
  bool copyFrom(const VObject* other) override {
    if (!TBitMap::copyFrom(other)) return false;
    name() = static_cast<const TBitMap*>(other)->name();
    return true;
  }
};
V_REGISTER(CAppendHeader, "CAppendHeader", vCreate<CAppendHeader>, &TBitMap::classRecord());

// An item of a class that does not know how to copy itself.
class Uncopyable : public VObject {
  // With no copyFrom of its own, the class falls back on what VObject offers, and that makes the
  // editor's copy fail.
  V_CLASS(Uncopyable);
};
V_REGISTER(Uncopyable, "Uncopyable", vCreate<Uncopyable>, &VObject::classRecord());

// The editor is given pointers to owner and measure, so both are declared before it: they exist
// when it is constructed and are destroyed after it. The fixed measure is set before the resize,
// so that sizes and offsets in the tests do not hang on the fonts installed.
struct Fixture {
  Fixture() : editor(&owner, 0, 0, 400, 200, false, 0) {
    editor.setCallbacks(owner.callbacks());
    editor.setMeasure(&measure);
    editor.resized(400, 200);
  }
  Owner owner;
  FixedMeasure measure;
  TestEditor editor;
};

// Gives one number per item, in list order. An empty run would also read as 0, so the cases below
// use no empty runs.
std::vector<std::size_t> runLengths(const VOrdCollect& items) {
  std::vector<std::size_t> lengths;
  for (VObject* item : items)
    lengths.push_back(item->isKindOf(VString::classRecord()) ? static_cast<VString*>(item)->length() : 0);
  return lengths;
}

// A run joins the one before it only if the sum stays below 1024. For 600, 300, 200, 100 the first
// two make 900; adding 200 would make 1100, so 200 starts a new run, which then takes the 100 and
// ends at 300.
TEST(EditorItems, TheItemListMergesRunsUnder1024Bytes) {
  auto runs = [](std::initializer_list<std::size_t> lengths) {
    auto b = std::make_unique<TEditBlock>();
    for (std::size_t n : lengths) b->add(new VString(std::string(n, 'x')));
    return b;
  };
  // Each case holds a function rather than a block, because the block is handed over to the editor
  // of that case's own fixture.
  struct Case {
    const char* name;
    std::function<std::unique_ptr<TEditBlock>()> block;
    std::vector<std::size_t> lengths;  // 0 for an item that is no run
  } cases[] = {
      {"600, 300, 200, 100: the third starts a new run",
       [&] {
         return runs({600, 300, 200, 100});
       },
       {900, 300}},
      {"600 and 424 make 1024: no merge",
       [&] {
         return runs({600, 424});
       },
       {600, 424}},
      {"600 and 423 make 1023",
       [&] {
         return runs({600, 423});
       },
       {1023}},
      {"never across another item", [] { return blockOf("ab/#/cd"); }, {2, 0, 2}},
      {"a long run stays whole", [&] { return runs({2000}); }, {2000}},
      {"a long run takes no more",
       [&] {
         return runs({2000, 5});
       },
       {2000, 5}},
      {"an empty block", [] { return blockOf(""); }, {}},
      {"a format alone", [] { return blockOf("%"); }, {0}},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.editor.setBlock(0, c.block());
    TEditItems items = f.editor.editItems();
    // An empty block must still give a list, just one without items; null is kept for failure.
    ASSERT_NE(items, nullptr) << c.name;
    EXPECT_EQ(runLengths(*items), c.lengths) << c.name;
  }
  Fixture empty;
  EXPECT_TRUE(empty.editor.isEmpty());
  empty.editor.setBlock(0, blockOf("%"));
  EXPECT_TRUE(empty.editor.isEmpty()) << "a format weighs nothing";
  empty.editor.setBlock(0, blockOf("#"));
  EXPECT_FALSE(empty.editor.isEmpty());
}

// Puts one item of each kind through editItems and checks that the copies are separate objects of
// the same class with the same contents. The item counts match because no two runs are neighbours
// here, so nothing is merged.
TEST(EditorItems, EveryItemIsCopiedDeeply) {
  Fixture f;
  auto* bold = new TEditTextFormat;
  bold->style = TEditTextFormat::kBold;
  bold->face = "Courier";
  auto* live = new TLiveGraphic;
  *live->streamHandle() = TSHandle(6, 7, 8, 9);
  live->placeholderName() = "ole";
  f.editor.setBlock(0, makeBlock({bold, "text", picture(20, 10, qRgb(200, 0, 0)), live}));
  TEditItems items = f.editor.editItems();
  ASSERT_NE(items, nullptr);
  TEditBlock* block = f.editor.document().blockAt(0);
  ASSERT_EQ(items->count(), block->itemCount());
  for (std::size_t i = 0; i < items->count(); ++i) {
    EXPECT_NE(items->at(i), block->at(i)) << i;
    EXPECT_EQ(items->at(i)->isA(), block->at(i)->isA()) << i;
  }
  EXPECT_TRUE(items->at(0)->isEqual(bold));
  // str() gives access to the run's own text, so writing through the copy would show up in the
  // block if the two shared it.
  static_cast<VString*>(items->at(1))->str() = "changed";
  EXPECT_EQ(static_cast<VString*>(block->at(1))->str(), "text") << "the block keeps its own run";
  auto* picture = static_cast<TBitMap*>(items->at(2));
  int w, h;
  picture->getSize(w, h);
  EXPECT_EQ(w, 20);
  ASSERT_NE(picture->image(), nullptr);
  // The red value 200 is C8 in hex; the mask leaves out the alpha byte.
  EXPECT_EQ(picture->image()->pixel(5, 5) & 0xFFFFFF, 0xC80000u);
  auto* copy = static_cast<TLiveGraphic*>(items->at(3));
  // TSHandle takes value before first, so 6 is the value and 7 is first.
  EXPECT_EQ(copy->streamHandle()->first, 7);
  EXPECT_EQ(copy->streamHandle()->value, 6);
  EXPECT_EQ(copy->placeholderName().str(), "ole");
  EXPECT_TRUE(copy->isCopy()) << "the stream stays the original's to remove";
  EXPECT_EQ(live->owner(), &f.editor) << "the original was bound to the owner's provider first";
  EXPECT_EQ(copy->context(), 0);
}

// One item that cannot be copied makes the whole result null, even though the run before it could
// be copied. The message box names the class, and the scripted boxes record it so that the test
// can read the text.
TEST(EditorItems, AnItemThatCannotCopyItselfFailsTheList) {
  ScriptedMessageBoxes boxes;
  Fixture f;
  f.editor.setBlock(0, makeBlock({"before", new Uncopyable, "after"}));
  EXPECT_EQ(f.editor.editItems(), nullptr);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_NE(boxes.boxes[0].text.find("Internal error: Uncopyable."), std::string::npos) << boxes.boxes[0].text;
  // Item 3 is one past the last of the three items, so the range takes in the whole block.
  TEditPosition from(0, 0, 0), to(0, 3, 0);
  EXPECT_EQ(f.editor.copyRange(&from, &to), nullptr) << "a range with it is refused the same way";
}

TEST(EditorItems, SetEditItemsAppendsAndLeavesTheCollectionEmpty) {
  Fixture f;
  setDocument(f.editor, "first");
  VOrdCollect items;
  items.add(new VString(" and more"));
  items.add(picture(8, 8));
  EXPECT_TRUE(f.editor.setEditItems(items));
  EXPECT_TRUE(items.isEmpty());
  EXPECT_TRUE(f.editor.isModified());
  // The document keeps the two neighbouring runs apart; short runs are joined only in the list
  // that editItems builds.
  EXPECT_EQ(describeDocument(f.editor), "first/ and more/#");

  // Without an edit block (a document of gaps the owner cannot fill) the
  // items stay the caller's.
  Fixture none;
  makeAllGaps(none.editor, 3);
  VOrdCollect kept;
  kept.add(new VString("x"));
  EXPECT_FALSE(none.editor.setEditItems(kept));
  EXPECT_EQ(kept.count(), 1u);
  // The refused call left the run with the caller, who therefore has to free it here.
  kept.deleteAll();
}

// A copied range carries, for each block, a format followed by the items inside the range, with a
// line break between blocks. The header picture comes out as its name, in the form of a plain run.
TEST(EditorItems, CopyRangeOverThreeBlocks) {
  Fixture f;
  auto* bold = new TEditTextFormat;
  bold->style = TEditTextFormat::kBold;
  auto header = new CAppendHeader;
  header->name() = "ALICE  1 March";
  f.editor.setBlock(0, makeBlock({"alpha beta"}));
  auto second = makeBlock({header, "gamma"});
  second->format = std::make_unique<TEditTextFormat>(*bold);
  f.editor.setBlock(1, std::move(second));
  f.editor.setBlock(2, makeBlock({bold, "delta epsilon"}));
  // Offset 6 skips "alpha " in the first block, and offset 5 of item 1 ends after "delta" in the
  // third, whose item 0 is the format change.
  TEditPosition from(0, 0, 6), to(2, 1, 5);
  TEditItems items = f.editor.copyRange(&from, &to);
  ASSERT_NE(items, nullptr);
  // Counting from 0, the formats are at 0, 3, 7 and 8 and the breaks at 2 and 6. The third block
  // has two formats in a row: the one that opens the block, then its own item.
  EXPECT_EQ(describeItems(*items), "%/beta/\r\n/%/ALICE  1 March/gamma/\r\n/%/%/delta");
  TEditTextFormat plain;
  EXPECT_TRUE(items->at(0)->isEqual(&plain)) << "the first block has none: the default";
  EXPECT_TRUE(items->at(3)->isEqual(bold)) << "the second block's own";
  EXPECT_TRUE(items->at(7)->isEqual(&plain)) << "the third block has none";
  EXPECT_TRUE(items->at(8)->isEqual(bold)) << "its format change, copied as an item";

  TEditPosition inside(0, 0, 1), same(0, 0, 4);
  items = f.editor.copyRange(&inside, &same);
  ASSERT_NE(items, nullptr);
  // The end offset is exclusive: 1 to 4 of "alpha beta" gives three characters. An empty range or
  // a missing end gives null instead of an empty list.
  EXPECT_EQ(describeItems(*items), "%/lph");
  EXPECT_EQ(f.editor.copyRange(&from, &from), nullptr);
  EXPECT_EQ(f.editor.copyRange(&from, nullptr), nullptr);
}

TEST(EditorItems, CopyRangeRefusesMoreThan64000CharactersAndGivesBackBlocksItLoaded) {
  ScriptedMessageBoxes boxes;
  Fixture f;
  f.owner.recipe = [](std::int32_t) { return makeBlock({std::string(20000, 'x')}); };
  makeAllGaps(f.editor, 4);
  // Item 1, offset 0 lies just after a block's only run, so the ranges hold three and four full
  // blocks: 60,000 and 80,000 characters against the limit of 64,000.
  TEditPosition from(0, 0, 0), threeBlocks(2, 1, 0), fourBlocks(3, 1, 0);
  TEditItems items = f.editor.copyRange(&from, &threeBlocks);
  ASSERT_NE(items, nullptr) << "60,000 characters pass; the breaks between blocks do not count";
  EXPECT_TRUE(boxes.boxes.empty());
  items = f.editor.copyRange(&from, &fourBlocks);
  EXPECT_EQ(items, nullptr) << "80,000 do not";
  // This is the first box in the test, as the smaller copy raised none.
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_NE(boxes.boxes[0].text.find("Operation failed - out of memory."), std::string::npos);
  EXPECT_EQ(describeDocument(f.editor), "~|~|~|~") << "blocks loaded for the copy went back";
}

TEST(EditorItems, ShowBlockPutsABlockAtTheTop) {
  Fixture f;
  f.owner.recipe = [](std::int32_t n) {
    return makeBlock({"comment " + std::to_string(n) + " one\r\ncomment " + std::to_string(n) + " two\r\n"});
  };
  makeAllGaps(f.editor, 30);
  f.editor.showBlock(10, false);
  EXPECT_EQ(describe(f.editor.topPosition()), describe({10, 0, 0}));
  EXPECT_EQ(describe(f.editor.caretPosition()), describe({10, 0, 0}));
  f.editor.showBlock(0, false);
  EXPECT_EQ(describe(f.editor.caretPosition()), describe({0, 0, 0}));
  // Beyond the last block: the end, the caret at the right end of the line
  // before the last one, in front of its break.
  f.editor.showBlock(99, false);
  // Each line of block 29 has 14 characters and a two-character break, so the second line starts
  // at 16 and its text ends at 30.
  EXPECT_EQ(describe(f.editor.caretPosition()), describe({29, 0, 30}));

  // Blocks out of sight go back to gaps; the visible ones stay.
  f.editor.showBlock(10, false);
  f.editor.updateBottom();
  // The result tells whether any block was given back, which is why a second call straight
  // afterwards returns false.
  EXPECT_TRUE(f.editor.releaseHiddenBlocks(false));
  for (std::int32_t n : {0, 29}) EXPECT_TRUE(f.editor.document().blockAt(n)->isGap()) << n;
  EXPECT_FALSE(f.editor.document().blockAt(10)->isGap());
  EXPECT_FALSE(f.editor.releaseHiddenBlocks(false)) << "nothing more to give back";
}

TEST(EditorItems, TheOwnerHearsAfterThePaintAndTheModifiedFlagFollowsChanges) {
  Owner owner;
  TestEditor editor(&owner, 0, 0, 300, 100, false, TEditor::kVerticalScrollBar);
  editor.setCallbacks(owner.callbacks());
  editor.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.widget()));
  QApplication::processEvents();
  // Showing the window may already have caused notifications; they are delivered and cleared
  // first, so that what is recorded below comes from the later paint.
  owner.topBlocks.clear();
  owner.endVisibleCount = 0;
  editor.setBlock(1, makeBlock({"second"}));
  EXPECT_TRUE(editor.isModified()) << "placing a block is a change";
  editor.showBlock(1, false);
  // repaint() paints before it returns, while the notifications wait for the event loop. The
  // checks before processEvents() therefore see the state right after the paint.
  static_cast<QAbstractScrollArea*>(editor.widget())->viewport()->repaint();
  EXPECT_TRUE(owner.topBlocks.empty()) << "not from inside the paint";
  EXPECT_EQ(owner.endVisibleCount, 0);
  QApplication::processEvents();
  ASSERT_FALSE(owner.topBlocks.empty());
  EXPECT_EQ(owner.topBlocks.back(), 1);
  // At least one, since the number of paints is not fixed.
  EXPECT_GE(owner.endVisibleCount, 1);
  editor.clearDocument(false);
  EXPECT_FALSE(editor.isModified());
  editor.setCaret({0, 0, 0});
  editor.insertChar(0, "a");
  EXPECT_TRUE(editor.isModified());
}

}  // namespace

// A stored object, as an embedded one: no picture until it is loaded, and
// then one of its own size.
class LoadingObject : public TLiveGraphic {
 public:
  // The picture is made on the first call only; later calls find the flag set and leave it alone.
  // Until then the object has no size that a layout could use.
  bool ensureLoaded(bool) override {
    if (!loaded) {
      QImage image(40, 60, QImage::Format_RGB32);
      image.fill(qRgb(0, 0, 160));
      setImage(image, 32);
      loaded = true;
    }
    return true;
  }
  // Drawing loads the object as well, so a test about layout must look at the flag without having
  // painted anything.
  bool drawDIB(VPort* port, int x, int y) override {
    ensureLoaded(isDetached());
    return TLiveGraphic::drawDIB(port, x, y);
  }
  bool loaded = false;
};

// Asks for the position at a point without showing the editor, so it is the layout and not a paint
// that has to load the object. The point 5, 5 lies in the first line, which holds the object.
TEST(EditorItems, AStoredObjectsLineIsAsTallAsTheObjectFromItsFirstLayout) {
  Fixture f;
  auto* object = new LoadingObject;
  f.editor.setBlock(0, makeBlock({object, "\r\nbelow\r\n"}));
  int x = 5, y = 5, lineHeight = 0;
  TEditPosition at;
  f.editor.positionFromPoint(x, y, lineHeight, at);
  EXPECT_TRUE(object->loaded);
  // The picture is 60 pixels high; the line may add some room around it, so only the lower bound
  // is checked.
  EXPECT_GE(lineHeight, 60) << "the line was laid out for the loaded object, not for a picture of 0 x 0";
}
