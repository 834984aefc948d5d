// VComboBox: the drop-down list, lines the user picks one of without
// typing.
#pragma once

#include "platform/views/kernel/vcallback.h"
#include "platform/views/kernel/vwindow.h"

class VComboBox : public VWindow {
  V_CLASS(VComboBox);

  VComboBox();
  VComboBox(const VFrame& frame, VWindow* parent);
  ~VComboBox() override;

  // At the end; the line's index.
  int addString(const VString& text);
  void clear();
  int count() const;
  VString text(int index) const;
  // The chosen line, -1 for none.
  int curSel() const;
  bool setCurSel(int index);
  // Run after the user picked a line.
  void setAction(VCallback action) { action_ = std::move(action); }

 private:
  VCallback action_;
};
