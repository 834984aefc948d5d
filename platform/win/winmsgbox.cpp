// Message boxes: the service switch, the fallback and the scripted answerer.
#include "platform/win/winmsgbox.h"

#include <cstdio>

#include "platform/win/detail/winmsgbox_qt.h"

namespace {

// Without a GUI the box goes to standard error and takes its default.
class ConsoleMessageBoxes : public MessageBoxService {
 public:
  int show(VWindow*, const std::string& text, const std::string& caption, unsigned style) override {
    // Nobody can be asked here, so the caller gets the answer that the style marks as default.
    int answer = messageBoxDefault(style);
    std::fprintf(stderr, "[%s] %s (answered %d)\n", caption.c_str(), text.c_str(), answer);
    return answer;
  }
  void beep(unsigned) override {}
};

MessageBoxService* gInstalled = nullptr;

// Chosen anew at each call: an installed service first, then Qt's, then the console. Boxes shown
// before the QApplication exists go to the console and later ones to Qt, with no switch to call.
MessageBoxService& service() {
  if (gInstalled) return *gInstalled;
  if (MessageBoxService* qt = qtMessageBoxService()) return *qt;
  static ConsoleMessageBoxes console;
  return console;
}

}  // namespace

MessageBoxService::~MessageBoxService() = default;

// The order matters, since messageBoxDefault picks by position, and no style gives an empty list.
std::vector<int> messageBoxButtons(unsigned style) {
  switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
      return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
      return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
      return {IDYES, IDNO};
    case MB_RETRYCANCEL:
      return {IDRETRY, IDCANCEL};
    default:
      return {IDOK};
  }
}

int messageBoxDefault(unsigned style) {
  std::vector<int> buttons = messageBoxButtons(style);
  // The default button's number sits in bits 8 and up: MB_YESNO with 0x100 gives index 1, IDNO.
  // With 0x200 the index 2 is past the end, so the first button, IDYES, is taken.
  std::size_t index = (style & MB_DEFMASK) >> 8;
  return index < buttons.size() ? buttons[index] : buttons[0];
}

// The pointer is kept but not owned, so the service must outlive its installation; null returns to
// the built-in choice.
MessageBoxService* setMessageBoxService(MessageBoxService* service) {
  MessageBoxService* old = gInstalled;
  gInstalled = service;
  return old;
}

int MessageBox(VWindow* owner, const std::string& text, const std::string& caption, unsigned style) {
  return service().show(owner, text, caption, style);
}

void MessageBeep(unsigned sound) { service().beep(sound); }

ScriptedMessageBoxes::ScriptedMessageBoxes() : previous_(setMessageBoxService(this)) {}

// Restores what was installed at construction, so nested instances must end in reverse order.
ScriptedMessageBoxes::~ScriptedMessageBoxes() { setMessageBoxService(previous_); }

int ScriptedMessageBoxes::show(VWindow* owner, const std::string& text, const std::string& caption, unsigned style) {
  int answer = messageBoxDefault(style);
  // Queued answers are used first in, first out, without a check against the box's buttons; once
  // they run out, the style's default answers.
  if (!answers_.empty()) {
    answer = answers_.front();
    answers_.pop_front();
  }
  boxes.push_back({caption, text, style, answer, owner});
  return answer;
}
