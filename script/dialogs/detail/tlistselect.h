// TListSelect: the dialog of LISTBOX$: a list of one selection, up to two
// extra buttons, OK and Cancel; a double click acts as OK.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/views/kernel/vdialog.h"
#include "script/dialogs/detail/listdialogs.h"

class TMultiListBox;

class TListSelect : public VDialog {
  V_CLASS(TListSelect);

  // flags: 1 the fixed-pitch font, 2 the large dialog whose list scrolls
  // sideways. Buttons show when given; initial is a line number from 1.
  TListSelect(VWindow* owner, const std::vector<std::string>& lines, const std::string& title,
              const std::string* button1, const std::string* button2, int flags, int initial);
  TListSelect(VWindow* owner, const std::vector<std::string>& lines, const std::string& title,
              const std::string* button1, const std::string* button2, int flags, int initial, BuildOnly);
  ~TListSelect() override;

  // OK: the selected line, whole; an extra button: its label; Cancel or
  // nothing selected: empty.
  std::string answer() const;
  TMultiListBox& list() const { return *list_; }
  // 0 none, 1 or 2: the extra button that ended the dialog.
  std::int16_t endedBy() const { return ended_; }

  void paint(VPort& port) override;

 private:
  TListSelect(VWindow* owner, const std::vector<std::string>& lines, const std::string& title,
              const std::string* button1, const std::string* button2, int flags, int initial, listdialogs::Place at);
  void pressFirst();
  void pressSecond();
  void doubleClicked();

  std::unique_ptr<TMultiListBox> list_;
  std::vector<std::string> lines_;
  std::string labels_[2];
  std::int16_t ended_ = 0;
};
