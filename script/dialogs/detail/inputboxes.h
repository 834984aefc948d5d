// InputBoxes: the dialog of INPUTBOXES$: one to four labelled edit fields
// in one or two rows, an optional extra button, OK and Cancel.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/views/kernel/vdialog.h"

class InputBoxes : public VDialog {
  V_CLASS(InputBoxes);

  struct Field {
    std::string label;
    double width = 0;  // of the dialog's width; 0 shares the row evenly
    std::string value;
  };

  // Built and run. The low three bits of the layout are the fields a row
  // holds; the extra button shows when its label is not empty.
  InputBoxes(VWindow* owner, int layout, const std::string& title, const std::string& button,
             const std::string& separator, const std::vector<Field>& fields);
  InputBoxes(VWindow* owner, int layout, const std::string& title, const std::string& button,
             const std::string& separator, const std::vector<Field>& fields, BuildOnly);
  ~InputBoxes() override;

  // OK: the fields' texts, the separator between each two; the extra
  // button: its label; Cancel: empty.
  std::string answer() const;
  int fieldCount() const { return static_cast<int>(edits_.size()); }

  void paint(VPort& port) override;

 private:
  void pressExtra();

  std::vector<std::unique_ptr<VEditLine>> edits_;
  std::string button_, separator_;
  bool extra_ = false;
};
