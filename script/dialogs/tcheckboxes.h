// TCheckBoxes: the dialog of CHECKBOXES$: one check box for each line of a
// list file, in one column or, from eight lines, two; OK and Cancel.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/views/kernel/vdialog.h"

class TCheckBoxes : public VDialog {
  V_CLASS(TCheckBoxes);

  // A box starts checked when its value occurs in the initial string.
  TCheckBoxes(VWindow* owner, const std::vector<std::string>& lines, const std::string& title,
              const std::string& separator, const std::string& initial);
  TCheckBoxes(VWindow* owner, const std::vector<std::string>& lines, const std::string& title,
              const std::string& separator, const std::string& initial, BuildOnly);
  ~TCheckBoxes() override;

  // OK: the values of the checked lines in file order, the separator
  // between each two; Cancel: the initial string.
  std::string answer() const;
  int boxCount() const { return static_cast<int>(boxes_.size()); }

  // The window's size for n lines whose longest label has that many
  // characters: one column, or two from eight lines.
  static int windowWidth(int lines, int longest);
  static int windowHeight(int lines);

 private:
  TCheckBoxes(VWindow* owner, const std::vector<std::string>& lines, const std::string& title,
              const std::string& separator, const std::string& initial, int longest);
  static int longestLabel(const std::vector<std::string>& lines);

  std::vector<VCheckBox*> boxes_;
  std::vector<std::string> lines_;
  std::string separator_, initial_;
};
