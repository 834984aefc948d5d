// What the frame needs of the dialogs about users: preferences, the font
// choice and the user information dialog.
#pragma once

#include "platform/views/core/vstring.h"

class CTopView;
class CUserData;
class TEditTextFormat;

class TFrameUsers {
 public:
  virtual ~TFrameUsers();
  // The preferences dialog on the user's record, which it changes in
  // memory; whether the user chose OK.
  virtual bool preferences(CTopView& frame, const VString& userName, CUserData& record) = 0;
  // The font dialog on the format; whether the user chose a font.
  virtual bool chooseFont(CTopView& frame, TEditTextFormat& format) = 0;
  // The information dialog of a user on the user's record; whether the
  // user chose OK (the record then holds the changes).
  virtual bool userInfo(CTopView& frame, const VString& userName, CUserData& record, bool readOnly) = 0;
};
