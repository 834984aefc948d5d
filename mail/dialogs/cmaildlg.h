// CMailDlg: which mail system Send as Mail uses when more than one is
// available. The choice is 0 when cancelled, 1 for the MAPI systems and 2
// for the VIM systems.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/views/kernel/vdialog.h"

class TMultiListBox;

class CMailDlg : public VDialog {
  V_CLASS(CMailDlg);

  enum : std::int16_t { kCancelled = 0, kMapi = 1, kVim = 2 };

  CMailDlg(VWindow* owner, std::int16_t& choice);
  CMailDlg(VWindow* owner, std::int16_t& choice, BuildOnly);
  ~CMailDlg() override;

  void paint(VPort& port) override;
  void ok() override;

 private:
  std::int16_t& choice_;
  std::unique_ptr<TMultiListBox> list_;
};
