// CModCDlg: asks for a new moderator of the topics a user to be deleted
// moderates, and makes that person their moderator. It reports success
// only when every listed topic has the new moderator.
#pragma once

#include <memory>
#include <vector>

#include "platform/views/kernel/vdialog.h"

class CTopView;
class Conference;
class TMultiListBox;

class CModCDlg : public VDialog {
  V_CLASS(CModCDlg);

  // Runs modally over the topics (the caller's); `ok` is 1 when every one
  // of them got the new moderator.
  CModCDlg(CTopView& frame, VWindow* owner, const VString& prompt, const std::vector<Conference*>& topics, int* ok);
  CModCDlg(CTopView& frame, VWindow* owner, const VString& prompt, const std::vector<Conference*>& topics, int* ok,
           BuildOnly);
  ~CModCDlg() override;

  // Refuses a name that is no person's (2543) and the topics' present
  // moderator, the user being deleted (8234); otherwise sets the
  // moderator of every topic, adds the person as a member and ends, saying
  // which topics failed when any did.
  void ok() override;
  void paint(VPort& port) override;

 private:
  CTopView& frame_;
  std::vector<Conference*> topics_;
  int* okFlag_;
  VEditLine* name_ = nullptr;
  std::unique_ptr<TMultiListBox> list_;
};
