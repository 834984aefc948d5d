// VRadioButton: one choice of a group; the buttons made on one parent
// window exclude each other.
#pragma once

#include "platform/views/kernel/vcallback.h"
#include "platform/views/kernel/vwindow.h"

class VRadioButton : public VWindow {
  V_CLASS(VRadioButton);

  VRadioButton();
  VRadioButton(const VFrame& frame, VWindow* parent, const VString& text, bool checked = false);
  ~VRadioButton() override;

  bool isChecked() const;
  void setChecked(bool on);
  // Run after the user chose this button.
  void setAction(VCallback action) { action_ = std::move(action); }

 private:
  VCallback action_;
};
