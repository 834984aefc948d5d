// The one-line question: the dialog grows to show a long prompt whole
// above the edit line, and stands in the middle of the screen.
#include "windows/prompts/cinput.h"

#include "foundation/tstring.h"
#include "platform/views/drag/vbox.h"
#include "platform/views/pictures/vdrawtools.h"
#include "platform/views/pictures/vport.h"

namespace {

// The room below the prompt: the edit line, the buttons and their margins.
constexpr int kBelowPrompt = 90;
constexpr unsigned kPromptFlags = kTextWordBreak | kTextNoPrefix;
// Measuring and drawing share this font and the flags above; if they differed, the measured height
// would not fit the drawn prompt.
const VFont kPromptFont("Helv", 11);

}  // namespace

V_REGISTER(CInput, "CInput", nullptr, &VDialog::classRecord());

std::unique_ptr<VString> CInput::ask(const VString& prompt, const VString* initial, VWindow* owner) {
  return askWith(prompt, initial, nullptr, owner);
}

std::unique_ptr<VString> CInput::askWith(const VString& prompt, const VString* initial, const char* title,
                                         VWindow* owner) {
  CInput dialog(owner, prompt, initial, title, kBuildOnly);
  dialog.runModal();
  // answer() copies the text into a new string, so the result outlives the local dialog.
  return dialog.answer();
}

CInput::CInput(VWindow* owner, const VString& prompt, const VString* initial, const char* title, BuildOnly)
    : VDialog(owner, VString(title ? title : ""), Units{17, 40, 160, 70}), prompt_(prompt) {
  int w = clientWidth();
  int textHeight = promptHeight();
  // The box only grows, and its width stays, so the measured line breaks remain valid. A 60-pixel
  // prompt needs a height of 150. Centring and the control positions follow, as they depend on the
  // final size.
  if (textHeight + kBelowPrompt > clientHeight()) setClientSize(w, textHeight + kBelowPrompt);
  centre();
  int h = clientHeight();
  edit_ = addEdit("edit", initial ? *initial : VString(), w * 5 / 100, h - 78, 288, 26,
                  VEditLine::kBorder | VEditLine::kAutoScroll);
  addOkButton(resString(5012), 60, h - 42, 80, 32);
  addCancelButton(resString(5011), 180, h - 42, 80, 32);
  // With the initial text selected, typing replaces it.
  edit_->selectAll();
  edit_->setFocus();
}

CInput::~CInput() = default;

int CInput::promptHeight() const {
  return vTextBoxHeight(&kPromptFont, clientWidth() * 90 / 100, prompt_.view(), kPromptFlags);
}

std::unique_ptr<VString> CInput::answer() const {
  // Null means no answer was given; an empty line confirmed with OK still yields a string.
  if (result() != kOk || !edit_) return nullptr;
  return std::make_unique<VString>(edit_->text());
}

void CInput::paint(VPort& port) {
  int w = clientWidth(), h = clientHeight();
  int textHeight = promptHeight();
  // Centres the prompt in the space above the edit line, which starts at h - 78. With h = 150 and
  // a 60-pixel prompt, top is 36 - 30 = 6.
  int top = (h - 78) / 2 - textHeight / 2;
  vDrawTextBox(port.display(), w * 5 / 100, top, w * 90 / 100, h - kBelowPrompt, prompt_.view(), &kPromptFont,
               vRgb(0, 0, 0), kPromptFlags);
}
