// What the frame needs of the topic information dialog and the activity
// log viewer.
#pragma once

class CTopView;
class ConfManager;
class Conference;
class VWindow;

class TFrameTopicInfo {
 public:
  virtual ~TFrameTopicInfo();
  // The topic's information dialog over the owner; `editable` is the
  // moderator right, `newTopic` makes the chosen look the topic's own on
  // OK. Whether the user chose OK.
  virtual bool topicInfo(CTopView& frame, Conference& topic, VWindow* owner, bool editable, bool newTopic) = 0;
  // The activity log viewer over the manager's change log, until closed.
  virtual void activityLog(CTopView& frame, ConfManager& manager) = 0;
};
