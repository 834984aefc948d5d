// TMlBxDlg: one mailbox's settings: login name, password (masked), data
// path (not used by local system mail) and the two flags. OK changes the
// mailbox in place and tells the caller through its changed flag; the
// password goes no further than the mailbox object (its stored form keeps
// none).
#pragma once

#include <memory>

#include "platform/views/kernel/vdialog.h"

class TEditPassword;
class TMailBox;

class TMlBxDlg : public VDialog {
  V_CLASS(TMlBxDlg);

  // Runs modally. `installed`: whether the mailbox's mail system works on
  // this machine (a note is shown first when not).
  TMlBxDlg(VWindow* owner, TMailBox* mailbox, bool installed, bool* changed);
  TMlBxDlg(VWindow* owner, TMailBox* mailbox, bool installed, bool* changed, BuildOnly);
  ~TMlBxDlg() override;

  void paint(VPort& port) override;
  void ok() override;

 private:
  static const char* systemName(const TMailBox* mailbox);

  TMailBox* mailbox_;
  bool* changed_;
  VEditLine* login_ = nullptr;
  VEditLine* dataPath_ = nullptr;
  std::unique_ptr<TEditPassword> password_;
};
