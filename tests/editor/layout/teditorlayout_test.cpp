// Verifies the editor's layout with a measurer of fixed widths: where
// lines break (blanks, long words, tabs, paragraph breaks, pictures), their
// heights and baselines, how formats are applied, the positions under
// points and the points of positions, and laying out again after an edit.
#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

#include "tests/editor/editorfixture.h"
#include "platform/win/winmsgbox.h"

namespace {

// Test blocks are handed to an editor with setBlock, laid out by parseBlock and read back through
// layout(), whose lines are checked against pixel sums worked out by hand. That works because the
// measurer's character size is fixed, so no installed font plays a part. Fixture ties measurer and
// editor together for a chosen wrap width, and Clicks adds two ready blocks for the tests that
// turn points into positions and back. Those tests depend on the editor's top and bottom, since
// caretCoordinates only answers for positions between them.
struct Line {
  std::int32_t item, offset;
  int width, height, ascent;
};

// An editor whose lines wrap at `wrap` pixels (no horizontal bar: the
// client width less 6).
struct Fixture {
  // The 6 added here is what the editor takes off its client width again, so `wrap` is exactly the
  // room for text: 80 holds ten characters of 8 pixels.
  explicit Fixture(int wrap, int height = 400) : editor(nullptr, 0, 0, wrap + 6, height, false, 0) {
    editor.setMeasure(&measure);
    editor.resized(wrap + 6, height);
  }
  // Takes over the block, so the pointer for parsing is fetched from the document afterwards. The
  // null edit and null stop ask for the whole block. The values are copied out of the layout's
  // lines, so the result does not depend on how long those live.
  std::vector<Line> linesOf(std::unique_ptr<TEditBlock> block) {
    editor.setBlock(0, std::move(block));
    TEditBlock* b = editor.document().blockAt(0);
    editor.parseBlock(b, 0, nullptr, nullptr);
    std::vector<Line> lines;
    for (std::size_t i = 0; i < editor.layout().lineCount(b); ++i) {
      TEditLine* l = editor.layout().lineAt(b, i);
      lines.push_back({l->start.item, l->start.offset, l->width, l->height, l->ascent});
    }
    return lines;
  }
  // Declared before the editor, which keeps a pointer to it: members are destroyed in reverse
  // order, so the measurer outlives the editor.
  FixedMeasure measure;
  TestEditor editor;
};

// Puts all lines into one string, so that a single comparison covers their number and every value,
// and a failure prints both lists whole.
std::string describe(const std::vector<Line>& lines) {
  std::string s;
  for (const Line& l : lines) {
    s += "(" + std::to_string(l.item) + "," + std::to_string(l.offset) + " w" + std::to_string(l.width) + " h" +
         std::to_string(l.height) + " a" + std::to_string(l.ascent) + ")";
  }
  return s;
}

TEST(EditorLayout, BreaksBlocksIntoLines) {
  // Text is 8 pixels a character, 16 high with the baseline at 12.
  struct Case {
    const char* name;
    int wrap;
    // A function rather than a block, because setBlock takes ownership and each case needs a block
    // of its own.
    std::function<std::unique_ptr<TEditBlock>()> block;
    // Item and offset of the line's start, then width, height and ascent. In the first case "aaa
    // bbb " is 8 characters or 64 pixels; "ccc" would make it 88, over 80, so the second line
    // starts at offset 8. Break characters add to the offset but not to the width: after "abc\r\n"
    // the next line starts at 5, while the first stays 24 wide.
    std::vector<Line> lines;
  } cases[] = {
      {"words wrap after blanks, keeping the blank",
       80,
       [] { return makeBlock({"aaa bbb ccc ddd"}); },
       {{0, 0, 64, 16, 12}, {0, 8, 56, 16, 12}}},
      {"a word longer than the line is broken at the line's start",
       80,
       [] { return makeBlock({"abcdefghijklmnop"}); },
       {{0, 0, 80, 16, 12}, {0, 10, 48, 16, 12}}},
      {"the same word after another moves to the next line first",
       80,
       [] { return makeBlock({"ab abcdefghijkl"}); },
       {{0, 0, 24, 16, 12}, {0, 3, 80, 16, 12}, {0, 13, 16, 16, 12}}},
      {"a word that ends a run moves on whole",
       80,
       [] {
         // The 40 pixels of "aaaa " and the 56 of the next run make 96, over 80. The word goes
         // down whole, so the second line starts at item 1, offset 0.
         return makeBlock({"aaaa ", "bbbbbbb"});
       },
       {{0, 0, 40, 16, 12}, {1, 0, 56, 16, 12}}},
      {"the paragraph break belongs to the first line",
       400,
       [] { return makeBlock({"abc\r\ndef"}); },
       {{0, 0, 24, 16, 12}, {0, 5, 24, 16, 12}}},
      {"a break at the end leaves an empty last line",
       400,
       [] { return makeBlock({"abc\r\n"}); },
       {{0, 0, 24, 16, 12}, {0, 5, 0, 16, 12}}},
      {"an empty block is one empty line", 400, [] { return makeBlock({}); }, {{0, 0, 0, 16, 12}}},
      {"a tab moves to the next stop and is not drawn", 400, [] { return makeBlock({"\tx"}); }, {{0, 0, 40, 16, 12}}},
      {"a tab that does not fit goes to the next line",
       40,
       [] { return makeBlock({"aaaa\tb"}); },
       {{0, 0, 32, 16, 12}, {0, 4, 40, 16, 12}}},
      {"a picture taller than the text raises the baseline",
       400,
       [] {
         // The picture has a border of 2 on each side. Its 100 pixels and the border above make
         // the ascent 102, and the text's descent of 4 below gives the height of 106.
         return makeBlock({"ab", picture(20, 100)});
       },
       {{0, 0, 16 + 2 + 20 + 2, 106, 102}}},
      {"a picture first keeps the text's descent below it",
       400,
       [] {
         // At the line's start the picture has no border on its left, so the width is 38 and not
         // 40.
         return makeBlock({picture(20, 100), "ab"});
       },
       {{0, 0, 20 + 2 + 16, 106, 102}}},
      {"a low picture stands on the text's baseline",
       400,
       [] {
         // The picture with its upper border needs 7 pixels above the baseline, less than the
         // text's 12, so height and ascent stay those of the text.
         return makeBlock({"ab", picture(10, 5)});
       },
       {{0, 0, 16 + 2 + 10 + 2, 16, 12}}},
      {"a picture wider than the line stands alone and sticks out",
       80,
       [] {
         // With no text on its line the picture has just its borders: 2 + 10 above the baseline
         // and 2 below make 14. The width is 200 and the border on the right, although the line
         // only has room for 80.
         return makeBlock({"ab", picture(200, 10), "cd"});
       },
       {{0, 0, 16, 16, 12}, {1, 0, 202, 14, 12}, {2, 0, 16, 16, 12}}},
      {"characters count whole, offsets count bytes",
       40,
       [] { return makeBlock({"\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4 \xC3\xA4\xC3\xA4"}); },
       {{0, 0, 40, 16, 12}, {0, 9, 16, 16, 12}}},
      {"a format change at a line's start is the line's format",
       400,
       [] {
         // The format takes no room, but the line starts at it (item 0) and not at the text after
         // it. The indent is not part of the line's width.
         return makeBlock({format([](TEditTextFormat& f) { f.indent = 16; }), "ab"});
       },
       {{0, 0, 16, 16, 12}}},
  };
  for (const auto& c : cases) {
    Fixture f(c.wrap);
    std::vector<Line> lines = f.linesOf(c.block());
    EXPECT_EQ(describe(lines), describe(c.lines)) << c.name;
  }
}

// Measures by the font's size: characters half as wide as the font is high,
// the baseline at three quarters.
class SizedMeasure : public FixedMeasure {
 public:
  // A missing font, or one without a height, counts as 16 pixels high. The other measures follow
  // from this value, so they hold for the font set last.
  void setFont(const VFont* font) override { pixels = font && font->pixelHeight ? font->pixelHeight : 16; }
  int textHeight() const override { return pixels; }
  int lineHeight() const override { return pixels; }
  int ascent() const override { return pixels * 3 / 4; }
  int aveCharWidth() const override { return pixels / 2; }
  // The base class counts 8 pixels a character; dividing by that gives the number of characters,
  // which is then scaled. At 32 pixels "CD" is 16 / 8 * 16 = 32 wide.
  int extent(std::string_view text) const override { return FixedMeasure::extent(text) / kChar * (pixels / 2); }
  int pixels = 16;
};

// One line mixes two font sizes, so its height must come from the largest ascent and descent on
// it, while the next line must fall back to the smaller format that is still in force there.
TEST(EditorLayout, LinesTakeTheirHeightAndBaselineFromTheFormatsInForce) {
  SizedMeasure measure;
  TestEditor editor(nullptr, 0, 0, 406, 200, false, 0);
  editor.setMeasure(&measure);
  editor.resized(406, 200);
  auto points = [](int size) { return format([size](TEditTextFormat& f) { f.size = size; }); };
  // 12 points are 16 pixels, 24 are 32.
  editor.setBlock(0, makeBlock({points(12), "ab", points(24), "CD", points(12), "ef\r\n", "gh"}));
  TEditBlock* b = editor.document().blockAt(0);
  editor.parseBlock(b, 0, nullptr, nullptr);
  ASSERT_EQ(editor.layout().lineCount(b), 2u);
  EXPECT_EQ(editor.layout().lineAt(b, 0)->height, 32) << "the larger font's ascent and descent";
  EXPECT_EQ(editor.layout().lineAt(b, 0)->ascent, 24);
  EXPECT_EQ(editor.layout().lineAt(b, 0)->width, 16 + 32 + 16);
  EXPECT_EQ(editor.layout().lineAt(b, 1)->height, 16) << "the format in force at the second line's start";
  EXPECT_EQ(editor.layout().lineAt(b, 1)->ascent, 12);
  // Compares pointers: the line refers to the block's own format item. Item 4 is the last
  // points(12), set before "ef" and still in force after the paragraph break.
  EXPECT_EQ(editor.layout().lineAt(b, 1)->format, b->at(4));
}

// Stops lie at x 35, 67 and so on, counted from the left margin at 3. A tab's width is what is
// left to the next stop: 1 from x 34, but a full 32 from x 35, since a tab already on a stop goes
// on to the next one.
TEST(EditorLayout, TabStopsLieEveryThirtyTwoPixelsFromTheMargin) {
  struct Case {
    int x, width;
  } cases[] = {{3, 32}, {34, 1}, {35, 32}, {66, 1}, {67, 32}};
  Fixture f(400);
  for (const auto& c : cases) {
    const char* tab = "\t";
    const char* p = tab;
    int width;
    EXPECT_EQ(f.editor.fitText(p, tab + 1, nullptr, c.x, 400, width, false, TEditor::FitMode::kWords),
              TEditLayoutEngine::kFitTab);
    EXPECT_EQ(width, c.width) << "tab at x " << c.x << " goes to x " << c.x + c.width;
    // fitText moves the pointer past what it has consumed, here the tab itself.
    EXPECT_EQ(p, tab + 1);
  }
}

// Less 6, these client widths leave -6, -2 and 2 pixels, too little for one character of 8. Each
// line must still take something, or the layout would never get to the block's end.
TEST(EditorLayout, AVeryNarrowEditorStillTakesOneThingALine) {
  ScriptedMessageBoxes boxes;
  for (int clientWidth : {0, 4, 8}) {
    FixedMeasure measure;
    TestEditor editor(nullptr, 0, 0, 100, 100, false, 0);
    editor.setMeasure(&measure);
    editor.resized(clientWidth, 100);
    editor.setBlock(0, makeBlock({"ab c", picture(30, 10), "\t"}));
    TEditBlock* b = editor.document().blockAt(0);
    editor.parseBlock(b, 0, nullptr, nullptr);
    ASSERT_TRUE(editor.layout().isComplete(b)) << clientWidth;
    // a, b, the blank, c, the picture, the tab.
    EXPECT_EQ(editor.layout().lineCount(b), 6u) << clientWidth;
  }
  EXPECT_TRUE(boxes.boxes.empty()) << "no overrun reported";
}

// Counts the fonts made to see when a format is really applied, then reads the wrap width that
// formats with extreme widths lead to.
TEST(EditorLayout, FormatsAreClampedAndAppliedOnce) {
  FixedMeasure measure;
  TestEditor editor(nullptr, 0, 0, 306, 200, false, TEditor::kHorizontalScrollBar);
  editor.setMeasure(&measure);
  editor.resized(300, 200);
  // Only the difference from here on counts, whatever fonts setting up the editor has made.
  int made = editor.fontsMade();
  TEditTextFormat bold;
  bold.style = TEditTextFormat::kBold;
  editor.applyFormat(&bold, false);
  editor.applyFormat(&bold, false);
  // An equal format at another address, so the check is on the contents and not just on the
  // pointer.
  TEditTextFormat same(bold);
  editor.applyFormat(&same, false);
  EXPECT_EQ(editor.fontsMade(), made + 1) << "a format like the current one makes no font";
  editor.applyFormat(nullptr, false);
  TEditTextFormat standsForDefault;
  standsForDefault.style = TEditTextFormat::kEditorDefault;
  editor.applyFormat(&standsForDefault, false);
  EXPECT_EQ(editor.fontsMade(), made + 2) << "style 16 stands for the default, which is current";

  // With a horizontal bar a format's width is the wrap width, brought into
  // 32..32000 also when a stored format holds more.
  struct Case {
    std::int16_t width, wrap;
  } cases[] = {{10, 32}, {500, 500}, {32767, 32000}, {-40, 32}};
  for (const auto& c : cases) {
    TEditTextFormat f;
    f.width = c.width;
    editor.applyFormat(&f, true);
    EXPECT_EQ(editor.wrapWidth(), c.wrap) << c.width;
  }
  // Without one the client width less 6, whatever the format's width.
  FixedMeasure m2;
  // Without the horizontal bar the wrap width is 306 - 6 = 300, and the format's 100 has no
  // effect.
  TestEditor plain(nullptr, 0, 0, 306, 200, false, 0);
  plain.setMeasure(&m2);
  plain.resized(306, 200);
  TEditTextFormat narrow;
  narrow.width = 100;
  plain.applyFormat(&narrow, true);
  EXPECT_EQ(plain.wrapWidth(), 300);
}

// The editor points at a format that the block owns, and keeps lines measured with the default
// format. Both must go when what they rest on goes.
TEST(EditorLayout, ANewDefaultFormatOrABlockLeavingForgetsWhatDependsOnIt) {
  Fixture f(400);
  f.editor.setBlock(0, makeBlock({format([](TEditTextFormat& t) { t.size = 20; }), "ab"}));
  TEditBlock* b = f.editor.document().blockAt(0);
  f.editor.parseBlock(b, 0, nullptr, nullptr);
  ASSERT_EQ(f.editor.currentFormat(), b->at(0)) << "the block's format is on the port";
  // The block is still alive in `taken` here, so the check shows that the pointer is dropped on
  // taking the block out, before the format is destroyed by the reset below.
  std::unique_ptr<TEditBlock> taken = f.editor.takeBlock(0);
  EXPECT_EQ(f.editor.currentFormat(), nullptr) << "a format leaving with its block is forgotten";
  taken.reset();

  // This block has no format of its own, so its lines depend on the default one.
  f.editor.setBlock(0, makeBlock({"cd"}));
  b = f.editor.document().blockAt(0);
  f.editor.parseBlock(b, 0, nullptr, nullptr);
  ASSERT_NE(f.editor.layout().lines(b), nullptr);
  TEditTextFormat larger;
  larger.size = 30;
  f.editor.setDefaultFormat(larger);
  EXPECT_EQ(f.editor.layout().lines(b), nullptr) << "laid out again at the next paint";
  EXPECT_EQ(f.editor.defaultFormat()->size, 30);
}

// The indent is held between 0 and 32000 less the format's width. At width 32000 nothing is left,
// so 20 becomes 0; at width 400 the most is 31600. The caret's x is the margin of 3 plus the
// result.
TEST(EditorLayout, IndentsOfStoredFormatsAreClampedWhereLinesStart) {
  struct Case {
    std::int16_t indent, width;
    int left;
  } cases[] = {{-5, 32000, 3}, {20, 32000, 3}, {20, 400, 23}, {32767, 400, 3 + 31600}};
  for (const auto& c : cases) {
    Fixture f(400);
    f.editor.setBlock(0, makeBlock({format([&](TEditTextFormat& t) {
                                      t.indent = c.indent;
                                      t.width = c.width;
                                    }),
                                    "ab"}));
    // The end of the block, behind its two items. caretCoordinates fails for positions below the
    // bottom, so this must come before it. The caret asked for is at item 1, the start of "ab"
    // behind the format.
    f.editor.setBottom(TEditPosition(0, 2, 0));
    int x, y, h, a;
    ASSERT_TRUE(f.editor.caretCoordinates(TEditPosition(0, 1, 0), x, y, h, a, false));
    EXPECT_EQ(x, c.left) << c.indent << "/" << c.width;
  }
}

// Two blocks: the first wraps into three lines (a wrapped line, a
// paragraph line, a last line), the second holds a picture between text.
struct Clicks : Fixture {
  // Ten characters fit on a line, which breaks block 0 at offsets 10 and 16. The bottom is set to
  // the end of block 1, behind its three items, so that every position in both blocks counts as
  // visible.
  Clicks() : Fixture(80) {
    editor.setBlock(0, makeBlock({"aaaa bbbb cccc\r\ndd"}));
    editor.setBlock(1, makeBlock({"x", picture(20, 30), "yy"}));
    editor.setBottom(TEditPosition(1, 3, 0));
  }
};

TEST(EditorLayout, ThePositionUnderAPoint) {
  // Lines: "aaaa bbbb " (y 0), "cccc\r\n" (y 16), "dd" (y 32), then block 1
  // "x" [picture] "yy" (y 48, 36 high: the picture's 30 and 2 above it, the
  // text's descent of 4 below).
  struct Case {
    const char* name;
    int x, y;
    TEditPosition position;
    // The result of positionFromPoint: 1 when the caret belongs at the end of the line. Offset 10
    // needs it, being both the end of the first line and the start of the second. At offset 14, in
    // front of the paragraph break, there is no such doubt and it is 0.
    int atEnd, caretX, caretY, height;
  } cases[] = {
      {"on the left edge", 3, 5, {0, 0, 0}, 0, 3, 0, 16},
      {"left of the edge", 0, 20, {0, 0, 10}, 0, 3, 16, 16},
      {"nearer the character's start", 3 + 8 + 3, 5, {0, 0, 1}, 0, 3 + 8, 0, 16},
      {"nearer the character's end", 3 + 8 + 5, 5, {0, 0, 2}, 0, 3 + 16, 0, 16},
      {"right of a wrapped line", 300, 5, {0, 0, 10}, 1, 3 + 80, 0, 16},
      {"right of a paragraph's end", 300, 20, {0, 0, 14}, 0, 3 + 32, 16, 16},
      {"in the next block", 3 + 4, 50, {1, 0, 0}, 0, 3, 48, 36},
      {"the picture's left half", 3 + 8 + 2 + 5, 60, {1, 1, 0}, 0, 3 + 8, 48, 36},
      {"the picture's right half", 3 + 8 + 2 + 15, 60, {1, 2, 0}, 0, 3 + 8 + 24, 48, 36},
      {"below the end", 10, 300, {1, 3, 0}, 1, 3 + 8 + 24 + 16, 48, 36},
      {"above the top", 10, -5, {0, 0, 0}, 0, 3, 0, 16},
  };
  // A character or picture is split at its middle. The second character spans x 11 to 19, so 14
  // gives offset 1 and 16 gives offset 2. The picture takes 24 pixels with its borders, from x 11
  // to 35, and its right half gives the start of the item after it. Points above or below the text
  // give the document's start or end, whatever their x.
  for (const auto& c : cases) {
    Clicks f;
    int x = c.x, y = c.y, h = 0;
    TEditPosition p;
    // x and y go in as the point and come back as the caret's place, with h as the line's height;
    // hence the copies of the case's values.
    int atEnd = f.editor.positionFromPoint(x, y, h, p);
    EXPECT_EQ(p, c.position) << c.name << ": " << p.block << "," << p.item << "," << p.offset;
    EXPECT_EQ(atEnd, c.atEnd) << c.name;
    EXPECT_EQ(x, c.caretX) << c.name;
    EXPECT_EQ(y, c.caretY) << c.name;
    EXPECT_EQ(h, c.height) << c.name;
  }
}

// The reverse of the test above. The last argument chooses between the two places of a position
// where a line wraps: offset 10 is at x 3, y 16 or, at the end of the line before, at x 83, y 0. A
// block's start has no earlier line in its block, so the argument changes nothing there.
TEST(EditorLayout, ThePointOfAPosition) {
  struct Case {
    const char* name;
    TEditPosition position;
    bool atLineEnd;
    int x, y;
  } cases[] = {
      {"the start", {0, 0, 0}, false, 3, 0},
      {"inside a run", {0, 0, 3}, false, 3 + 24, 0},
      {"a wrapped line's end starts the next line", {0, 0, 10}, false, 3, 16},
      {"shown at the end of the line before", {0, 0, 10}, true, 3 + 80, 0},
      {"in front of a paragraph break", {0, 0, 14}, false, 3 + 32, 16},
      {"after a picture", {1, 2, 0}, false, 3 + 8 + 24, 48},
      {"the block's start is never pulled back", {1, 0, 0}, true, 3, 48},
      {"the document's end", {1, 3, 0}, false, 3 + 8 + 24 + 16, 48},
  };
  for (const auto& c : cases) {
    Clicks f;
    int x, y, h, a;
    ASSERT_TRUE(f.editor.caretCoordinates(c.position, x, y, h, a, c.atLineEnd)) << c.name;
    EXPECT_EQ(x, c.x) << c.name;
    EXPECT_EQ(y, c.y) << c.name;
  }
  Clicks f;
  // The second line is now the top, so offset 3 in the first line has no place on the screen.
  f.editor.setTop(TEditPosition(0, 0, 10));
  int x, y, h, a;
  EXPECT_FALSE(f.editor.caretCoordinates(TEditPosition(0, 0, 3), x, y, h, a, false)) << "above the top";
  f.editor.setBottom(TEditPosition(1, 0, 0));
  EXPECT_FALSE(f.editor.caretCoordinates(TEditPosition(1, 2, 0), x, y, h, a, false)) << "below the bottom";
}

// A shorter word may fit on the line before, so the layout has to restart one line above the edit
// and not at the edited line.
TEST(EditorLayout, LaysOutAgainFromTheLineBeforeAnEdit) {
  Fixture f(80);
  f.editor.setBlock(0, makeBlock({"aaaa bbbb cccc dddd eeee ffff gggg hhhh"}));
  TEditBlock* b = f.editor.document().blockAt(0);
  f.editor.parseBlock(b, 0, nullptr, nullptr);
  ASSERT_EQ(f.editor.layout().lineCount(b), 4u);
  std::vector<TEditLine*> before;
  for (std::size_t i = 0; i < 4; ++i) before.push_back(f.editor.layout().lineAt(b, i));

  // An edit in the middle of the third line ("eeee ffff " loses "ffff "):
  // the first line stays, the layout restarts at the second, and "gggg"
  // comes back onto the third line.
  auto* run = static_cast<VString*>(b->at(0));
  // The text is changed in place behind the layout's back. Until parseBlock is told of the edit,
  // the lines still describe the old text.
  run->str().erase(25, 5);
  TEditPosition edit(0, 0, 25);
  f.editor.parseBlock(b, 0, &edit, &edit);
  // The same line object as before, so the first line was kept and not made anew.
  EXPECT_EQ(f.editor.layout().lineAt(b, 0), before[0]);
  ASSERT_EQ(f.editor.layout().lineCount(b), 4u) << "laid out to the line after the edit";
  EXPECT_EQ(f.editor.layout().lineAt(b, 1)->start, TEditPosition(0, 0, 10));
  EXPECT_EQ(f.editor.layout().lineAt(b, 2)->start, TEditPosition(0, 0, 20));
  // "eeee gggg " fills the ten characters, which leaves "hhhh" with 32 pixels for the last line.
  EXPECT_EQ(f.editor.layout().lineAt(b, 2)->width, 80);
  EXPECT_EQ(f.editor.layout().lineAt(b, 3)->start, TEditPosition(0, 0, 30));
  EXPECT_EQ(f.editor.layout().lineAt(b, 3)->width, 32);
  EXPECT_TRUE(f.editor.layout().isComplete(b));
}

TEST(EditorLayout, LaysOutOnlyAsFarAsAStopAndCompletesLater) {
  Fixture f(80);
  std::string text;
  for (int i = 0; i < 10; ++i) text += "aaaa bbbb ";
  f.editor.setBlock(0, makeBlock({text}));
  TEditBlock* b = f.editor.document().blockAt(0);
  TEditPosition stop(0, 0, 25);  // in the third line
  f.editor.parseBlock(b, 0, nullptr, &stop);
  EXPECT_EQ(f.editor.layout().lineCount(b), 4u) << "up to the line after the one holding the stop";
  EXPECT_FALSE(f.editor.layout().isComplete(b));
  f.editor.parseBlock(b, 0, nullptr, nullptr);
  EXPECT_EQ(f.editor.layout().lineCount(b), 10u);
  EXPECT_TRUE(f.editor.layout().isComplete(b));
  EXPECT_EQ(f.editor.layout().lineIndexOf(b, stop), 2);
  TEditPosition other(1, 0, 0);
  // A position in another block is on none of this block's lines, which gives -1.
  EXPECT_EQ(f.editor.layout().lineIndexOf(b, other), -1);
}

}  // namespace
