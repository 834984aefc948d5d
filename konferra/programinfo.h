// The information dialogs and the activity log viewer as the windows
// folder makes them.
#pragma once

#include "frame/neighbours/tframetopicinfo.h"

class ProgramTopicInfo : public TFrameTopicInfo {
 public:
  bool topicInfo(CTopView& frame, Conference& topic, VWindow* owner, bool editable, bool newTopic) override;
  bool showTopicInfo(CTopView& frame, Conference& topic, VWindow* owner) override;
  void activityLog(CTopView& frame, ConfManager& manager) override;
};
