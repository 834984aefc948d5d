// CLogDlg: the activity log viewer. Shows a range of the change log by
// sequence number, one line per change: when, its number, its kind and
// the topic it concerns. It only reads the log.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/views/kernel/vdialog.h"

class ConfManager;
class TMultiListBox;

class CLogDlg : public VDialog {
  V_CLASS(CLogDlg);

  // Records shown before the last one on opening.
  static constexpr std::int32_t kOpeningRange = 100;

  // Runs modally until the user closes it.
  CLogDlg(VWindow* owner, ConfManager* manager);
  // Built with its first list, not run.
  CLogDlg(VWindow* owner, ConfManager* manager, BuildOnly);
  ~CLogDlg() override;

  // Update: takes the range from the two edit lines, refusing a number
  // that is not above 0, and shows the list again.
  void ok() override;
  void paint(VPort& port) override;

  std::int32_t from() const { return from_; }
  std::int32_t to() const { return to_; }
  int lineCount() const;
  VString line(int index) const;

 private:
  // Reads the range's records and fills the list.
  void showList();
  // The number in the edit line when it is above 0; else the message and
  // the old value.
  std::int32_t readNumber(const std::string& control, std::int32_t old);

  ConfManager* manager_;
  std::unique_ptr<TMultiListBox> list_;
  std::int32_t last_ = 0;
  std::int32_t from_ = 1;
  std::int32_t to_ = 1;
};
