// The dialogs about users as the windows folder makes them.
#pragma once

#include "frame/neighbours/tframeusers.h"

// Keeps no state between calls: what a dialog works on comes in by reference, as record, format or
// topic, and the bool tells only whether the answer was nonzero, while userList() gives none.
class ProgramUsers : public TFrameUsers {
 public:
  bool preferences(CTopView& frame, const VString& userName, CUserData& record) override;
  bool chooseFont(CTopView& frame, TEditTextFormat& format) override;
  bool userInfo(CTopView& frame, const VString& userName, CUserData& record, bool readOnly) override;
  void userList(CTopView& frame) override;
  bool changeModerator(CTopView& frame, const VString& prompt, const std::vector<Conference*>& topics) override;
  bool topicMembers(CTopView& frame, Conference& topic, bool mayModerate, VWindow* owner) override;
  bool renameTopic(CTopView& frame, Conference& topic, VWindow* owner) override;
};
