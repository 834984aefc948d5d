// VCheckBox: a check box in any window, with an action run when the user
// switches it.
#pragma once

#include "platform/views/kernel/vcallback.h"
#include "platform/views/kernel/vwindow.h"

class VCheckBox : public VWindow {
  V_CLASS(VCheckBox);

  VCheckBox();
  VCheckBox(const VFrame& frame, VWindow* parent, const VString& text, bool checked = false);
  ~VCheckBox() override;

  bool isChecked() const;
  void setChecked(bool on);
  // Run after each switch by the user.
  void setAction(VCallback action) { action_ = std::move(action); }

 private:
  VCallback action_;
};
