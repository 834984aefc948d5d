// The one-field input dialog of the scripts.
#include "script/dialogs/detail/inputa.h"

#include "foundation/tstring.h"
#include "script/dialogs/detail/scriptdialogs.h"
#include "platform/views/kernel/vsunken.h"
#include "windows/controls/teditpassword.h"

// Asks for one line of text, plain or password, and hands it back once the modal run is over. The
// modal constructor delegates to the build-only one and then runs the dialog, so a caller can go
// straight to answer() when construction returns. What answer() gives depends on the dialog's
// result and on the flag that the extra button sets.
V_REGISTER(InputA, "InputA", nullptr, &VDialog::classRecord());

InputA::InputA(VWindow* owner, const std::string& prompt, const std::string* title, const std::string* initial,
               const std::string* button)
    : InputA(owner, prompt, title, initial, button, kBuildOnly) {
  runModal();
}

InputA::InputA(VWindow* owner, const std::string& prompt, const std::string* title, const std::string* initial,
               const std::string* button, BuildOnly)
    : VDialog(owner, VString(title ? *title : std::string()), Units{17, 40, 200, 65}),
      prompt_(prompt),
      button_(button ? *button : std::string()) {
  // A prompt wider than its box takes two lines, or three when it is more
  // than twice as wide.
  int lines = scriptdialogs::linesIn(prompt_, clientWidth() * 90 / 100);
  // The prompt grows upwards: its box ends at 39 percent for one line (24 + 15) or two (14 + 25)
  // and at 41.5 for three, so the field can stay at 42 percent.
  if (lines <= 1) {
    addLabel("prompt", VString(prompt_), vPercent(5), vPercent(24), vPercent(90), vPercent(15), kWordBreak | kNoPrefix);
  } else if (lines == 2) {
    addLabel("prompt", VString(prompt_), vPercent(5), vPercent(14), vPercent(90), vPercent(25), kWordBreak | kNoPrefix);
  } else {
    addLabel("prompt", VString(prompt_), vPercent(5), vPercent(4), vPercent(90), vPercent(37.5),
             kWordBreak | kNoPrefix);
  }
  password_ = initial && *initial == kPasswordDefault;
  VFrame place{vPercent(5), vPercent(42), vPercent(90), vPercent(20)};
  // The marker only picks the kind of field; it is not put into the password field as text.
  if (password_) {
    edit_ = std::make_unique<TEditPassword>(place, this, VEditLine::kBorder | VEditLine::kAutoScroll);
  } else {
    edit_ = std::make_unique<VEditLine>(place, this, VEditLine::kBorder | VEditLine::kAutoScroll);
    if (initial) edit_->setText(VString(*initial));
  }
  addControl("edit", *edit_, place.x, place.y, place.width, place.height);
  if (button) {
    addButton("button", VString(button_), vPercent(5), vPercent(69), vPercent(30), vPercent(25),
              VCallback(this, &InputA::pressExtra));
  }
  addOkButton(VString(resString(5012)), vPercent(47.5), vPercent(69), vPercent(22), vPercent(25));
  addCancelButton(VString(resString(5011)), vPercent(73), vPercent(69), vPercent(22), vPercent(25));
  edit_->selectAll();
  edit_->setFocus();
}

InputA::~InputA() = default;

// Ends with the same result as OK, which is why answer() must look at extra_ before it reads the
// field.
void InputA::pressExtra() {
  extra_ = true;
  end(kOk);
}

TScriptString InputA::answer() const {
  TScriptString answer;
  if (result() != kOk) return answer;
  if (extra_) {
    answer.text = button_;
    return answer;
  }
  answer.text = edit_->text().str();
  answer.masked = password_;
  return answer;
}

void InputA::paint(VPort& port) { sunkenEdgeAround(port, *this, "edit"); }
