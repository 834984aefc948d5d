// The windows folder's dialogs about users behind the frame's interface.
#include "konferra/programusers.h"

#include "frame/window/ctopview.h"
#include "windows/preferences/cprefdlg.h"
#include "windows/preferences/tfontselect.h"
#include "windows/users/cuserdlg.h"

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
