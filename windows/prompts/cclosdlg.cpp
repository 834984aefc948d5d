// The unsent-comment question: four buttons, one handler.
#include "windows/prompts/cclosdlg.h"

#include "foundation/tstring.h"
#include "platform/views/drag/vbox.h"
#include "platform/views/pictures/vport.h"
#include "platform/win/winmsgbox.h"
#include "platform/views/kernel/vsunken.h"

// Asks one question whose four buttons all lead to choose(), which stores the answer in the
// caller's variable and ends the dialog. The variable is held by reference, so it must outlive the
// dialog.
V_REGISTER(CClosDlg, "CClosDlg", nullptr, &VDialog::classRecord());

CClosDlg::CClosDlg(VWindow* parent, const VString& text, std::int16_t& answer)
    : CClosDlg(parent, text, answer, kBuildOnly) {
  MessageBeep(MB_ICONHAND);
  runModal();
}

CClosDlg::CClosDlg(VWindow* parent, const VString& text, std::int16_t& answer, BuildOnly)
    : VDialog(parent, VString(resString(322)), Units{41, 35, 193, 89}), answer_(answer), icon_(3) {
  // Set before any button exists, so leaving without one of them reads as keeping the window open.
  answer_ = kKeepOpen;
  addLabel("message", text, vPercent(23.83), vPercent(13.48), vPercent(67.88), vPercent(47.19), kWordBreak | kNoPrefix);
  struct Button {
    const char* name;
    std::uint16_t text;
    double x;
    std::int16_t answer;
  };
  for (Button b : {Button{"close", 5014, 5.70, kClose}, Button{"send", 185, 29.02, kSend},
                   Button{"save", 184, 52.33, kSave}, Button{"cancel", 5011, 75.65, kKeepOpen}}) {
    // A copy for the callback to hold, since b is gone once the loop moves on.
    std::int16_t value = b.answer;
    addButton(b.name, VString(resString(b.text)), vPercent(b.x), vPercent(71.91), vPercent(18.13), vPercent(17.98),
              VCallback(std::function<void()>([this, value] { choose(value); })), value == kKeepOpen);
    if (value != kKeepOpen) bindPlainMnemonic(b.name);
  }
}

CClosDlg::~CClosDlg() = default;

VString CClosDlg::message(const VString& topicName) { return VString(topicName.str() + resString(143)); }

void CClosDlg::choose(std::int16_t answer) {
  answer_ = answer;
  // Three answers share kOk, so the dialog's result alone cannot tell them apart; the stored
  // answer does.
  end(answer == kKeepOpen ? kCancel : kOk);
}

void CClosDlg::paint(VPort& port) {
  int w = clientWidth(), h = clientHeight();
  // Multiplying before dividing keeps the integer arithmetic useful: at a width of 400 the left
  // edge is 16400 / 1000 = 16, while 41 / 1000 would be 0.
  sunkenField(port, w * 41 / 1000, h * 108 / 1000, w * 917 / 1000, h / 2);
  icon_.draw(port, 26, 26);
}
