// CPrefDlg: one user's preferences in the user's record: how often the
// program looks for updated topics, the notification sound, the new-updates
// icon, whether opening a topic shows its next update, and the password.
// The dialog changes the record in memory; its opener stores it.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/views/kernel/vdialog.h"

class CUserData;
class VComboBox;

class CPrefDlg : public VDialog {
  V_CLASS(CPrefDlg);

  // The interval is kept in 16 bits.
  static constexpr long kMaxInterval = 32767;

  // Runs modally; `ok` is 1 after OK, when the record holds the new
  // preferences.
  CPrefDlg(const VString& userName, CUserData* record, VWindow* owner, int* ok);
  CPrefDlg(const VString& userName, CUserData* record, VWindow* owner, int* ok, BuildOnly);
  ~CPrefDlg() override;

  // The list lines and the stored sound values: Beep, Chime, None.
  static int soundLine(std::int16_t sound);
  static std::int16_t soundOfLine(int line);

  void ok() override;
  void paint(VPort& port) override;
  // The new-password dialog; its password goes into the record at once.
  void password();

 private:
  CUserData* record_;
  int* okFlag_;
  std::unique_ptr<VComboBox> sound_, icon_;
  VEditLine* interval_ = nullptr;
};
