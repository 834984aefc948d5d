// TMultiSelect: the dialog of MULTILISTBOX$: a list of many selections,
// up to six extra buttons, OK and Cancel.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/views/kernel/vdialog.h"
#include "script/dialogs/detail/listdialogs.h"

class TMultiListBox;

class TMultiSelect : public VDialog {
  V_CLASS(TMultiSelect);

  // flags as for TListSelect; a button shows when its label is not
  // empty; each character of the selection selects the line whose number
  // (from 1) is its code.
  TMultiSelect(VWindow* owner, const std::vector<std::string>& lines, const std::string& title,
               const std::string& separator, int flags, const std::string& selection,
               const std::array<std::string, 6>& buttons);
  TMultiSelect(VWindow* owner, const std::vector<std::string>& lines, const std::string& title,
               const std::string& separator, int flags, const std::string& selection,
               const std::array<std::string, 6>& buttons, BuildOnly);
  ~TMultiSelect() override;

  // OK: each selected line, whole, followed by the separator; an extra
  // button: its label and the separator before them; Cancel: empty.
  std::string answer() const;
  TMultiListBox& list() const { return *list_; }

  void paint(VPort& port) override;

 private:
  TMultiSelect(VWindow* owner, const std::vector<std::string>& lines, const std::string& title,
               const std::string& separator, int flags, const std::string& selection,
               const std::array<std::string, 6>& buttons, bool extras, listdialogs::Place at);
  static bool anyLabel(const std::array<std::string, 6>& buttons);
  void press(int button);

  std::unique_ptr<TMultiListBox> list_;
  std::vector<std::string> lines_;
  std::array<std::string, 6> buttons_;
  std::string separator_;
  // The label of the extra button that ended the dialog; none until then.
  const std::string* ended_ = nullptr;
};
