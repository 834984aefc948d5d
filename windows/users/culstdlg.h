// CULstDlg: the list of users and groups, in three modes: every entry of
// every server (the User List, where the supervisor also creates, deletes
// and sets preferences), a topic's members (where the moderator edits them
// and others join or leave), and a group's members (which the supervisor
// may change). Which buttons it offers follows from the mode, the rights
// and the membership its opener passes.
#pragma once

#include <memory>
#include <vector>

#include "platform/views/kernel/vdialog.h"

class CTopView;
class TMultiListBox;
class TUser;
class TUserGroup;
class VOrdCollect;

class CULstDlg : public VDialog {
  V_CLASS(CULstDlg);

  struct Mode {
    bool mayUpdate = false;   // the topic's moderator or the supervisor
    bool members = false;     // a topic's member list
    bool supervisor = false;  // the supervisor's extra buttons may appear
    bool member = false;      // the logged-in user is a member, directly or through a group
  };

  // Runs modally. `members` is the topic's member list in members mode
  // (the caller's, changed on OK), else null; `group` the group shown in
  // group mode (the caller's), else null.
  CULstDlg(CTopView& frame, VWindow* owner, const VString& title, VOrdCollect* members, int* ok,
           const VString& moderator, Mode mode, TUserGroup* group);
  CULstDlg(CTopView& frame, VWindow* owner, const VString& title, VOrdCollect* members, int* ok,
           const VString& moderator, Mode mode, TUserGroup* group, BuildOnly);
  ~CULstDlg() override;

  void paint(VPort& port) override;
  void ok() override;
  void info();
  void preferences();
  void join();
  void update();
  void remove();
  void newEntry();
  // The members editor the Update... of members mode asked for.
  void runMembersEditor();
  bool wantsMembersEditor() const { return updateMembers_; }

  TMultiListBox& list() { return *list_; }
  // The entries shown, in the list's order of making.
  const std::vector<TUser*>& entries() const { return entries_; }
  TUser* selectedEntry() const;

  // Every user and group entry a group may take as a member: not the group
  // itself, nor a group that holds it, directly or through other groups.
  static std::vector<TUser*> groupCandidates(CTopView& frame, const TUserGroup& group, const VOrdCollect& all);
  // Gives the group the new member list: removed and added by handle, a
  // change-log record of each user concerned, and the group rewritten
  // when anything changed. Whether anything changed.
  static bool applyGroupMembers(CTopView& frame, TUserGroup& group, const VOrdCollect& members);

 private:
  void chooseButtons();
  void fill();
  void selectionChanged();
  void loadEntries();
  // Edits the group's members in the members editor, titled.
  void editGroup(TUserGroup& group, const VString& title);
  bool isOwnEntry(const TUser& entry) const;

  CTopView& frame_;
  VOrdCollect* callerMembers_;
  int* okFlag_;
  VString moderator_;
  Mode mode_;
  TUserGroup* group_;
  bool updateMembers_ = false;
  std::unique_ptr<TMultiListBox> list_;
  std::vector<TUser*> entries_;
  // Entries the dialog made and owns (group mode and the User List).
  std::vector<std::unique_ptr<TUser>> owned_;
};
