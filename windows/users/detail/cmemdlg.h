// CMemDlg: the members editor: every candidate that is no member on the
// left, the members on the right, and buttons that move entries between
// them. The moderator always stays a member. It edits the member list in
// memory; storing it is the opener's.
#pragma once

#include <memory>
#include <vector>

#include "platform/views/kernel/vdialog.h"

class CTopView;
class TMultiListBox;
class TUser;
class VOrdCollect;

class CMemDlg : public VDialog {
  V_CLASS(CMemDlg);

  // Runs modally over the member list and the candidates (TUser and
  // TUserGroup entries, both the caller's); on OK (`ok` 1) the member list
  // holds copies of the new members.
  CMemDlg(CTopView& frame, VWindow* owner, const VString& title, VOrdCollect* members, int* ok,
          const VString& moderator, VOrdCollect* candidates);
  CMemDlg(CTopView& frame, VWindow* owner, const VString& title, VOrdCollect* members, int* ok,
          const VString& moderator, VOrdCollect* candidates, BuildOnly);
  ~CMemDlg() override;

  void ok() override;
  void paint(VPort& port) override;
  void add();
  void remove();
  void details();

  TMultiListBox& names() { return *names_; }
  TMultiListBox& memberList() { return *members_; }

 private:
  void fill();
  void updateButtons();
  TUser* entryOf(const TMultiListBox& list, int line) const;
  // Moves the line with its entry from one list into the other.
  void move(TMultiListBox& from, TMultiListBox& to, int line);

  CTopView& frame_;
  VOrdCollect* memberEntries_;
  int* okFlag_;
  VString moderator_;
  VOrdCollect* candidates_;
  std::unique_ptr<TMultiListBox> names_, members_;
};
