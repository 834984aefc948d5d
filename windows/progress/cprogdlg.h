// CProgDlg: the program's progress box, modeless: a message, a percentage
// bar when asked for, the program's icon and, with a stop flag, a "Stop"
// button that raises the flag and nothing else. The caller works in steps,
// feeds it texts and percentages, reads the flag between steps and deletes
// the box when done; the box never closes itself.
#pragma once

#include <cstdint>
#include <memory>

#include "frame/tstatusbar.h"
#include "platform/views/kernel/vdialog.h"
#include "platform/views/pictures/vicon.h"

class CProgDlg : public VDialog {
  V_CLASS(CProgDlg);

  // Shown at once. Without a stop flag there is no "Stop" button; with
  // one, the mouse goes to the button until the box is deleted.
  CProgDlg(VWindow* owner, const VString& message, std::int16_t* stopFlag, bool withPercent);
  ~CProgDlg() override;

  // A new message; waiting messages are let through once.
  void setText(const VString& message);
  // Nothing without a percentage bar.
  void setPercent(int percent);
  TStatusBox* percentBox() const { return percentBox_.get(); }

  void paint(VPort& port) override;
  // Taking the focus lets waiting messages through once.
  void activated() override;
  // The "Stop" button, Escape and the close box raise the flag.
  void cancel() override;

 private:
  std::int16_t* stopFlag_;
  std::unique_ptr<TStatusBox> percentBox_;
  VIcon icon_;
};
