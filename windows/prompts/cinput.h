// CInput: the program's one-line question: a wrapped prompt, one edit line
// with an optional initial text, OK and Cancel. Everything that needs one
// typed answer asks through CInput::ask.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/views/kernel/vdialog.h"
#include "platform/win/winstring.h"

class CInput : public VDialog {
  V_CLASS(CInput);

  // The prompt made by the wsprintf rules from the format and arguments,
  // of any length; the caption when there is a title. The edit line starts
  // with the initial text (null: empty), which is not changed. The answer
  // is the edit line's text on OK (possibly empty), null on Cancel, Escape
  // or the close box.
  template <typename... Args>
  static std::unique_ptr<VString> ask(const VString* initial, const char* title, VWindow* owner,
                                      std::string_view format, const Args&... args) {
    return askWith(VString(wvsprintf(std::string::npos, format, {WsArg(args)...})), initial, title, owner);
  }
  // The same with a finished prompt and no caption.
  static std::unique_ptr<VString> ask(const VString& prompt, const VString* initial, VWindow* owner);

  // The dialog built and not run.
  CInput(VWindow* owner, const VString& prompt, const VString* initial, const char* title, BuildOnly);
  ~CInput() override;

  // After the dialog ended: the typed text on OK, else null.
  std::unique_ptr<VString> answer() const;
  const VString& prompt() const { return prompt_; }

  void paint(VPort& port) override;

 private:
  static std::unique_ptr<VString> askWith(const VString& prompt, const VString* initial, const char* title,
                                          VWindow* owner);
  // The prompt's height when broken into the width of its place.
  int promptHeight() const;

  VString prompt_;
  VEditLine* edit_ = nullptr;
};
