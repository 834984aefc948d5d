// Verifies the toolbar and its buttons: the layout table over styles, row
// limits and widths with the parent told of a new height, the insertion
// index of a drop and moving buttons, push buttons pressed, slid off, back
// and released, non-fixed buttons dragged onto a second toolbar, the
// standard buttons' pictures and texts, the bevel pixels, and button lists
// through the archive.
#include "frame/toolbar/ttoolbar.h"

#include <memory>
#include <string>
#include <vector>

#include "foundation/tstring.h"
#include "platform/views/core/varchiver.h"
#include "platform/views/core/vowned.h"
#include "platform/views/drag/vcursor.h"
#include "tests/frame/toolbar/toolbar_host.h"

#include <gtest/gtest.h>

namespace {

using namespace toolbar_test;

// The same red twice: kRed fills the test pictures through solid(), and kRedPixel is what a
// screenshot's pixelColor() is compared with.
constexpr VColorRef kRed = vRgb(255, 0, 0);
const QColor kWhite(255, 255, 255), kShadow(127, 127, 127), kFace(192, 192, 192), kBlack(0, 0, 0), kRedPixel(255, 0, 0);

// Buttons the test owns, and the list a toolbar shows them from.
class ButtonList {
 public:
  // Ownership stays in owned_, while the list gets only the raw pointer. A toolbar showing the
  // list therefore depends on this object, and so the tests declare their ButtonList before the
  // toolbar: locals and members are destroyed in reverse order, the toolbar first.
  TGraphicButton* add(std::unique_ptr<TGraphicButton> button) {
    owned_.push_back(std::move(button));
    list.add(owned_.back().get());
    return owned_.back().get();
  }
  // Both callbacks are bound to the host's address, so a press or a release ends up in that host's
  // records, where the tests count them. The host has to outlive the buttons, which is why it is
  // declared before them.
  TGraphicButton* standard(Host* host, int number, bool fixed) {
    return add(std::make_unique<TGraphicButton>(host, number, nullptr, nullptr, std::bind_front(&Host::released, host),
                                                std::bind_front(&Host::pressed, host), 0, fixed));
  }
  // A gap comes from the constructor that takes just the client and the fixed flag. It has no
  // callbacks that could record a press or a release.
  TGraphicButton* gap(Host* host, bool fixed) { return add(std::make_unique<TGraphicButton>(host, fixed)); }
  // The cast is unchecked. It holds as long as the list is filled through add(), which takes
  // nothing but buttons; a test that needs a foreign element builds a list of its own.
  TGraphicButton* at(std::size_t i) const { return static_cast<TGraphicButton*>(list.at(i)); }
  VOrdCollect list;

 private:
  std::vector<std::unique_ptr<TGraphicButton>> owned_;
};

// Turns the whole buffer into a string, line ends included, so that a stored form can be compared
// exactly or searched for a text.
std::string bytes(const VArchiver& a) { return std::string(a.buffer().begin(), a.buffer().end()); }

// The expected positions follow from a left margin of 3, a top margin of 2 and the sizes of the
// style. At style 0 a button is 25 wide and a row 29 high. In a width of 100 the buttons stand at
// 3, 28 and 53; a fourth would run from 78 to 103, so it starts the second row at y 2 + 29 = 31.
// The last permitted row never wraps and runs on past the edge, as the first case shows with its
// single row.
TEST(Toolbar, LayoutByStyleRowsAndWidth) {
  struct Case {
    const char* name;
    int style, maxRows, width;
    // The loop below reads one entry per button, so this vector also sets how many buttons a case
    // has, and positions must be of the same length.
    std::vector<bool> gaps;  // the buttons, true for a gap
    std::vector<QPoint> positions;
    int rows, height;
  } cases[] = {
      {"one row never wraps",
       0,
       1,
       100,
       {0, 0, 0, 0, 0, 0},
       {{3, 2}, {28, 2}, {53, 2}, {78, 2}, {103, 2}, {128, 2}},
       1,
       29},
      {"pictures wrap into a second row",
       0,
       2,
       100,
       {0, 0, 0, 0, 0, 0},
       {{3, 2}, {28, 2}, {53, 2}, {3, 31}, {28, 31}, {53, 31}},
       2,
       58},
      {"labels: the last row runs past the edge",
       1,
       2,
       120,
       {0, 0, 0, 0, 0, 0},
       {{3, 2}, {53, 2}, {3, 21}, {53, 21}, {103, 21}, {153, 21}},
       2,
       38},
      {"pictures with labels",
       2,
       2,
       200,
       {0, 0, 0, 0, 0, 0},
       {{3, 2}, {53, 2}, {103, 2}, {3, 41}, {53, 41}, {103, 41}},
       2,
       78},
      {"a gap is six pixels",
       0,
       1,
       300,
       {0, 1, 0, 1, 1, 0},
       {{3, 2}, {28, 2}, {34, 2}, {59, 2}, {65, 2}, {71, 2}},
       1,
       29},
      {"a narrow bar leaves no row empty", 0, 3, 20, {0, 0, 0, 0}, {{3, 2}, {3, 31}, {3, 60}, {28, 60}}, 3, 87},
  };
  // Two cases deserve a trace. Labels at width 120: a third button would end at 153, so it moves
  // to row two, which is the last and takes the remaining four up to x 153. Width 20: even the
  // first button ends at 28, beyond the edge, but a row takes at least one button. Rows one and
  // two hold one each, and the third and last row takes the remaining two at 3 and 28.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host host;
    ButtonList buttons;
    for (std::size_t i = 0; i < c.gaps.size(); ++i) {
      // A standard button gets its position as its number. Since the numbers here stay below 18,
      // each one exists.
      if (c.gaps[i]) buttons.gap(&host, true);
      else buttons.standard(&host, static_cast<int>(i), true);
    }
    TToolbar bar(0, 0, c.width, 29, &host, c.style, host.methods(), c.maxRows, true);
    // Forgets what building the toolbar may have recorded, so that the checks below count only
    // what setButtons() causes.
    host.resizes.clear();
    bar.setButtons(&buttons.list);
    for (std::size_t i = 0; i < c.positions.size(); ++i) {
      EXPECT_EQ(QPoint(buttons.at(i)->left(), buttons.at(i)->top()), c.positions[i]) << "button " << i;
      // The buttons were made without a style, so this holds only if the toolbar hands its own
      // style on to the buttons it is given.
      EXPECT_EQ(buttons.at(i)->style(), c.style);
    }
    EXPECT_EQ(bar.rows(), c.rows);
    EXPECT_EQ(bar.barHeight(), c.height);
    EXPECT_EQ(bar.height(), c.height);
    // The toolbar was made 29 high. A case that ends at another height must tell the host exactly
    // once, and one that ends at 29 must not tell it at all.
    if (c.height != 29) {
      ASSERT_EQ(host.resizes.size(), 1u) << "the parent re-arranges its children";
      EXPECT_EQ(host.resizes[0], QSize(400, 300));
    } else {
      EXPECT_TRUE(host.resizes.empty());
    }
  }
}

// With a scroll bar the height is fixed and the rows move instead. Eight buttons in a width of 80
// would go three to a row, as 3 + 3 * 25 = 78 fits, but the scroll bar narrows the client area to
// two a row. The layout therefore has to be made for the width left beside the bar, which gives
// four rows and not three.
TEST(Toolbar, AScrollBarScrollsRowsThatDoNotFit) {
  Host host;
  ButtonList buttons;
  for (int n = 0; n < 8; ++n) buttons.standard(&host, n, true);
  TToolbar bar(0, 0, 80, 58, &host, 0, host.methods(), 4, true, VMouseView::kVerticalScrollBar);
  host.resizes.clear();
  bar.setButtons(&buttons.list);
  EXPECT_TRUE(host.resizes.empty()) << "a scrolled toolbar keeps its height";
  EXPECT_EQ(bar.height(), 58);
  ASSERT_TRUE(bar.isScrollBarShown());
  // These two bounds pin the premise of the row count: wide enough for two buttons (53), too
  // narrow for three (78). They are assertions because the numbers below mean nothing if a
  // platform's scroll bar has another width.
  ASSERT_GE(bar.clientWidth(), 3 + 2 * 25);
  ASSERT_LT(bar.clientWidth(), 3 + 3 * 25) << "the bar takes room";
  EXPECT_EQ(bar.rows(), 4) << "two buttons a row beside the bar";
  // Four rows of 29 are 116 pixels, of which 58 show, so the last 58 can be scrolled to.
  EXPECT_EQ(bar.scrollMaximum(), 4 * 29 - 58);
  EXPECT_EQ(bar.buttonAtPoint(10, 10), buttons.at(0));
  // Scrolled by one row, the point at y 10 lies at 39 in the content, inside the second row, whose
  // buttons span 31 to 55. That row starts with button 2. Both lookups have to add the scroll
  // position, or they would still answer with the first row.
  bar.setScrollPosition(29);
  EXPECT_EQ(bar.buttonAtPoint(10, 10), buttons.at(2)) << "the second row under the top";
  EXPECT_EQ(bar.indexAtPoint(5, 10), 2);
  // A single row of 29 fits the height of 58. The position has to go back to 0 along with the bar,
  // since no bar would be left to scroll the row into view again.
  bar.setMaxRows(1);
  EXPECT_FALSE(bar.isScrollBarShown()) << "one row fits";
  EXPECT_EQ(bar.scrollPosition(), 0);
}

// A row is the button's height plus 4 pixels: 25 gives 29, 15 gives 19 and 35 gives 39. A gap
// takes the height of the style but keeps its width of 6.
TEST(Toolbar, SizesAndRowHeightsOfTheStyles) {
  Host host;
  TGraphicButton button(&host, 0, nullptr, nullptr, nullptr, nullptr, 0, true);
  TGraphicButton gap(&host, true);
  TToolbar bar(0, 0, 300, 29, &host, 0, host.methods(), 1, true);
  struct Case {
    int style, width, height, gapWidth, rowHeight;
  } cases[] = {{0, 25, 25, 6, 29}, {1, 50, 15, 6, 19}, {2, 50, 35, 6, 39}};
  for (const Case& c : cases) {
    // The style is set on all three objects separately, because neither button is in the toolbar's
    // list and so nothing passes the style on to them.
    button.setStyle(c.style);
    gap.setStyle(c.style);
    bar.setStyle(c.style);
    EXPECT_EQ(QSize(button.width(), button.height()), QSize(c.width, c.height)) << "style " << c.style;
    EXPECT_EQ(QSize(gap.width(), gap.height()), QSize(c.gapWidth, c.height)) << "style " << c.style;
    EXPECT_EQ(bar.rowHeight(), c.rowHeight) << "style " << c.style;
  }
  EXPECT_EQ(TToolbar().style(), 2) << "made without arguments";
}

// A drop goes before the button whose left half it hits, and after the one whose right half it
// hits. The index -1 stands for the end of the list, also where a drop misses the buttons of its
// row on the right or lies below the last row.
TEST(Toolbar, InsertionIndexOfADrop) {
  Host host;
  ButtonList buttons;
  for (int n = 0; n < 3; ++n) buttons.standard(&host, n, true);
  // Two rows at 60 pixels: 0 and 1 in the first, 2 in the second.
  TToolbar bar(0, 0, 60, 29, &host, 0, host.methods(), 2, true);
  bar.setButtons(&buttons.list);
  ASSERT_EQ(bar.rows(), 2);
  struct Case {
    const char* name;
    int x, y, expected;
  } cases[] = {
      {"left half of the first", 5, 10, 0},
      {"left of the first", 1, 10, 0},
      {"right half of the first", 20, 10, 1},
      {"left half of the second", 35, 10, 1},
      {"right half of a row's last, not the list's", 50, 10, 2},
      {"beyond a row's last", 58, 10, -1},
      {"a pixel below the row still counts", 20, 28, 1},
      {"right half of the list's last", 25, 40, -1},
      {"left half of the list's last", 10, 40, 2},
      {"below every row", 10, 70, -1},
  };
  // Button 0 spans x 3 to 27 and button 1 spans 28 to 52, so x 20 is past the middle of the first
  // and gives 1, while x 50 is past the middle of the second and gives 2. The answer for x 25, y
  // 40 would be 3, but button 2 is the last in the list, so it becomes -1. At y 28 the point is
  // under the buttons yet still inside the first row, which is 29 high.
  for (const Case& c : cases) EXPECT_EQ(bar.indexAtPoint(c.x, c.y), c.expected) << c.name;
}

// The target index counts in the list as it was before the move. Moving 0 to 3 puts the button
// before the one that had index 3; once it is taken out of its old place, it ends at index 2. A
// target equal to the count, 5 here, or -1 means the end, and a source outside the list changes
// nothing.
TEST(Toolbar, MovingButtons) {
  struct Case {
    const char* name;
    int from, to;
    std::vector<int> order;
  } cases[] = {
      {"first to before the fourth", 0, 3, {1, 2, 0, 3, 4}},
      {"fourth to the front", 3, 0, {3, 0, 1, 2, 4}},
      {"onto itself", 1, 1, {0, 1, 2, 3, 4}},
      {"to the end", 1, 5, {0, 2, 3, 4, 1}},
      {"-1 appends", 2, -1, {0, 1, 3, 4, 2}},
      {"from nowhere", 9, 0, {0, 1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    Host host;
    ButtonList buttons;
    for (int n = 0; n < 5; ++n) buttons.standard(&host, n, true);
    TToolbar bar(0, 0, 400, 29, &host, 0, host.methods(), 1, true);
    bar.setButtons(&buttons.list);
    bar.moveButton(c.from, c.to);
    std::vector<int> order;
    // Each button's number equals its index at the start, so the numbers read off in order show
    // the permutation directly.
    for (int i = 0; i < bar.buttonCount(); ++i) order.push_back(bar.buttonAt(i)->number());
    EXPECT_EQ(order, c.order) << c.name;
    EXPECT_EQ(bar.buttonAt(0)->left(), 3) << c.name << ": laid out again";
  }
}

// No list is set at first, so the toolbar has to make one itself. The later part hands it a list
// holding an object that is no button, which must neither break the lookups nor shift the layout.
TEST(Toolbar, KeepsTheListItIsGivenAndSkipsWhatIsNoButton) {
  Host host;
  TToolbar bar(0, 0, 400, 29, &host, 0, host.methods(), 1, true);
  auto a = std::make_unique<TGraphicButton>(&host, 1, nullptr, nullptr, nullptr, nullptr, 0, true);
  auto b = std::make_unique<TGraphicButton>(&host, 2, nullptr, nullptr, nullptr, nullptr, 0, true);
  bar.insertButton(a.get(), -1, false);
  // Inserting at 0 pushes the first button one place on, from 3 to 3 + 25 = 28. Its position is
  // checked only now, after an insertion made with true as the last argument.
  bar.insertButton(b.get(), 0, true);
  ASSERT_NE(bar.buttons(), nullptr) << "a list is made for the first button";
  EXPECT_EQ(bar.indexOfButton(b.get()), 0);
  EXPECT_EQ(a->left(), 28);
  // Removal hands the pointer back and does not delete the button: the test still owns it and uses
  // it again below.
  EXPECT_EQ(bar.removeButtonAt(0), b.get());
  EXPECT_EQ(a->left(), 3);
  // The button is already out of the list, so removing it again must leave the count at 1.
  bar.removeButton(b.get());
  EXPECT_EQ(bar.buttonCount(), 1);
  EXPECT_EQ(bar.indexOfButton(b.get()), -1);

  VOrdCollect odd;
  VString stray("not a button");
  odd.add(&stray);
  odd.add(a.get());
  bar.setButtons(&odd);
  // The stray element keeps its index but is answered with null, so a caller walking the indexes
  // has to expect null from a list of mixed objects.
  EXPECT_EQ(bar.buttonAt(0), nullptr);
  EXPECT_EQ(a->left(), 3) << "the stray element takes no room";
  // Detaches the list before it goes out of scope. It was declared after the toolbar and is
  // destroyed first, which would leave the toolbar with a pointer to a dead list.
  bar.setButtons(nullptr);
}

// Each standard button has three consecutive texts in the resources, starting at three times its
// number. For button 6 the status text is 19 and the command 20.
TEST(StandardButtons, PicturesAndTextsFromTheResources) {
  // In the order of the button numbers, as the loop uses the number as the index. A new standard
  // button needs its label here too, or the loop would read past the end.
  const char* labels[] = {"Close",   "Close All", "Copy",   "Cut",  "Exit",       "Next Updt",
                          "Open",    "Paste",     "Print",  "Send", "Send&Cls",   "Hold",
                          "Members", "Release",   "Search", "Help", "Insert Obj", "Send Mail"};
  for (int n = 0; n < TGraphicButton::kStandardCount; ++n) {
    TGraphicButton b(nullptr, n, nullptr, nullptr, nullptr, nullptr, 77, true);
    EXPECT_EQ(b.label().str(), labels[n]);
    EXPECT_EQ(b.statusText().str(), resString(static_cast<std::uint16_t>(3 * n + 1)));
    EXPECT_EQ(b.command().str(), resString(static_cast<std::uint16_t>(3 * n + 2)));
    ASSERT_NE(b.bitmap(), nullptr);
    int w = 0, h = 0;
    b.bitmap()->getSize(w, h);
    EXPECT_EQ(QSize(w, h), QSize(20, 20)) << "bbm" << n;
    // The buttons were made with 77, so this shows that the value passed in is not kept.
    EXPECT_EQ(b.helpContext(), 0);
  }
  // The numbers run from 0 to 17, so 18 is the first one outside. It is not refused: the result is
  // a button with number -1 and an empty label.
  TGraphicButton beyond(nullptr, 18, nullptr, nullptr, nullptr, nullptr, 0, true);
  EXPECT_EQ(beyond.number(), -1) << "no standard button 18";
  EXPECT_TRUE(beyond.label().isEmpty());
  EXPECT_EQ(std::string(resString(100)), "6   0   8  -1  5   11   13 -1  9   10   -1  14    16");
}

// The kind decides how the number is read. As a plain button 523 would be out of range and become
// -1; as a sticker it is kept and names the picture, while the texts stay empty.
TEST(StandardButtons, AStickerIsItsNumbersPictureAloneAlsoReadBack) {
  TGraphicButton sticker(nullptr, 523, nullptr, nullptr, nullptr, nullptr, 0, false, TGraphicButton::kSticker);
  EXPECT_TRUE(sticker.isSticker());
  EXPECT_EQ(sticker.number(), 523);
  EXPECT_TRUE(sticker.label().isEmpty() && sticker.command().isEmpty() && sticker.statusText().isEmpty());
  ASSERT_NE(sticker.bitmap(), nullptr);
  EXPECT_EQ(*sticker.bitmap()->image(), *TBitMap("bbm523").image());
  VArchiver archive;
  archive.putObject(&sticker);
  // The four numbers are the version 1, the flags 2, the number 523 and the kind 5. Neither the
  // picture nor a text follows, since the number is enough to load the picture again.
  EXPECT_EQ(bytes(archive), "BcTGraphicButton\r\no1\r\n2\r\n523\r\n5\r\n") << "four numbers only";
  // Writing leaves the archive at its end, so it has to go back to the start before the sticker
  // can be read.
  archive.rewind();
  std::unique_ptr<TGraphicButton> back = takeObjectOf<TGraphicButton>(archive);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->isSticker());
  ASSERT_NE(back->bitmap(), nullptr);
  EXPECT_EQ(*back->bitmap()->image(), *TBitMap("bbm523").image());
  TGraphicButton copy(sticker);
  EXPECT_TRUE(copy.isSticker());
  EXPECT_EQ(copy.number(), 523);
}

// A copy of a standard button has the texts of its number again, while a custom one has no number
// to load from and must carry its texts and picture over.
TEST(StandardButtons, CopiesLoadAgainOrKeepTheirOwnTexts) {
  Host host;
  TGraphicButton standard(&host, 7, nullptr, nullptr, std::bind_front(&Host::released, &host), nullptr, 0, true);
  standard.setStyle(2);
  TGraphicButton copy(standard);
  EXPECT_EQ(copy.number(), 7);
  EXPECT_EQ(copy.label().str(), "Paste");
  ASSERT_TRUE(copy.releaseMethod()) << "the release comes along";
  // The copy is passed as the argument, but the host was bound when the original was made. The
  // call arriving in the host's records shows that the binding was copied with it.
  copy.releaseMethod()(&copy);
  EXPECT_EQ(host.releases, std::vector<TGraphicButton*>{&copy}) << "to the same client";
  EXPECT_EQ(QSize(copy.width(), copy.height()), QSize(50, 35));

  // The texts go in as status text, label and command, in this order. The checks on the copy name
  // each one, so a swapped pair would show.
  TGraphicButton custom(&host, solid(20, 20, kRed), nullptr, nullptr, nullptr, nullptr, "Open lunch", "Lunch",
                        "OpenTopic \"Lunch\"", 0, 5, false);
  EXPECT_EQ(custom.number(), -1);
  EXPECT_EQ(custom.helpContext(), 0);
  TGraphicButton copied(custom);
  EXPECT_EQ(copied.label().str(), "Lunch");
  EXPECT_EQ(copied.command().str(), "OpenTopic \"Lunch\"");
  EXPECT_EQ(copied.statusText().str(), "Open lunch");
  // Compares the pointers: the copy has a picture of its own, so either button can be destroyed
  // without affecting the other.
  EXPECT_NE(copied.bitmap(), custom.bitmap());
}

// A shown host with two toolbars: the frame's with push buttons over a
// palette of draggable ones.
class MouseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Shown first, since the tests send real mouse events and read pixels back from the window.
    host.showExposed();
    // Open takes x 3 to 27 on the frame's toolbar and Close 28 to 52. The points in the tests rely
    // on this order.
    open = frameButtons.standard(&host, 6, true);
    close = frameButtons.standard(&host, 0, true);
    frameBar.setButtons(&frameButtons.list);
    // Not fixed, unlike the buttons above, which is what makes these two draggable instead of
    // pushable.
    paletteCopy = paletteButtons.standard(&host, 2, false);
    paletteButtons.standard(&host, 3, false);
    palette.setButtons(&paletteButtons.list);
    host.presses.clear();
  }
  // The cursor outlives the fixture, so a test that stops in the middle of a drag must not leave
  // its cursor to the next one.
  void TearDown() override { vShowNormalCursor(); }
  static void press(TToolbar& bar, QPoint at) { QTest::mousePress(bar.widget(), Qt::LeftButton, {}, at); }
  static void moveTo(TToolbar& bar, QPoint at) { QTest::mouseMove(bar.widget(), at); }
  static void release(TToolbar& bar, QPoint at) { QTest::mouseRelease(bar.widget(), Qt::LeftButton, {}, at); }
  static QColor pixel(TToolbar& bar, QPoint at) { return shot(bar).pixelColor(at); }

  // The order of the members matters, because they are destroyed from the last to the first: the
  // toolbars go before the button lists they show, and those before the host the buttons are bound
  // to.
  App app;
  Host host;
  ButtonList frameButtons, paletteButtons;
  TToolbar frameBar{0, 0, 400, 29, &host, 0, host.methods(), 1, true};
  // No methods are passed, so the palette does not report drops to the host, and the last argument
  // makes it flat. It lies 100 pixels below the frame's toolbar at the same left edge, so
  // converting a point between the two changes only y.
  TToolbar palette{0, 100, 400, 29, &host, 0, {}, 1, false};
  TGraphicButton *open = nullptr, *close = nullptr, *paletteCopy = nullptr;
};

// While the button is held, the toolbar keeps two facts apart: lastPressed() remembers which
// button the press began on, and current() is empty while the mouse is off it. The first lets the
// button go down again when the mouse comes back. A release outside clears it without running
// anything.
TEST_F(MouseTest, APushButtonPressesSlidesOffAndBackAndReleasesOutsideForNothing) {
  QPoint on(15, 14), beside(200, 14);
  press(frameBar, on);
  EXPECT_TRUE(open->hasFlag(TMoveableGraphic::kPressed));
  // The point (3, 2) is the outermost corner of the Open button, black when pressed and white when
  // raised, so one pixel tells whether the new state was painted.
  EXPECT_EQ(pixel(frameBar, {3, 2}), kBlack) << "pressed";
  ASSERT_EQ(host.presses.size(), 1u);
  EXPECT_EQ(app.status.shown.back(), "Open the directory of topics");
  moveTo(frameBar, beside);
  EXPECT_FALSE(open->hasFlag(TMoveableGraphic::kPressed));
  EXPECT_EQ(pixel(frameBar, {3, 2}), kWhite) << "raised";
  EXPECT_EQ(frameBar.lastPressed(), open);
  EXPECT_EQ(frameBar.current(), nullptr);
  moveTo(frameBar, on);
  EXPECT_TRUE(open->hasFlag(TMoveableGraphic::kPressed));
  EXPECT_EQ(pixel(frameBar, {3, 2}), kBlack) << "pressed again";
  // Slides off once more so that the release happens with the button raised.
  moveTo(frameBar, beside);
  release(frameBar, beside);
  EXPECT_TRUE(host.releases.empty());
  EXPECT_EQ(pixel(frameBar, {3, 2}), kWhite);
  EXPECT_EQ(frameBar.lastPressed(), nullptr);
}

// What counts is where the button is let go. The third case releases at another place with no move
// before it, so the release has to check its own position and cannot rely on the last move. In the
// fourth the mouse ends on Close, which must neither run nor go down, as the press began on Open.
TEST_F(MouseTest, AReleaseOnThePushButtonRunsItOnce) {
  struct Case {
    const char* name;
    std::vector<QPoint> moves;
    QPoint release;
    std::size_t runs;
  } cases[] = {
      {"still", {}, {15, 14}, 1},
      {"wobbling on it", {{16, 15}, {20, 10}}, {20, 10}, 1},
      {"let go beside it at once", {}, {200, 14}, 0},
      {"on the next button", {{40, 14}}, {40, 14}, 0},
  };
  for (const Case& c : cases) {
    // All cases share one host, so the releases of the case before have to be dropped first.
    host.releases.clear();
    press(frameBar, {15, 14});
    for (QPoint p : c.moves) moveTo(frameBar, p);
    release(frameBar, c.release);
    ASSERT_EQ(host.releases.size(), c.runs) << c.name;
    if (c.runs) {
      EXPECT_EQ(host.releases[0], open) << c.name;
    }
    EXPECT_EQ(frameBar.current(), nullptr) << c.name << ": a push button is not kept";
    EXPECT_FALSE(open->isSelected()) << c.name;
    EXPECT_FALSE(close->hasFlag(TMoveableGraphic::kPressed)) << c.name;
  }
}

// The source toolbar gets the mouse events during the whole drag, so it has to find the toolbar
// under the mouse and convert the point for it. A y of -88 on the palette is 12 on the frame's
// toolbar, and x stays the same.
TEST_F(MouseTest, ADraggedButtonGivesFeedbackOverAnotherToolbarAndDropsThere) {
  // The palette's drops go nowhere; the frame's toolbar hands them to the
  // host. Points are in the palette's coordinates: the frame's toolbar is
  // 100 pixels above it.
  QPoint start(15, 14), overFrame(70, -90), further(80, -88);
  press(palette, start);
  EXPECT_TRUE(paletteCopy->isSelected());
  EXPECT_FALSE(paletteCopy->hasFlag(TMoveableGraphic::kPressed)) << "only push buttons press";
  moveTo(palette, overFrame);
  EXPECT_TRUE(paletteCopy->isDragging());
  EXPECT_EQ(vShownCursor(), "DRAGCOPY_CURSOR");
  // The first move onto the other toolbar asks whether it accepts the button. Only the next move
  // there is reported as being over it, which is why one entry in overs is expected after two
  // moves.
  ASSERT_EQ(host.accepted.size(), 1u);
  EXPECT_EQ(host.accepted[0], paletteCopy);
  moveTo(palette, further);
  ASSERT_EQ(host.overs.size(), 1u);
  EXPECT_EQ(host.overs[0], QPoint(80, 12));
  EXPECT_EQ(paletteCopy->left(), 3) << "the button stays in place on its own toolbar";
  release(palette, further);
  ASSERT_EQ(host.drops.size(), 1u);
  EXPECT_EQ(host.drops[0].graphic, paletteCopy);
  EXPECT_EQ(host.drops[0].at, QPoint(80, 12));
  EXPECT_EQ(vShownCursor(), "");
  EXPECT_FALSE(paletteCopy->isDragging());
  EXPECT_TRUE(host.releases.empty()) << "a drag runs no command";
  EXPECT_EQ(palette.current(), paletteCopy) << "a draggable button stays current";
  EXPECT_EQ(palette.indexOfButton(paletteCopy), 0);
}

// A draggable button stays current after its click; a drag with the right
// button then must not take it along, since no left release would end it.
TEST_F(MouseTest, OnlyTheLeftButtonDrags) {
  // A complete click first, to make the button current. That is the state in which a later right
  // drag could pick it up.
  press(palette, {15, 14});
  release(palette, {15, 14});
  ASSERT_EQ(palette.current(), paletteCopy);
  QTest::mousePress(palette.widget(), Qt::RightButton, {}, {15, 14});
  QTest::mouseMove(palette.widget(), {70, -90});
  EXPECT_FALSE(paletteCopy->isDragging());
  EXPECT_EQ(vShownCursor(), "");
  QTest::mouseRelease(palette.widget(), Qt::RightButton, {}, {70, -90});
  EXPECT_FALSE(paletteCopy->isDragging());
  EXPECT_TRUE(host.accepted.empty());
  EXPECT_EQ(vShownCursor(), "");
  // The left button still drags it.
  press(palette, {15, 14});
  moveTo(palette, {70, -90});
  EXPECT_TRUE(paletteCopy->isDragging());
  // Ends the drag within the test, so that the button is not still being dragged when the toolbars
  // are destroyed.
  release(palette, {70, -90});
}

TEST_F(MouseTest, ARefusedDragShowsNoDropAndLeavingTellsTheParent) {
  // The host now refuses whatever is dragged over it. The drag itself goes on and the cursor shows
  // the refusal.
  host.acceptAnswer = 0;
  press(palette, {15, 14});
  moveTo(palette, {70, -90});
  EXPECT_EQ(vShownCursor(), "NODROP_CURSOR");
  // A y of 40 here is 140 in the host, which also lies below the palette, as that ends at 129. So
  // no toolbar is under the mouse when the leave is reported.
  moveTo(palette, {70, 40});  // below the frame's toolbar, over the bare host
  EXPECT_EQ(host.leaves, 1);
  EXPECT_EQ(vShownCursor(), "") << "over the buttons' own client the normal cursor shows";
  release(palette, {70, 40});
  EXPECT_TRUE(host.drops.empty());
  EXPECT_EQ(vShownCursor(), "");
}

// The custom button covers x 53 to 77 and y 2 to 26. Raised, it has an edge two pixels wide, white
// at the top and left and shadow at the right and bottom, and the 20 by 20 picture runs from (55,
// 4) to (74, 23). Pressed, the outer line is black and the picture moves down: (55, 4) and (56, 4)
// show the face and (57, 5) is red. Selected, the black line stays but the picture keeps its
// raised place.
TEST_F(MouseTest, BevelsOfRaisedPressedAndSelectedButtons) {
  auto red = std::make_unique<TGraphicButton>(&host, solid(20, 20, kRed), nullptr, nullptr, nullptr, nullptr, "", "",
                                              "", 0, 0, false);
  TGraphicButton* custom = frameButtons.add(std::move(red));
  frameBar.setButtons(&frameButtons.list);  // third: at x 53, y 2
  struct Probe {
    // In the toolbar's coordinates, not the button's.
    QPoint at;
    QColor colour;
  };
  struct Case {
    const char* name;
    std::uint16_t flags;
    std::vector<Probe> probes;
  } cases[] = {
      {"raised",
       TMoveableGraphic::kVisible,
       {{{53, 2}, kWhite},
        {{54, 3}, kWhite},
        {{76, 2}, kWhite},
        {{77, 2}, kShadow},
        {{77, 26}, kShadow},
        {{76, 25}, kShadow},
        {{53, 26}, kShadow},
        {{55, 24}, kFace},
        {{55, 4}, kRedPixel},
        {{74, 23}, kRedPixel},
        {{75, 23}, kFace},
        {{76, 24}, kShadow}}},
      {"pressed",
       TMoveableGraphic::kVisible | TMoveableGraphic::kPressed,
       {{{53, 2}, kBlack},
        {{77, 26}, kBlack},
        {{54, 3}, kShadow},
        {{76, 25}, kShadow},
        {{55, 4}, kFace},
        {{57, 5}, kRedPixel},
        {{76, 24}, kShadow},
        {{56, 4}, kFace}}},
      {"selected",
       TMoveableGraphic::kVisible | TMoveableGraphic::kSelected,
       {{{53, 2}, kBlack}, {{77, 26}, kBlack}, {{54, 3}, kFace}, {{76, 25}, kFace}, {{56, 4}, kRedPixel}}},
  };
  // The raised corners settle which side wins where two edges meet: (76, 2) is still white but
  // (77, 2) is shadow, and so is (53, 26).
  for (const Case& c : cases) {
    // Clears every flag, the visible one too, so nothing is left over from the case before. This
    // is why each case lists kVisible again.
    custom->setFlag(0xFFFF, false);
    custom->setFlag(c.flags, true);
    frameBar.repaintButton(custom);
    QImage image = shot(frameBar);
    for (const Probe& p : c.probes)
      EXPECT_EQ(image.pixelColor(p.at), p.colour) << c.name << " at " << p.at.x() << "," << p.at.y();
  }
  // The toolbar's own panel: a raised one-pixel edge of white and RGB 110.
  QImage image = shot(frameBar);
  EXPECT_EQ(image.pixelColor(200, 0), kWhite);
  EXPECT_EQ(image.pixelColor(200, 28), QColor(110, 110, 110));
  EXPECT_EQ(image.pixelColor(200, 14), kFace);
  EXPECT_EQ(shot(palette).pixelColor(200, 0), kFace) << "the palette is flat";
}

// The gap covers x 53 to 58. The empty press list also rules out that the click reached Print,
// which starts right after it.
TEST_F(MouseTest, AFixedGapIsNotDrawnAndNotPressed) {
  frameButtons.gap(&host, true);
  frameButtons.standard(&host, 8, true);
  frameBar.setButtons(&frameButtons.list);  // the gap at x 53, Print at 59
  EXPECT_EQ(pixel(frameBar, {55, 14}), kFace);
  press(frameBar, {55, 14});
  release(frameBar, {55, 14});
  EXPECT_TRUE(host.presses.empty());
  EXPECT_TRUE(host.releases.empty());
}

// The stored form of a button, written as a reader of an older version of
// the program or a damaged record would have it.
class StoredForm : public VObject {
 public:
  // Claims the class record of the real button, so the archive writes that class name and the
  // reader creates a TGraphicButton from these bytes.
  const VClass* isA() const override { return &TGraphicButton::classRecord(); }
  void putTo(VArchiver& archive) const override {
    // Switches the archive to text mode for the time of this call, as the stored form of a button
    // is text even where the archive around it is not.
    VTextMode text(archive);
    archive.putLong(version);
    archive.putLong(flags);
    archive.putLong(number);
    archive.putLong(kind);
    // A button with a standard number stores nothing beyond its four numbers, so such a record has
    // to stop here.
    if (!fields) return;
    VString labelText(label), commandText(command), statusText(status);
    archive.putObject(&labelText, true);
    archive.putObject(&commandText, true);
    archive.putObject(picture.get());
    // The status text comes last and only from version 1 on. A reader that expects it in version 0
    // would take the start of the next object for it.
    if (version > 0) archive.putObject(&statusText, true);
  }
  // Together the defaults are a valid custom button of version 1. A case changes only what it is
  // about.
  std::int32_t version = 1, flags = 2, number = -1, kind = 2;
  bool fields = true;
  std::string label = "Lunch", command = "OpenTopic", status = "Open lunch";
  std::unique_ptr<TBitMap> picture = solid(20, 20, kRed);
};

// Writes one button of each sort in a single list, so that a record read too far or not far enough
// would also spoil the ones after it.
TEST(ButtonArchive, ListsRoundTripWithOnlyCustomButtonsStoringTheirParts) {
  Host host;
  ButtonList buttons;
  buttons.standard(&host, 6, true);
  buttons.gap(&host, true);
  buttons.add(std::make_unique<TGraphicButton>(&host, solid(20, 20, kRed), nullptr, nullptr,
                                               std::bind_front(&Host::released, &host), nullptr, "Open the lunch topic",
                                               "Lunch", "OpenTopic \"Lunch\"", 0, 0, true));
  buttons.at(0)->setSelected(true);  // a moment of the mouse, not stored as such
  VArchiver archive;
  archive.putObject(&buttons.list);
  EXPECT_FALSE(archive.isText()) << "the archive's own mode comes back";
  std::string image = bytes(archive);
  // The status text of button 6 has to be missing from the bytes, while the custom button's must
  // be there, as no number could bring it back.
  EXPECT_EQ(image.find("Open the directory"), std::string::npos) << "a standard button stores no texts";
  EXPECT_NE(image.find("Open the lunch topic"), std::string::npos);
  archive.rewind();
  std::unique_ptr<VOrdCollect> back = takeObjectOf<VOrdCollect>(archive);
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->count(), 3u);
  // Takes over the objects that were read and deletes them at the end. The list itself is still
  // used to reach them by index.
  std::vector<std::unique_ptr<VObject>> owned(back->begin(), back->end());
  auto* standard = dynamic_cast<TGraphicButton*>(back->at(0));
  auto* gap = dynamic_cast<TGraphicButton*>(back->at(1));
  auto* custom = dynamic_cast<TGraphicButton*>(back->at(2));
  ASSERT_TRUE(standard && gap && custom);
  EXPECT_EQ(standard->number(), 6);
  EXPECT_EQ(standard->label().str(), "Open");
  EXPECT_EQ(standard->statusText().str(), "Open the directory of topics");
  EXPECT_TRUE(standard->isFixed());
  // It was selected when it was written, so the flag was dropped on the way.
  EXPECT_FALSE(standard->isSelected());
  ASSERT_NE(standard->bitmap(), nullptr);
  EXPECT_EQ(standard->bitmap()->image()->pixel(0, 0), TBitMap("bbm6").image()->pixel(0, 0));
  EXPECT_TRUE(gap->isGap());
  EXPECT_EQ(custom->number(), -1);
  EXPECT_EQ(custom->label().str(), "Lunch");
  EXPECT_EQ(custom->command().str(), "OpenTopic \"Lunch\"");
  EXPECT_EQ(custom->statusText().str(), "Open the lunch topic");
  ASSERT_NE(custom->bitmap(), nullptr);
  EXPECT_EQ(custom->bitmap()->image()->pixelColor(5, 5), QColor(255, 0, 0));
  EXPECT_FALSE(custom->releaseMethod()) << "the frame binds a loaded list again";
  EXPECT_EQ(custom->client(), nullptr);
}

// The same four numbers as for any button: version 1, flags 3 for a fixed one, number -1 and kind
// 4. No texts and no picture follow.
TEST(ButtonArchive, AGapWritesOnlyItsFourNumbers) {
  TGraphicButton gap(nullptr, true);
  VArchiver archive;
  archive.putObject(&gap);
  EXPECT_EQ(bytes(archive), "BcTGraphicButton\r\no1\r\n3\r\n-1\r\n4\r\n");
}

// The reader corrects what it does not know instead of failing. Of the flags 0x0907 only the
// lowest two bits survive, giving 3. Number 40 becomes -1 with empty texts, but the stored number
// still decides that no parts follow the four numbers. Kind 9 turns into a plain button, and
// version 5 is read like version 1, status text included.
TEST(ButtonArchive, ReadsOlderAndDamagedForms) {
  struct Case {
    const char* name;
    std::int32_t version, flags, number, kind;
    bool fields;
    int number_read;
    std::uint16_t flags_read;
    const char* label;
    const char* status;
  } cases[] = {
      {"version 0 keeps no status text", 0, 2, -1, 2, true, -1, 2, "Lunch", ""},
      {"version 1", 1, 3, -1, 2, true, -1, 3, "Lunch", "Open lunch"},
      {"a later version reads as this one", 5, 2, -1, 2, true, -1, 2, "Lunch", "Open lunch"},
      {"moments of the mouse are dropped", 1, 0x0907, 4, 2, false, 4, 3, "Exit", "Exit Konferra"},
      {"an unknown number", 1, 2, 40, 2, false, -1, 2, "", ""},
      {"an unknown kind is a button", 1, 2, 2, 9, false, 2, 2, "Copy", "Copy the current selection to the clipboard"},
  };
  for (const Case& c : cases) {
    StoredForm form;
    form.version = c.version, form.flags = c.flags, form.number = c.number, form.kind = c.kind;
    form.fields = c.fields;
    VOrdCollect list;
    list.add(&form);
    // A sentinel behind the damaged record. If the reader took one item too many or too few, this
    // button would not come out as number 11.
    TGraphicButton after(nullptr, 11, nullptr, nullptr, nullptr, nullptr, 0, true);
    list.add(&after);
    VArchiver archive;
    archive.putObject(&list);
    archive.rewind();
    std::unique_ptr<VOrdCollect> back = takeObjectOf<VOrdCollect>(archive);
    ASSERT_NE(back, nullptr) << c.name;
    std::vector<std::unique_ptr<VObject>> owned(back->begin(), back->end());
    ASSERT_EQ(back->count(), 2u) << c.name;
    auto* read = dynamic_cast<TGraphicButton*>(back->at(0));
    auto* next = dynamic_cast<TGraphicButton*>(back->at(1));
    ASSERT_TRUE(read && next) << c.name;
    EXPECT_EQ(read->number(), c.number_read) << c.name;
    EXPECT_EQ(read->flags(), c.flags_read) << c.name;
    EXPECT_EQ(read->kind(), TGraphicButton::kButton) << c.name;
    EXPECT_EQ(read->label().str(), c.label) << c.name;
    EXPECT_EQ(read->statusText().str(), c.status) << c.name;
    EXPECT_EQ(next->number(), 11) << c.name << ": the next button still reads";
  }
}

}  // namespace
