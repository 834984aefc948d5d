// The dialogs about users as the windows folder makes them.
#pragma once

#include "frame/neighbours/tframeusers.h"

class ProgramUsers : public TFrameUsers {
 public:
  bool preferences(CTopView& frame, const VString& userName, CUserData& record) override;
  bool chooseFont(CTopView& frame, TEditTextFormat& format) override;
  bool userInfo(CTopView& frame, const VString& userName, CUserData& record, bool readOnly) override;
};
