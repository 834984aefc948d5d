// VSpinButton: a stand-alone vertical scroll bar used as a pair of spin
// arrows: each click on an arrow or beside the thumb reports one step, +1
// towards the top, -1 towards the bottom, and the thumb stays put.
#pragma once

#include <functional>

#include "platform/views/kernel/vwindow.h"

class VSpinButton : public VWindow {
  V_CLASS(VSpinButton);

  VSpinButton();
  VSpinButton(const VFrame& frame, VWindow* parent);
  ~VSpinButton() override;

  void setStepAction(std::function<void(int direction)> action) { action_ = std::move(action); }
  // Steps as a click on an arrow does.
  void step(int direction);

 private:
  std::function<void(int)> action_;
};
