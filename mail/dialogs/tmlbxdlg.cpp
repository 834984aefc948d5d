// The mailbox settings dialog.
#include "mail/dialogs/tmlbxdlg.h"

#include "foundation/terrormgr.h"
#include "foundation/tstring.h"
#include "mail/mailbox/tmbmapi.h"
#include "platform/views/kernel/vsunken.h"
#include "platform/win/winstring.h"
#include "windows/controls/teditpassword.h"
#include "windows/controls/typednames.h"

V_REGISTER(TMlBxDlg, "TMlBxDlg", nullptr, &VDialog::classRecord());

// The object is complete before it runs, and the constructor returns only after the dialog has
// closed.
TMlBxDlg::TMlBxDlg(VWindow* owner, TMailBox* mailbox, bool installed, bool* changed)
    : TMlBxDlg(owner, mailbox, installed, changed, kBuildOnly) {
  runModal();
}

// `mailbox` must not be null, as its fields fill the controls. The mailbox and the changed flag
// are kept as pointers and must outlive the dialog.
TMlBxDlg::TMlBxDlg(VWindow* owner, TMailBox* mailbox, bool installed, bool* changed, BuildOnly)
    : VDialog(owner, VString(wsprintf(257, resString(5087), systemName(mailbox))), Units{24, 25, 157, 170}),
      mailbox_(mailbox),
      changed_(changed) {
  // The note does not stop the dialog: the settings can still be edited for a mail system that is
  // not installed here.
  if (!installed && gErrorMgr) gErrorMgr->error(7526, VString(systemName(mailbox)));
  addGroupBox("panel", VString(), vPercent(3.82), vPercent(5.88), vPercent(91.72), vPercent(74.12));
  addLabel("loginLabel", VString(resString(5089)), vPercent(7.01), vPercent(8.24), vPercent(84.71), vPercent(5.88));
  login_ = addEdit("login", mailbox_->loginName, vPercent(6.37), vPercent(14.12), vPercent(85.99), vPercent(7.06));
  addLabel("passwordLabel", VString(resString(5090)), vPercent(7.01), vPercent(23.53), vPercent(84.71), vPercent(5.88));
  VFrame place{vPercent(6.37), vPercent(29.41), vPercent(85.99), vPercent(7.06)};
  password_ = std::make_unique<TEditPassword>(place, this, VEditLine::kBorder);
  password_->setText(mailbox_->password);
  addControl("password", *password_, place.x, place.y, place.width, place.height);
  addLabel("dataPathLabel", VString(resString(5091)), vPercent(7.01), vPercent(38.82), vPercent(84.71), vPercent(5.88));
  dataPath_ = addEdit("dataPath", mailbox_->dataPath, vPercent(6.37), vPercent(44.71), vPercent(85.99), vPercent(7.06));
  // Local system mail reads the user's own mail store: it has no path.
  if (mailbox_->isKindOf(TMBMAPI::classRecord())) enableControl("dataPath", false);
  addCheckBox("ignoreForeign", VString(resString(5100)), (mailbox_->flags & TMailBox::kIgnoreForeign) != 0,
              vPercent(7.01), vPercent(58.24), vPercent(84.08), vPercent(7.06));
  addCheckBox("deleteReceived", VString(resString(5099)), (mailbox_->flags & TMailBox::kDeleteReceived) != 0,
              vPercent(7.01), vPercent(68.82), vPercent(84.08), vPercent(7.06));
  addOkButton(VString(resString(5012)), vPercent(14.65), vPercent(85.88), vPercent(29.94), vPercent(10.00));
  addCancelButton(VString(resString(5011)), vPercent(55.41), vPercent(85.88), vPercent(29.94), vPercent(10.00));
  focusControl("login");
}

TMlBxDlg::~TMlBxDlg() = default;

// Anything that is not a TMBMAPI counts as VIM; a null mailbox counts as MAPI.
const char* TMlBxDlg::systemName(const TMailBox* mailbox) {
  return mailbox && !mailbox->isKindOf(TMBMAPI::classRecord()) ? "VIM" : "MAPI";
}

void TMlBxDlg::paint(VPort& port) { sunkenEdgeAround(port, *this, "panel"); }

// Each setting is written only when it was edited or differs, so the caller learns of a change
// only when there was one.
void TMlBxDlg::ok() {
  bool changed = false;
  if (login_->isModified()) {
    mailbox_->loginName = login_->text();
    changed = true;
  }
  if (password_->isModified()) {
    mailbox_->password = password_->text();
    changed = true;
  }
  if (dataPath_->isModified()) {
    // Only the path is trimmed; the login name and the password are taken exactly as typed.
    mailbox_->dataPath = trimmedText(dataPath_->text());
    changed = true;
  }
  bool ignore = isChecked("ignoreForeign"), remove = isChecked("deleteReceived");
  // The boxes are compared with the stored bits, so one switched on and off again counts as no
  // change.
  if (ignore != ((mailbox_->flags & TMailBox::kIgnoreForeign) != 0) ||
      remove != ((mailbox_->flags & TMailBox::kDeleteReceived) != 0)) {
    // Both bits are cleared and then set from the boxes, while all other bits stay. With flags 5,
    // the first box off and the second on, 5 loses its bit 1 and becomes 4, and adding 2 gives 6.
    // The cast is needed because the arithmetic is done in int.
    mailbox_->flags =
        static_cast<std::int16_t>((mailbox_->flags & ~(TMailBox::kIgnoreForeign | TMailBox::kDeleteReceived)) |
                                  (ignore ? TMailBox::kIgnoreForeign : 0) | (remove ? TMailBox::kDeleteReceived : 0));
    changed = true;
  }
  // The caller's flag is set but never cleared, so one flag can gather the changes of several
  // dialogs. It may be null.
  if (changed && changed_) *changed_ = true;
  end(kOk);
}
