// VRadioButton: a radio button of a numbered group within its parent
// window: choosing one clears the others of the same group only, so one
// dialog can hold several groups side by side.
#pragma once

#include "platform/views/kernel/vcallback.h"
#include "platform/views/kernel/vwindow.h"

class VRadioButton : public VWindow {
  V_CLASS(VRadioButton);

  VRadioButton();
  VRadioButton(const VFrame& frame, VWindow* parent, const VString& text, int group, bool checked = false);
  ~VRadioButton() override;

  bool isChecked() const;
  // Chooses the button (the others of its group are cleared) or clears it.
  void setChecked(bool on);
  int group() const { return group_; }
  // Run after each click by the user.
  void setAction(VCallback action) { action_ = std::move(action); }

 private:
  VCallback action_;
  int group_ = 0;
};
