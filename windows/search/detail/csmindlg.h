// CSMinDlg: the minimised search: a tiny box in the frame's lower right
// corner standing in for the hidden search window, with its progress or
// its result, Restore, and Stop while a search runs or Close when none
// does.
#pragma once

#include <memory>

#include "platform/views/kernel/vdialog.h"

class CSrchDlg;
class TStatusBox;

class CSMinDlg : public VDialog {
  V_CLASS(CSMinDlg);

  CSMinDlg(CSrchDlg& search, bool searching, VWindow* frame);
  ~CSMinDlg() override;

  // The second button reads Stop while a search runs, else Close.
  void setSearching(bool on);
  bool isSearching() const { return searching_; }
  // -1: the box shows its text instead of a percentage.
  void setPercent(int percent);
  TStatusBox& statusBox() { return *status_; }

  // The second button and the close box stop the search while one runs,
  // else close the search window.
  void close() override;
  void cancel() override { close(); }
  void activated() override;
  void paint(VPort& port) override;

 private:
  CSrchDlg& search_;
  std::unique_ptr<TStatusBox> status_;
  bool searching_ = false;
};
