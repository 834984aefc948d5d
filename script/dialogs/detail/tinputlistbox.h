// TInputListBox: the dialog of INPUTLISTBOX$ and INPUTMULTILISTBOX$: a
// main edit field (and a second one beside it), a list of choices whose
// chosen value goes into the main field or is kept aside, up to two extra
// buttons, OK and Cancel.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/views/kernel/vdialog.h"

class TMultiListBox;

class TInputListBox : public VDialog {
  V_CLASS(TInputListBox);

  struct Texts {
    std::string title, listLabel, fieldLabel, initial;
    const std::string* label2 = nullptr;  // null: no second field
    std::string initial2;
    std::string separator;
    std::string button1, button2;  // shown when not empty
  };

  // width: the main field's fraction of the dialog's width; above 1 it
  // keeps chosen values aside (and counts 1 less).
  TInputListBox(VWindow* owner, const std::vector<std::string>& lines, double width, bool multiple, const Texts& texts);
  TInputListBox(VWindow* owner, const std::vector<std::string>& lines, double width, bool multiple, const Texts& texts,
                BuildOnly);
  ~TInputListBox() override;

  // OK: the main field, the separator and the second field when there is
  // one, and a value kept aside after another separator; an extra button:
  // its label; Cancel: empty.
  std::string answer() const;
  TMultiListBox& list() const { return *list_; }
  bool keepsValues() const { return keepMode_; }
  const std::string& keptValue() const { return kept_; }

  void paint(VPort& port) override;

 private:
  void choose();
  void chooseAndEnd();
  void pressFirst();
  void pressSecond();
  // A label above its box, on two lines when it is too wide for one.
  void addFittedLabel(const std::string& name, const std::string& text, double x, double y, double width);

  std::unique_ptr<TMultiListBox> list_;
  std::unique_ptr<VEditLine> main_, second_;
  std::vector<std::string> lines_;
  Texts texts_;
  bool hasSecond_ = false;
  std::string kept_;
  bool keepMode_ = false;
  std::int16_t ended_ = 0;
};
