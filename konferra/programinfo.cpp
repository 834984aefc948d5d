// The windows folder's information dialogs behind the frame's interface.
#include "konferra/programinfo.h"

#include "frame/window/ctopview.h"
#include "windows/activitylog/clogdlg.h"
#include "windows/topicinfo/cinfodlg.h"
#include "windows/users/topicmembers.h"

bool ProgramTopicInfo::topicInfo(CTopView& frame, Conference& topic, VWindow* owner, bool editable, bool newTopic) {
  int ok = 0;
  // The members action is made for the same topic, owner and editable flag as the dialog it is
  // handed to; ok stays 0 unless the dialog sets it.
  CInfoDlg dialog(frame, &topic, owner, editable, &ok, newTopic, topicMembersAction(frame, topic, editable, owner));
  return ok != 0;
}

bool ProgramTopicInfo::showTopicInfo(CTopView& frame, Conference& topic, VWindow* owner) {
  // The :: is needed: inside the class the plain name finds this three-argument method, and the
  // call would not compile.
  return ::showTopicInfo(frame, topic, owner, false);
}

void ProgramTopicInfo::activityLog(CTopView& frame, ConfManager& manager) { CLogDlg dialog(&frame, &manager); }
