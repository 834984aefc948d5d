// Verifies how the editor scrolls, with a measurer of fixed widths: by
// lines (and not past the end), in steps through a line taller than the
// window, by pages, by the thumb over loaded blocks and over gaps, the
// thumb's place from the weight above the top, the horizontal range, and
// laying out again for a new width.
#include <gtest/gtest.h>

#include <string>

#include "tests/editor/editorfixture.h"

namespace {

// Lines of 16 pixels in a window 100 high; wrap at 80 pixels (10
// characters).
struct Scroller {
  explicit Scroller(unsigned style = TEditor::kVerticalScrollBar) : editor(&owner, 0, 0, 86, 100, false, style) {
    editor.setCallbacks(owner.callbacks());
    editor.setMeasure(&measure);
    editor.resized(86, 100);
  }
  // A block of `lines` paragraph lines "line 0", "line 1", ...
  static std::unique_ptr<TEditBlock> paragraphs(int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i) text += "line " + std::to_string(i) + (i + 1 < lines ? "\r\n" : "");
    return makeBlock({text});
  }
  TEditPosition lineStart(std::int32_t block, std::size_t line) {
    TEditBlock* b = editor.document().blockAt(block);
    editor.parseBlock(b, block, nullptr, nullptr);
    return editor.layout().lineAt(b, line)->start;
  }
  Owner owner;
  FixedMeasure measure;
  TestEditor editor;
};

TEST(EditorBlockSupply, LoadsGapsFromTheOwnerAndClearsBackToOneBlock) {
  Scroller s;
  s.owner.recipe = [](std::int32_t n) { return n == 3 ? nullptr : makeBlock({"block " + std::to_string(n)}); };
  makeAllGaps(s.editor, 5);
  EXPECT_FALSE(s.editor.isModified());
  TEditBlock* two = s.editor.loadBlock(2);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(s.editor.document().blockAt(2), two);
  EXPECT_FALSE(s.editor.isModified()) << "loading is no change";
  EXPECT_EQ(s.editor.loadBlock(3), nullptr) << "the owner has none";
  EXPECT_TRUE(s.editor.document().blockAt(3)->isGap());
  s.editor.setBlock(4, makeBlock({"placed"}));
  EXPECT_TRUE(s.editor.isModified()) << "placing is";
  EXPECT_EQ(s.owner.asked, (std::vector<std::int32_t>{2, 3}));

  s.editor.setTop(TEditPosition(2, 0, 0), 5);
  s.editor.clearDocument(false);
  EXPECT_EQ(s.editor.document().blockCount(), 1);
  EXPECT_FALSE(s.editor.document().blockAt(0)->isGap());
  EXPECT_EQ(s.editor.topPosition(), TEditPosition(0, 0, 0));
  EXPECT_EQ(s.editor.caretPosition(), TEditPosition(0, 0, 0));
  EXPECT_EQ(s.editor.topLineOffset(), 0);
  EXPECT_FALSE(s.editor.isModified());

  // An editor made by its class name, as an archive would make one.
  std::unique_ptr<VObject> made(VClass::find("TEditor")->make());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(static_cast<TEditor*>(made.get())->document().blockCount(), 1);
}

TEST(EditorScrolling, ByLinesAndNotPastTheEnd) {
  Scroller s;
  s.editor.setBlock(0, Scroller::paragraphs(10));
  s.editor.updateBottom();
  EXPECT_FALSE(s.editor.scrollLineUp(false)) << "at the start";
  ASSERT_TRUE(s.editor.scrollLineDown(false));
  EXPECT_EQ(s.editor.topPosition(), s.lineStart(0, 1));
  ASSERT_TRUE(s.editor.scrollLineUp(false));
  EXPECT_EQ(s.editor.topPosition(), s.lineStart(0, 0));

  // With the last line at the top nothing more comes: the view stays.
  s.editor.setTop(s.lineStart(0, 9));
  s.editor.updateBottom();
  EXPECT_TRUE(s.editor.isEndVisible());
  EXPECT_FALSE(s.editor.scrollLineDown(false));
  EXPECT_EQ(s.editor.topPosition(), s.lineStart(0, 9));
  EXPECT_EQ(s.editor.topLineOffset(), 0);
}

TEST(EditorScrolling, ByPages) {
  Scroller s;
  s.editor.setBlock(0, Scroller::paragraphs(20));
  s.editor.updateBottom();
  s.editor.pageDown(false);
  EXPECT_EQ(s.editor.topPosition(), s.lineStart(0, 5)) << "the line at the window's foot comes to the top";
  s.editor.pageDown(false);
  EXPECT_EQ(s.editor.topPosition(), s.lineStart(0, 10));
  s.editor.pageUp(false);
  EXPECT_EQ(s.editor.topPosition(), s.lineStart(0, 5));
  s.editor.pageUp(false);
  s.editor.pageUp(false);
  EXPECT_EQ(s.editor.topPosition(), s.lineStart(0, 0));
}

TEST(EditorScrolling, StepsThroughALineTallerThanTheWindow) {
  Scroller s;
  s.editor.setBlock(0, makeBlock({picture(20, 300)}));
  s.editor.setBlock(1, makeBlock({"after"}));
  // The picture's line: 300 and 2 above and below.
  int offset = 0;
  while (s.editor.topPosition() == TEditPosition(0, 0, 0)) {
    ASSERT_TRUE(s.editor.scrollDownStep());
    if (s.editor.topPosition() == TEditPosition(0, 0, 0)) {
      offset += 16;
      ASSERT_EQ(s.editor.topLineOffset(), offset) << "one font line at a time";
    }
  }
  EXPECT_EQ(offset, 304 - 16) << "never past the picture's last font line";
  EXPECT_EQ(s.editor.topPosition(), TEditPosition(1, 0, 0));
  EXPECT_EQ(s.editor.topLineOffset(), 0);
  // Back up: one font line of the tall line shows.
  ASSERT_TRUE(s.editor.scrollUpStep());
  EXPECT_EQ(s.editor.topPosition(), TEditPosition(0, 0, 0));
  EXPECT_EQ(s.editor.topLineOffset(), 304 - 16);
}

TEST(EditorScrolling, TheThumbAtItsMaximumShowsTheEndAThirdDown) {
  Scroller s;
  s.editor.setBlock(0, Scroller::paragraphs(20));
  s.editor.updateScrollBars();
  s.editor.verticalScrolled(s.editor.scrollMaximum(TEditor::kVertical));
  TEditPosition end;
  s.editor.endPosition(end);
  s.editor.setBottom(end);
  int x, y, h, a;
  ASSERT_TRUE(s.editor.caretCoordinates(end, x, y, h, a, false));
  EXPECT_GE(y, 100 / 3);
  EXPECT_LT(y, 100 / 3 + 16);
}

TEST(EditorScrolling, TheThumbOverAnAllGapDocumentLoadsTheBlockAtItsShare) {
  Scroller s;
  s.owner.recipe = [](std::int32_t n) { return makeBlock({"block " + std::to_string(n)}); };
  makeAllGaps(s.editor, 100);
  ASSERT_EQ(s.editor.document().blockCount(), 100);
  s.editor.verticalScrolled(5000);
  ASSERT_FALSE(s.owner.asked.empty());
  EXPECT_EQ(s.owner.asked.front(), 50) << "half of 100 blocks estimated at 32 each";
  EXPECT_EQ(s.editor.topPosition(), TEditPosition(50, 0, 0));
  EXPECT_EQ(s.editor.verticalScrollPosition(), 5000);

  // Within the block the line is the rest's share of one block: block 90
  // of ten lines, half way through it, is its sixth line.
  Scroller tens;
  tens.owner.recipe = [](std::int32_t) { return Scroller::paragraphs(10); };
  makeAllGaps(tens.editor, 100);
  tens.editor.verticalScrolled(9050);
  EXPECT_EQ(tens.editor.topPosition(), tens.lineStart(90, 5));

  // Without a block from the owner the thumb goes back.
  Scroller none;
  makeAllGaps(none.editor, 100);
  none.editor.verticalScrolled(5000);
  EXPECT_EQ(none.editor.topPosition(), TEditPosition(0, 0, 0));
  EXPECT_EQ(none.editor.scrollPosition(TEditor::kVertical), 0);
}

TEST(EditorScrolling, TheThumbOverLoadedBlocksFindsTheLineAtItsShare) {
  Scroller s;
  // Four blocks of two lines, each weighing 20.
  for (int n = 0; n < 4; ++n) s.editor.setBlock(n, makeBlock({"aaaa bbbb cccc dddd "}));
  struct Case {
    int position;
    TEditPosition top;
  } cases[] = {{5000, {2, 0, 0}}, {6250, {2, 0, 10}}, {2600, {1, 0, 0}}, {100, {0, 0, 0}}};
  for (const auto& c : cases) {
    s.editor.verticalScrolled(c.position);
    EXPECT_EQ(s.editor.topPosition(), c.top) << c.position;
    // And back: the thumb's place from the weight above the top.
    s.editor.updateScrollBars();
    EXPECT_EQ(s.editor.verticalScrollPosition(), c.position - c.position % 1250) << c.position;
  }
}

TEST(EditorScrolling, AThumbMoveWhenNothingWeighsAnythingGoesToTheStart) {
  Scroller s;
  for (int n = 0; n < 3; ++n) s.editor.setBlock(n, makeBlock({}));
  s.editor.setTop(TEditPosition(2, 0, 0));
  ASSERT_EQ(s.editor.document().totalWeight(), 0);
  s.editor.verticalScrolled(7000);
  EXPECT_EQ(s.editor.topPosition(), TEditPosition(0, 0, 0));
  s.editor.updateScrollBars();
  EXPECT_EQ(s.editor.verticalScrollPosition(), 0);
}

TEST(EditorScrolling, TheHorizontalRangeFollowsTheWidestLine) {
  Scroller s(TEditor::kHorizontalScrollBar | TEditor::kVerticalScrollBar);
  s.editor.resized(400, 100);
  s.editor.updateScrollBars();
  EXPECT_EQ(s.editor.scrollMaximum(TEditor::kHorizontal), 900) << "1.5 times 1.5 times the client width";
  s.editor.horizontalScrolled(64);
  EXPECT_EQ(s.editor.horizontalScroll(), 64);
  s.editor.updateScrollBars();
  EXPECT_EQ(s.editor.scrollPosition(TEditor::kHorizontal), 64);
}

TEST(EditorScrolling, ANewWidthLaysOutAgainAndKeepsTheTopLine) {
  Scroller s;
  std::string text;
  for (int i = 0; i < 10; ++i) text += "aaaa bbbb ";
  s.editor.setBlock(0, makeBlock({text}));
  s.editor.setTop(s.lineStart(0, 3));
  ASSERT_EQ(s.editor.topPosition(), TEditPosition(0, 0, 30));
  s.editor.resized(166, 100);  // wrap at 160: twenty characters a line
  EXPECT_FALSE(s.editor.layout().isComplete(s.editor.document().blockAt(0))) << "laid out anew only as far as the top";
  EXPECT_EQ(s.editor.topPosition(), TEditPosition(0, 0, 20));
  EXPECT_EQ(s.editor.widestLine(), 166 * 3 / 2);
}

TEST(EditorScrolling, KeepingTheCaretInView) {
  Scroller s;
  s.editor.setBlock(0, Scroller::paragraphs(30));
  s.editor.updateBottom();
  TEditPosition target = s.lineStart(0, 15);
  s.editor.setCaret(target);
  EXPECT_TRUE(s.editor.ensureCaretVisible(false));
  EXPECT_EQ(s.editor.topPosition(), target);
  EXPECT_FALSE(s.editor.ensureCaretVisible(false)) << "already in view";
}

}  // namespace
