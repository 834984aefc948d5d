// The new-password dialog and its two steps.
#include "windows/login/cpassdlg.h"

#include "foundation/terrormgr.h"
#include "foundation/tstring.h"
#include "platform/win/winstring.h"
#include "platform/views/kernel/vsunken.h"

// Collects a new password in one edit line that is used twice, with first_ telling which of the
// two entries is awaited. ok() drives the steps: it keeps the first entry and changes the prompt,
// then compares the second one and either ends the dialog or goes back to the start. The caller's
// string is written only on a match.
V_REGISTER(CPassDlg, "CPassDlg", nullptr, &VDialog::classRecord());

CPassDlg::CPassDlg(VWindow* owner, VString& password, int& ok) : CPassDlg(owner, password, ok, kBuildOnly) {
  runModal();
}

CPassDlg::CPassDlg(VWindow* owner, VString& password, int& ok, BuildOnly)
    : VDialog(owner, VString(resString(161)), Units{56, 32, 130, 88}), password_(password), ok_(ok) {
  ok_ = 0;
  addLabel("prompt", VString(resString(144)), vPercent(15.38), vPercent(13.64), vPercent(69.23), vPercent(20.45),
           kCentred | kWordBreak | kNoPrefix);
  VFrame place{vPercent(24.62), vPercent(44.32), vPercent(50), vPercent(13.64)};
  edit_ = std::make_unique<TEditPassword>(place, this, VEditLine::kBorder);
  addControl("password", *edit_, place.x, place.y, place.width, place.height);
  addOkButton(VString(resString(5012)), vPercent(16.92), vPercent(69.32), vPercent(26.92), vPercent(19.32));
  addCancelButton(VString(resString(5011)), vPercent(55.38), vPercent(69.32), vPercent(26.92), vPercent(19.32));
  edit_->setFocus();
}

CPassDlg::~CPassDlg() = default;

void CPassDlg::paint(VPort& port) {
  sunkenEdgeAround(port, *this, "prompt");
  sunkenEdgeAround(port, *this, "password");
}

// Changes the prompt and empties the line for either step; first_ is left to the caller to set.
void CPassDlg::startAgain(std::uint16_t prompt) {
  setText("prompt", VString(resString(prompt)));
  edit_->setText(VString());
  edit_->setFocus();
}

void CPassDlg::ok() {
  TString entry(edit_->text());
  entry.trim(TString::kBoth);
  if (first_) {
    firstEntry_ = entry;
    first_ = false;
    startAgain(145);
    return;
  }
  // Both sides are trimmed and lstrcmpi ignores case, so "Secret" followed by "SECRET" agrees, and
  // "Secret" is what gets stored.
  if (lstrcmpi(entry.view(), firstEntry_.view()) == 0) {
    password_ = firstEntry_;
    firstEntry_ = VString();
    edit_->setText(VString());
    ok_ = 1;
    end(kOk);
    return;
  }
  if (gErrorMgr) gErrorMgr->error(2529, VString());
  // The kept entry is dropped as well, so the next OK counts as a first entry again.
  firstEntry_ = VString();
  first_ = true;
  startAgain(144);
}

void CPassDlg::cancel() {
  firstEntry_ = VString();
  edit_->setText(VString());
  ok_ = 0;
  end(kCancel);
}
