// CMailPassDlg: the PostMaster's question for a mailbox password this
// workstation does not keep yet (the supervisor may have set the mailbox
// up on another one). The box names the mailbox and masks what is typed;
// OK hands the password over, Cancel leaves it unset.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/views/kernel/vdialog.h"

class TEditPassword;
class TMailBox;

class CMailPassDlg : public VDialog {
  V_CLASS(CMailPassDlg);

  // Runs modally; `answer` is set on OK only.
  CMailPassDlg(VWindow* owner, const TMailBox& mailbox, std::optional<std::string>& answer);
  CMailPassDlg(VWindow* owner, const TMailBox& mailbox, std::optional<std::string>& answer, BuildOnly);
  ~CMailPassDlg() override;

  void paint(VPort& port) override;
  void ok() override;

 private:
  std::optional<std::string>& answer_;
  std::unique_ptr<TEditPassword> password_;
};
