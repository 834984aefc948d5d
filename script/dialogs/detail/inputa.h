// InputA: the dialog of INPUTBOX$: a prompt, one edit field (a masked one
// for the default "$PW$"), an optional extra button, OK and Cancel.
#pragma once

#include <memory>
#include <string>

#include "platform/views/kernel/vdialog.h"
#include "script/expr/tscriptvalue.h"

class InputA : public VDialog {
  V_CLASS(InputA);

  // The default that asks for a password.
  static constexpr const char kPasswordDefault[] = "$PW$";

  // Built and run; null texts are arguments not given.
  InputA(VWindow* owner, const std::string& prompt, const std::string* title, const std::string* initial,
         const std::string* button);
  InputA(VWindow* owner, const std::string& prompt, const std::string* title, const std::string* initial,
         const std::string* button, BuildOnly);
  ~InputA() override;

  // OK: the field's text (masked when it is a password); the extra button:
  // its label; Cancel: empty.
  TScriptString answer() const;

  void paint(VPort& port) override;

 private:
  void pressExtra();

  std::unique_ptr<VEditLine> edit_;
  std::string prompt_;
  std::string button_;
  bool password_ = false;
  bool extra_ = false;
};
