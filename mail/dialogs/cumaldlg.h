// CUMalDlg: one user's e-mail settings: whether comments reach the user by
// mail, through which mail system and under which address. OK writes the
// entry to the home server's directory.
#pragma once

#include <cstdint>
#include <memory>

#include "mail/dialogs/mailsystemquery.h"
#include "platform/views/kernel/vdialog.h"

class CTopView;
class TUser;
class VComboBox;

class CUMalDlg : public VDialog {
  V_CLASS(CUMalDlg);

  CUMalDlg(VWindow* owner, CTopView& frame, TUser* entry, bool readOnly, MailSystemQuery installed);
  CUMalDlg(VWindow* owner, CTopView& frame, TUser* entry, bool readOnly, MailSystemQuery installed, BuildOnly);
  ~CUMalDlg() override;

  // The line of the list for a stored kind, and the kind of a line.
  static int lineOfKind(std::uint16_t kind);
  static std::uint16_t kindOfLine(int line);

  void paint(VPort& port) override;
  // Asks 540 first when the chosen kind's mail system is not installed
  // here; No keeps the dialog open and the entry as it was.
  void ok() override;

 private:
  CTopView& frame_;
  TUser* entry_;
  bool readOnly_;
  MailSystemQuery installed_;
  VEditLine* mailName_ = nullptr;
  std::unique_ptr<VComboBox> kinds_;
};
