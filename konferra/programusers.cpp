// The windows folder's dialogs about users behind the frame's interface.
#include "konferra/programusers.h"

#include "foundation/tstring.h"
#include "frame/window/ctopview.h"
#include "windows/preferences/cprefdlg.h"
#include "windows/preferences/tfontselect.h"
#include "windows/users/cmodcdlg.h"
#include "windows/users/culstdlg.h"
#include "windows/users/cuserdlg.h"
#include "windows/users/topicmembers.h"

// ok starts at 0 and is read as soon as the constructor has returned, so the dialog has to do its
// work there; userInfo() and changeModerator() get their answer the same way.
bool ProgramUsers::preferences(CTopView& frame, const VString& userName, CUserData& record) {
  int ok = 0;
  CPrefDlg dialog(userName, &record, &frame, &ok);
  return ok != 0;
}

bool ProgramUsers::chooseFont(CTopView& frame, TEditTextFormat& format) {
  return TFontSelect::select(false, format, &frame) != 0;
}

bool ProgramUsers::userInfo(CTopView& frame, const VString& userName, CUserData& record, bool readOnly) {
  int ok = 0;
  CUserDlg dialog(frame, &frame, userName, &record, &ok, readOnly);
  return ok != 0;
}

void ProgramUsers::userList(CTopView& frame) {
  int ok = 0;
  CULstDlg::Mode mode;
  mode.supervisor = true;
  // ok is only there because the dialog takes a place for its answer; the list reports nothing
  // back to the frame.
  CULstDlg dialog(frame, &frame, VString(resString(174)), nullptr, &ok, VString(), mode, nullptr);
}

bool ProgramUsers::changeModerator(CTopView& frame, const VString& prompt, const std::vector<Conference*>& topics) {
  int ok = 0;
  CModCDlg dialog(frame, &frame, prompt, topics, &ok);
  return ok != 0;
}

bool ProgramUsers::topicMembers(CTopView& frame, Conference& topic, bool mayModerate, VWindow* owner) {
  return editTopicMembers(frame, topic, mayModerate, owner) != 0;
}

bool ProgramUsers::renameTopic(CTopView& frame, Conference& topic, VWindow* owner) {
  // The :: reaches the free function; the plain name would be this method with the same arguments,
  // calling itself without end.
  return ::renameTopic(frame, topic, owner) != 0;
}
