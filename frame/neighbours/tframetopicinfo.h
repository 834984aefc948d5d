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
  // The topic window's Information command: the dialog with the right to
  // change the topic worked out from the topic and the user, its member
  // list behind the Members button, and the topic views brought up to
  // date after OK. Whether the user chose OK.
  virtual bool showTopicInfo(CTopView& frame, Conference& topic, VWindow* owner) = 0;
  // The activity log viewer over the manager's change log, until closed.
  virtual void activityLog(CTopView& frame, ConfManager& manager) = 0;
};
