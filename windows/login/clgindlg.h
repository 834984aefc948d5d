// CLginDlg: asks for a login name and a password. It checks nothing: the
// login sequence tries what was typed and shows the dialog again.
#pragma once

#include <memory>

#include "foundation/pictures/tbitmap.h"
#include "platform/views/kernel/vdialog.h"
#include "windows/controls/teditpassword.h"

class CLginDlg : public VDialog {
  V_CLASS(CLginDlg);

  // The strings fill the edit lines; on OK they take what was typed,
  // trimmed, and `ok` is 1; on Cancel, Escape or the close box they stay
  // and `ok` is 0. Runs modally.
  CLginDlg(VWindow* owner, VString& name, VString& password, int& ok);
  // The dialog built and not run.
  CLginDlg(VWindow* owner, VString& name, VString& password, int& ok, BuildOnly);
  ~CLginDlg() override;

  void paint(VPort& port) override;
  void ok() override;
  void cancel() override;

 private:
  VString& name_;
  VString& password_;
  int& ok_;
  std::unique_ptr<TEditPassword> passwordEdit_;
  TBitMap faces_;
};
