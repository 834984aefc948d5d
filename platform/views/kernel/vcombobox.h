// VComboBox: the drop-down combo box: a list of texts below a one-line
// edit, or a drop-down list that only offers its lines. The edit can hold a
// byte limit; a longer text typed is not taken, and a longer one pasted is
// refused with the owner's action, so that it can say why.
#pragma once

#include <cstddef>
#include <functional>

#include "platform/views/kernel/vcallback.h"
#include "platform/views/kernel/vwindow.h"

class VComboBox : public VWindow {
  V_CLASS(VComboBox);

  VComboBox();
  // Editable, or a drop-down list that only offers its lines.
  VComboBox(const VFrame& frame, VWindow* parent, bool editable = true);
  ~VComboBox() override;

  // Before the entry at the index (-1: at the end); the entry's index.
  int insertString(const VString& text, int index);
  int count() const;
  VString text(int index) const;
  void clear();
  // The list entry chosen last, -1 when none is or the edit was changed
  // by typing since; a drop-down list's shown line.
  int selectedIndex() const;
  // Chooses the entry; its text goes into the edit.
  void select(int index);

  VString editText() const;
  void setEditText(const VString& text);
  // Selects `length` bytes of the edit from `start` (bytes).
  void setEditSelection(std::size_t start, std::size_t length);
  // At most `bytes` bytes in the edit (0: no limit); `refused` runs when a
  // text of more than one character at once would pass it.
  void setTextLimit(std::size_t bytes, std::function<void()> refused);
  std::size_t textLimit() const { return limit_; }
  // Run after every change of the edit's text by the user.
  void setChangeAction(VCallback action) { changed_ = std::move(action); }
  // The closed box's own height, the width kept: a frame that counts the
  // drop-down list too is taller.
  void fitHeight();
  // Run after the user picked a line of the list.
  void setPickAction(VCallback action) { picked_ = std::move(action); }

 private:
  class Limit;
  VCallback changed_, picked_;
  std::size_t limit_ = 0;
  int selected_ = -1;
};
