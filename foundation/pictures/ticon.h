// TIcon: one of the five stock icons, by the program's code.
#pragma once

#include "platform/views/pictures/vicon.h"

class TIcon : public VIcon {
  V_CLASS(TIcon);

  TIcon() = default;
  // 1 application, 2 asterisk, 3 question, 4 exclamation, 5 hand; any other
  // code leaves the icon empty.
  explicit TIcon(int code);
  ~TIcon() override;
};
