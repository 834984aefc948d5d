// What the frame needs of the dialogs about users: preferences, the font
// choice, the user information dialog, the user list, the moderator
// question and the topic's members and renaming.
#pragma once

#include <vector>

#include "platform/views/core/vstring.h"

class CTopView;
class CUserData;
class Conference;
class TEditTextFormat;
class VWindow;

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
  // The list of every server's users and groups, until closed.
  virtual void userList(CTopView& frame) = 0;
  // Asks for a new moderator of the topics (the caller's) and makes that
  // person their moderator; true only when every topic has the new one.
  virtual bool changeModerator(CTopView& frame, const VString& prompt, const std::vector<Conference*>& topics) = 0;
  // The topic's member list, edited by whoever may moderate it; whether
  // the list ran.
  virtual bool topicMembers(CTopView& frame, Conference& topic, bool mayModerate, VWindow* owner) = 0;
  // Asks for a new name of the topic and renames it; whether renamed.
  virtual bool renameTopic(CTopView& frame, Conference& topic, VWindow* owner) = 0;
};
