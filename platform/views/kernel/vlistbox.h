// VMultiListBox: the list box of the class library. Each line holds its
// text and one 32-bit item value. Its creation record decides once, when
// it is made, whether one line or many can be selected; a derived box can
// change the record and the three selection operations that the library's
// own code reaches through virtuals.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/views/kernel/vcallback.h"
#include "platform/views/kernel/vwindow.h"

class VMultiListBox : public VWindow {
  V_CLASS(VMultiListBox);

  enum Style : unsigned { kBorder = 1, kHorizontalScroll = 2, kSorted = 8 };
  // kMultiple: a click toggles a line; kExtended: Shift and Ctrl extend.
  enum Selection { kSingle, kMultiple, kExtended };
  struct Record {
    unsigned style = 0;
    Selection selection = kMultiple;
  };
  enum : int { kError = -1 };

  VMultiListBox();
  VMultiListBox(const VFrame& frame, VWindow* parent, unsigned style);
  ~VMultiListBox() override;

  // In its sorted place when the box sorts (letter case ignored), else at
  // the end; the line's index.
  int addString(const VString& text);
  // Before the line at the index, -1 at the end (never sorted); the line's
  // index, kError past the end.
  int insertString(const VString& text, int index);
  bool removeString(int index);
  void clear();
  int count() const;
  // The whole line; empty for an index out of range.
  VString text(int index) const;
  bool setItemData(int index, std::int32_t value);
  // False for an index out of range.
  bool itemData(int index, std::int32_t& value) const;

  // Single selection: the selected line, -1 for none; kError in a box of
  // many selections.
  int curSel() const;
  bool setCurSel(int index);
  // Many selections: adds or takes the line (-1: every line); false in a
  // single-selection box.
  bool setSel(int index, bool on);
  bool isSelected(int index) const;
  // Both modes: the selected lines, in order.
  int selCount() const;
  std::vector<int> selectedIndexes() const;
  // The index and text of the n-th selected line; -1 and null past them.
  int selectedIndexAt(int n) const;
  std::unique_ptr<VString> selectedTextAt(int n) const;

  // The line with the focus rectangle, and moving it into view.
  int caretIndex() const;
  bool setCaretIndex(int index);
  int topIndex() const;
  bool setTopIndex(int index);
  // How wide lines may be scrolled (with a horizontal scroll bar).
  void setHorizontalExtent(int pixels);
  int horizontalExtent() const { return extent_; }

  const Record& record() const { return record_; }

  // Run after the user changed the selection, and on a double click of a
  // line (after the click's own selection).
  void setSelectionAction(VCallback action) { selectionChanged_ = std::move(action); }
  void setDoubleClickAction(VCallback action) { doubleClicked_ = std::move(action); }

  // The selection as the library's code reads it: the lowest selected
  // line, its text (null when none or empty), and selecting a line.
  virtual int selectedIndex() const;
  virtual std::unique_ptr<VString> selectedText() const;
  virtual void select(int index);

 protected:
  // The creation record made from the style word.
  virtual Record windowStyle(const Record& record) const { return record; }
  void create(const VFrame& frame, VWindow* parent, unsigned style);

 private:
  class Delegate;
  Record record_;
  VCallback selectionChanged_;
  VCallback doubleClicked_;
  int extent_ = 0;
  Delegate* delegate_ = nullptr;
};
