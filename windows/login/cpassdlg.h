// CPassDlg: asks for a new password twice and hands it over only when the
// two entries agree (letter case aside). A mismatch says so and starts
// again with the first entry.
#pragma once

#include <memory>

#include "platform/views/kernel/vdialog.h"
#include "windows/controls/teditpassword.h"

class CPassDlg : public VDialog {
  V_CLASS(CPassDlg);

  // On OK the string takes the new password (the first entry, trimmed)
  // and `ok` is 1; on Cancel the string stays and `ok` is 0. Runs modally.
  CPassDlg(VWindow* owner, VString& password, int& ok);
  // The dialog built and not run.
  CPassDlg(VWindow* owner, VString& password, int& ok, BuildOnly);
  ~CPassDlg() override;

  // True while the dialog waits for the first entry.
  bool waitsForFirst() const { return first_; }

  void paint(VPort& port) override;
  // The first OK keeps the entry and asks for it again; the second ends
  // the dialog when both agree.
  void ok() override;
  void cancel() override;

 private:
  void startAgain(std::uint16_t prompt);

  VString& password_;
  int& ok_;
  VString firstEntry_;
  std::unique_ptr<TEditPassword> edit_;
  bool first_ = true;
};
