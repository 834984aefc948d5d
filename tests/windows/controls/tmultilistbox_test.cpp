// Verifies the dialogs' list box in its single and extended modes — item
// values, the selection as the library reads it, sorted and placed lines,
// lines read back whole however long — and the password edit, whose text
// is the typed one while only masks show.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <functional>
#include <string>
#include <vector>

#include "tests/windows/windowshots.h"
#include "windows/controls/teditpassword.h"
#include "windows/controls/tmultilistbox.h"

namespace {

using namespace windows_test;

// 1034 is 10 with 0x400 added, the bit that makes a box single; the other two lack it and take
// many selections.
constexpr unsigned kSortedMulti = 10, kSortedSingle = 1034, kPlainMulti = 3;

// A dialog to hold a box of the style, filled with three lines.
struct Boxed {
  // The values follow the order of adding, so a sorted box must read 20, 30, 10 for alice, Bob,
  // Carol: each value moves with its line. The small "alice" shows that the sort ignores case,
  // since by character codes it would come last.
  explicit Boxed(unsigned style) : dialog(nullptr, "Lists", 10, 10, 300, 200), box({10, 10, 200, 150}, &dialog, style) {
    box.addItem(10, "Carol");
    box.addItem(20, "alice");
    box.addItem(30, "Bob");
  }
  QListWidget* list() { return static_cast<QListWidget*>(box.widget()); }
  // Must stay declared before `box`, which is built on it and has to be destroyed first.
  VDialog dialog;
  TMultiListBox box;
};

std::vector<std::string> lines(const TMultiListBox& box) {
  std::vector<std::string> out;
  for (int i = 0; i < box.count(); ++i) out.push_back(box.text(i).str());
  return out;
}

std::vector<std::int32_t> values(const TMultiListBox& box) {
  std::vector<std::int32_t> out;
  for (int i = 0; i < box.count(); ++i) out.push_back(box.itemData(i));
  return out;
}

// 324 characters in all: 6 spaces, 300 letters and 18 for the marks. The leading spaces sort it
// before "alice", hence its index 0 below. It lives outside the test because the table keeps a
// bare pointer to its text.
const std::string kLongLine = "      " + std::string(300, 'x') + " (held, moderated)";

// The user's selecting and double clicks run the box's actions; the
// program's own selecting runs none.
TEST(MultiListBox, TheUsersSelectingRunsTheActions) {
  for (unsigned style : {kSortedSingle, kSortedMulti}) {
    Boxed b(style);
    int selections = 0, doubles = 0;
    b.box.setSelectionAction(VCallback(std::function<void()>([&] { ++selections; })));
    b.box.setDoubleClickAction(VCallback(std::function<void()>([&] { ++doubles; })));
    showExposed(b.dialog.widget());
    // The second call clears a single box but selects every line of a many box; neither may reach
    // the action.
    b.box.select(1);
    b.box.select(-1);
    EXPECT_EQ(selections, 0) << style;
    // The rectangle is in the viewport's coordinates, so the clicks go to the viewport and not to
    // the list itself.
    QPoint at = b.list()->visualItemRect(b.list()->item(2)).center();
    QTest::mouseClick(b.list()->viewport(), Qt::LeftButton, {}, at);
    // Only a lower bound: how many times one click reports a changed selection is left open, while
    // the double click below must count exactly once.
    EXPECT_GE(selections, 1) << style;
    EXPECT_EQ(doubles, 0) << style;
    QTest::mouseDClick(b.list()->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(doubles, 1) << style;
  }
}

TEST(MultiListBox, LinesValuesAndTheSelectionInBothModes) {
  struct Case {
    const char* name;
    unsigned style;
    // Runs on the three lines already added; the fields after it say how the box must stand then,
    // with indexes counted in the shown order.
    std::function<void(TMultiListBox&)> act;
    std::vector<std::string> lines;
    std::vector<std::int32_t> values;
    std::vector<int> selected;
    int selectedIndex;
    const char* selectedText;  // null: none
  };
  auto none = [](TMultiListBox&) {};
  const Case cases[] = {
      {"sorted single, nothing selected",
       kSortedSingle,
       none,
       {"alice", "Bob", "Carol"},
       {20, 30, 10},
       {},
       -1,
       nullptr},
      {"sorted many, nothing selected", kSortedMulti, none, {"alice", "Bob", "Carol"}, {20, 30, 10}, {}, -1, nullptr},
      {"unsorted keeps the order of adding",
       kPlainMulti,
       none,
       {"Carol", "alice", "Bob"},
       {10, 20, 30},
       {},
       -1,
       nullptr},
      {"single: a selection replaces the last",
       kSortedSingle,
       [](TMultiListBox& b) {
         // Leaves 1 alone, where the same two calls on a many box leave both lines selected.
         b.select(2);
         b.select(1);
       },
       {"alice", "Bob", "Carol"},
       {20, 30, 10},
       {1},
       1,
       "Bob"},
      {"many: selections add up, the lowest counts",
       kSortedMulti,
       [](TMultiListBox& b) {
         // The higher line is chosen first, yet the index must be 1, so the first one chosen does
         // not count. The long line's row below chooses 0 and then 3 and expects 0, so the last
         // one does not count either.
         b.select(2);
         b.select(1);
       },
       {"alice", "Bob", "Carol"},
       {20, 30, 10},
       {1, 2},
       1,
       "Bob"},
      {"many: -1 selects every line",
       kSortedMulti,
       [](TMultiListBox& b) { b.select(-1); },
       {"alice", "Bob", "Carol"},
       {20, 30, 10},
       {0, 1, 2},
       0,
       "alice"},
      {"single: -1 clears the selection",
       kSortedSingle,
       [](TMultiListBox& b) {
         // Gives the next call something to clear.
         b.select(2);
         b.select(-1);
       },
       {"alice", "Bob", "Carol"},
       {20, 30, 10},
       {},
       -1,
       nullptr},
      {"a sorted box adds in its place but inserts at the end at -1",
       kSortedMulti,
       [](TMultiListBox& b) {
         // "brenda" belongs between Bob and Carol, at 2. That makes four lines, so the insert at
         // -1 lands at 4, although "Aaron" would sort first.
         EXPECT_EQ(b.addItem(50, "brenda"), 2);
         EXPECT_EQ(b.insertItem(40, "Aaron", -1), 4);
       },
       {"alice", "Bob", "brenda", "Carol", "Aaron"},
       {20, 30, 50, 10, 40},
       {},
       -1,
       nullptr},
      {"an insert at an index stands there",
       kPlainMulti,
       [](TMultiListBox& b) {
         EXPECT_EQ(b.insertItem(40, "Aaron", 1), 1);
         // The box has four lines by now; 9 is refused and adds nothing, so "Zed" is missing from
         // the lines expected.
         EXPECT_EQ(b.insertItem(41, "Zed", 9), -1) << "past the end";
       },
       {"Carol", "Aaron", "alice", "Bob"},
       {10, 40, 20, 30},
       {},
       -1,
       nullptr},
      {"a long indented line with its marks reads back whole",
       kSortedSingle,
       [](TMultiListBox& b) { b.select(b.addItem(60, VString(kLongLine))); },
       {kLongLine, "alice", "Bob", "Carol"},
       {60, 20, 30, 10},
       {0},
       0,
       kLongLine.c_str()},
      {"many: the long line is whole too, also as the n-th selected",
       kSortedMulti,
       [](TMultiListBox& b) {
         b.select(b.addItem(60, VString(kLongLine)));
         // Carol has moved from 2 to 3, as the long line went in at the top.
         b.select(3);
         EXPECT_EQ(b.selectedTextAt(1)->str(), "Carol");
       },
       {kLongLine, "alice", "Bob", "Carol"},
       {60, 20, 30, 10},
       {0, 3},
       0,
       kLongLine.c_str()},
      {"an empty selected line gives no text",
       kSortedSingle,
       [](TMultiListBox& b) { b.select(b.addItem(70, "")); },
       {"", "alice", "Bob", "Carol"},
       {70, 20, 30, 10},
       {0},
       0,
       nullptr},
  };
  for (const Case& c : cases) {
    Boxed boxed(c.style);
    c.act(boxed.box);
    EXPECT_EQ(lines(boxed.box), c.lines) << c.name;
    EXPECT_EQ(values(boxed.box), c.values) << c.name;
    EXPECT_EQ(boxed.box.selectedIndexes(), c.selected) << c.name;
    EXPECT_EQ(boxed.box.selCount(), static_cast<int>(c.selected.size())) << c.name;
    EXPECT_EQ(boxed.box.selectedIndex(), c.selectedIndex) << c.name;
    // Null has two meanings: nothing is selected, or the selected line is empty. In the last row
    // selectedIndex is 0 and the text still null, so the index is what tells whether there is a
    // selection.
    std::unique_ptr<VString> text = boxed.box.selectedText();
    if (c.selectedText) {
      ASSERT_NE(text, nullptr) << c.name;
      EXPECT_EQ(text->str(), c.selectedText) << c.name;
    } else {
      EXPECT_EQ(text, nullptr) << c.name;
    }
  }
}

// The three lines have the indexes 0 to 2, so 3 is the first past the end. The 10 read at 2 shows
// that the zeros do not come from a box that lost its values.
TEST(MultiListBox, ValuesOutOfRangeAreZeroInBothModes) {
  for (unsigned style : {kSortedSingle, kSortedMulti}) {
    Boxed boxed(style);
    for (int index : {-1, 3, 4, 1000}) EXPECT_EQ(boxed.box.itemData(index), 0) << style << " at " << index;
    EXPECT_EQ(boxed.box.itemData(2), 10) << style;
  }
}

TEST(MultiListBox, TheModeComesFromTheSingleFlagOnly) {
  struct Case {
    unsigned style;
    QAbstractItemView::SelectionMode mode;
    bool frame, horizontal;
  };
  for (Case c : {Case{kSortedSingle, QAbstractItemView::SingleSelection, false, true},
                 Case{kSortedMulti, QAbstractItemView::ExtendedSelection, false, true},
                 Case{kPlainMulti, QAbstractItemView::ExtendedSelection, true, true},
                 Case{0x400, QAbstractItemView::SingleSelection, false, false}}) {
    Boxed boxed(c.style);
    EXPECT_EQ(boxed.list()->selectionMode(), c.mode) << c.style;
    EXPECT_EQ(boxed.list()->frameShape() != QFrame::NoFrame, c.frame) << c.style;
    EXPECT_EQ(boxed.box.horizontalExtent(), c.horizontal ? TMultiListBox::kExtent : 0) << c.style;
    // A single box with nothing selected answers -1; a box without the 0x400 bit answers kError,
    // as curSel does not serve many selections.
    EXPECT_EQ(boxed.box.curSel(), c.style & 0x400 ? -1 : VMultiListBox::kError) << c.style;
  }
  Boxed wide(kSortedMulti);
  showExposed(wide.dialog.widget());
  // The short lines would fit, so the room to scroll comes from the extent. The bar's range is set
  // when the box is laid out, hence the showing first.
  EXPECT_GT(wide.list()->horizontalScrollBar()->maximum(), 0) << "600 pixels scroll in a 200-pixel box";
}

TEST(MultiListBox, ShiftAndCtrlExtendTheSelectionOfAManyBoxAndReplaceInASingleOne) {
  for (unsigned style : {kSortedMulti, kSortedSingle}) {
    Boxed boxed(style);
    // Makes eight lines: alice, Bob and Carol at 0 to 2, then name0 to name4 at 3 to 7, so the row
    // 6 clicked below is name3.
    for (int i = 0; i < 5; ++i) boxed.box.addItem(100 + i, VString("name" + std::to_string(i)));
    showExposed(boxed.dialog.widget());
    QListWidget* list = boxed.list();
    auto click = [&](int row, Qt::KeyboardModifiers keys) {
      QRect r = list->visualItemRect(list->item(row));
      QTest::mouseClick(list->viewport(), Qt::LeftButton, keys, r.center());
    };
    click(1, Qt::NoModifier);
    click(3, Qt::ShiftModifier);
    click(6, Qt::ControlModifier);
    // In a many box Shift takes 1 to 3 and Ctrl adds 6; in a single box the last click alone
    // remains.
    std::vector<int> expected = style == kSortedMulti ? std::vector<int>{1, 2, 3, 6} : std::vector<int>{6};
    EXPECT_EQ(boxed.box.selectedIndexes(), expected) << style;
    EXPECT_EQ(boxed.box.caretIndex(), 6) << style;
    // Qt's plain way of setting the current row can select it as well, so the selection is
    // compared again after the move.
    boxed.box.setCaretIndex(0);
    EXPECT_EQ(boxed.box.caretIndex(), 0) << style;
    EXPECT_EQ(boxed.box.selectedIndexes(), expected) << "the caret moves without selecting";
  }
}

TEST(MultiListBox, TopLineScrollsIntoPlace) {
  Boxed boxed(kPlainMulti);
  for (int i = 0; i < 40; ++i) boxed.box.addItem(i, VString("line " + std::to_string(i)));
  showExposed(boxed.dialog.widget());
  EXPECT_EQ(boxed.box.topIndex(), 0);
  // With 43 lines there are enough below 12 for it to stand at the top; 500 is past the last
  // index, 42, and is refused.
  EXPECT_TRUE(boxed.box.setTopIndex(12));
  EXPECT_EQ(boxed.box.topIndex(), 12);
  EXPECT_FALSE(boxed.box.setTopIndex(500));
}

TEST(EditPassword, TheTextIsTheTypedOneWhileOnlyMasksShow) {
  VDialog dialog(nullptr, "Password", 10, 10, 200, 60);
  // The style asked for has no kPassword, so the bit found below must come from the class itself.
  TEditPassword edit({10, 10, 150, 22}, &dialog, VEditLine::kBorder);
  showExposed(dialog.widget());
  auto* line = static_cast<QLineEdit*>(edit.widget());
  line->setFocus();
  QTest::keyClicks(line, "s3cret pw");
  EXPECT_EQ(edit.text().str(), "s3cret pw");
  EXPECT_TRUE(edit.style() & VEditLine::kPassword) << "the creation record adds the password style";
  EXPECT_EQ(line->echoMode(), QLineEdit::Password);
  QString shown = line->displayText();
  // Nine counts the space too. It must hold before the first character is read; if that one then
  // occurs nine times, all the masks are alike.
  ASSERT_EQ(shown.size(), 9);
  EXPECT_EQ(shown.count(shown.at(0)), 9) << "one mask character for every one typed";
  EXPECT_NE(shown.at(0), QChar('s'));
  EXPECT_TRUE(edit.isModified());
}

}  // namespace
