// CNUsrDlg: the supervisor defines a new user or a new group. A new user
// gets a record at once and its information dialog; a new group's name
// goes back to the opener, which lets the supervisor fill it.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/views/kernel/vdialog.h"

class CTopView;
class VRadioButton;

class CNUsrDlg : public VDialog {
  V_CLASS(CNUsrDlg);

  // Told when a typed name is longer than a directory name can be.
  static constexpr std::uint16_t kNameTooLong = 8121;

  // Runs modally. On OK with a group made, `madeGroup` is 1 and `groupName`
  // holds its name in upper case.
  CNUsrDlg(CTopView& frame, VWindow* owner, int* ok, int* madeGroup, VString& groupName);
  CNUsrDlg(CTopView& frame, VWindow* owner, int* ok, int* madeGroup, VString& groupName, BuildOnly);
  ~CNUsrDlg() override;

  // The name is trimmed before anything else: one of blanks only is no
  // name, and it is stored in upper case.
  void ok() override;
  void paint(VPort& port) override;

 private:
  // No entry came back: the lost database or the name taken.
  void refuse(const VString& name);
  // The name is longer than the directory keeps.
  void refuseLength();

  CTopView& frame_;
  int* okFlag_;
  int* madeGroup_;
  VString& groupName_;
  VEditLine* name_ = nullptr;
  std::unique_ptr<VRadioButton> individual_, group_;
};
