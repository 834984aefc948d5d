// TMultiListBox: the list box of every dialog that lists users, groups,
// members or topics. One class for single selection and for extended
// multiple selection (Shift and Ctrl), chosen once by the style word; each
// line carries a 32-bit value its owner finds the listed object by.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/views/kernel/vlistbox.h"

class TMultiListBox : public VMultiListBox {
  V_CLASS(TMultiListBox);

  // The library's list flags and the box's own single-selection flag.
  enum Style : unsigned { kBorder = 1, kHorizontalScroll = 2, kSorted = 8, kSingleSelection = 0x400 };
  // How far lines wider than the box scroll, with a horizontal scroll bar.
  enum : int { kExtent = 600 };

  TMultiListBox();
  TMultiListBox(const VFrame& frame, VWindow* parent, unsigned style);
  ~TMultiListBox() override;

  // In its sorted place when the box sorts; the line's index.
  int addItem(std::int32_t value, const VString& text);
  // At the index, -1 at the end (also in a sorted box); the line's index.
  int insertItem(std::int32_t value, const VString& text, int index);
  // The line's value; 0 for an index out of range.
  std::int32_t itemData(int index) const;

  bool isSingleSelection() const { return (record().style & kSingleSelection) != 0; }

  // The selected line (the lowest one of many), -1 for none; the
  // library's selectedText reads that line, whole.
  int selectedIndex() const override;
  // Single selection: makes the line the selection (-1 clears it); many:
  // adds it (-1: every line).
  void select(int index) override;

 protected:
  Record windowStyle(const Record& record) const override;
};
