// TEditPassword: the one-line edit for passwords. Every typed character
// shows as the mask while the control's text stays the real one, which is
// never shown, logged or traced.
#pragma once

#include "platform/views/kernel/veditline.h"

class TEditPassword : public VEditLine {
  V_CLASS(TEditPassword);

  TEditPassword();
  TEditPassword(const VFrame& frame, VWindow* parent, unsigned style);
  ~TEditPassword() override;

 protected:
  unsigned windowStyle(unsigned style) const override { return style | kPassword; }
};
