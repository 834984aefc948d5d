// The windows folder's information dialogs behind the frame's interface.
#include "konferra/programinfo.h"

#include "frame/window/ctopview.h"
#include "windows/activitylog/clogdlg.h"
#include "windows/topicinfo/cinfodlg.h"
#include "windows/users/topicmembers.h"

bool ProgramTopicInfo::topicInfo(CTopView& frame, Conference& topic, VWindow* owner, bool editable, bool newTopic) {
  int ok = 0;
  // The dialog's Members button runs the topic's member list.
  auto members = [&frame, &topic, owner, editable]() -> Conference* {
    editTopicMembers(frame, topic, editable, owner);
    return &topic;
  };
  CInfoDlg dialog(frame, &topic, owner, editable, &ok, newTopic, members);
  return ok != 0;
}

bool ProgramTopicInfo::showTopicInfo(CTopView& frame, Conference& topic, VWindow* owner) {
  bool right = mayModerateTopic(frame, topic);
  auto members = [&frame, &topic, owner, right]() -> Conference* {
    editTopicMembers(frame, topic, right, owner);
    return &topic;
  };
  return ::showTopicInfo(frame, topic, owner, false, members);
}

void ProgramTopicInfo::activityLog(CTopView& frame, ConfManager& manager) { CLogDlg dialog(&frame, &manager); }
