// The list box in its two modes. A line's text is read back whole, however
// long the name, its indentation and its marks make it.
#include "windows/controls/tmultilistbox.h"

// Puts single and extended selection behind one class. windowStyle maps the kSingleSelection flag
// to the library's mode, and selectedIndex and select test the same flag to choose the matching
// calls. addItem and insertItem attach a value to the new line, which itemData reads back by
// index.
V_REGISTER(TMultiListBox, "TMultiListBox", vCreate<TMultiListBox>, &VMultiListBox::classRecord());

TMultiListBox::TMultiListBox() = default;

TMultiListBox::TMultiListBox(const VFrame& frame, VWindow* parent, unsigned style) {
  create(frame, parent, style);
  if (style & kHorizontalScroll) setHorizontalExtent(kExtent);
}

TMultiListBox::~TMultiListBox() = default;

VMultiListBox::Record TMultiListBox::windowStyle(const Record& record) const {
  return Record{record.style, record.style & kSingleSelection ? kSingle : kExtended};
}

int TMultiListBox::addItem(std::int32_t value, const VString& text) {
  int index = addString(text);
  // The returned index is used because a sorted box may place the line anywhere; a negative one
  // means there is no line to carry the value.
  if (index >= 0) setItemData(index, value);
  return index;
}

int TMultiListBox::insertItem(std::int32_t value, const VString& text, int index) {
  int at = insertString(text, index);
  if (at >= 0) setItemData(at, value);
  return at;
}

std::int32_t TMultiListBox::itemData(int index) const {
  std::int32_t value = 0;
  return VMultiListBox::itemData(index, value) ? value : 0;
}

int TMultiListBox::selectedIndex() const { return isSingleSelection() ? curSel() : VMultiListBox::selectedIndex(); }

void TMultiListBox::select(int index) {
  if (isSingleSelection()) setCurSel(index);
  else setSel(index, true);
}
