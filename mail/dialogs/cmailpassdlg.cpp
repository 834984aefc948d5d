// The PostMaster's question for a mailbox password.
#include "mail/dialogs/cmailpassdlg.h"

#include "foundation/tstring.h"
#include "mail/mailbox/tmailbox.h"
#include "platform/views/kernel/vsunken.h"
#include "platform/win/winstring.h"
#include "windows/controls/teditpassword.h"

V_REGISTER(CMailPassDlg, "CMailPassDlg", nullptr, &VDialog::classRecord());

namespace {

// The mailbox as the supervisor knows it: its system and its login name.
std::string question(const TMailBox& mailbox) {
  std::string system = resString(TMailBox::kindTextId(mailbox.mailSystemKind));
  return wsprintf(512, resString(7561), system.c_str(), mailbox.loginName.str().c_str());
}

}  // namespace

// The box has come and gone when this constructor returns; the kBuildOnly one below sets it up
// without running it.
CMailPassDlg::CMailPassDlg(VWindow* owner, const TMailBox& mailbox, std::optional<std::string>& answer)
    : CMailPassDlg(owner, mailbox, answer, kBuildOnly) {
  runModal();
}

CMailPassDlg::CMailPassDlg(VWindow* owner, const TMailBox& mailbox, std::optional<std::string>& answer, BuildOnly)
    : VDialog(owner, VString(resString(7560)), Units{0, 0, 200, 96}), answer_(answer) {
  // Clears what the caller passed in, so an old value can't be taken for a password after Cancel.
  answer_.reset();
  centre();
  addGroupBox("panel", VString(), vPercent(4.00), vPercent(6.00), vPercent(92.00), vPercent(66.00));
  // The label carries a login name, so kNoPrefix keeps an ampersand in it visible instead of
  // turning it into a shortcut mark.
  addLabel("question", VString(question(mailbox)), vPercent(8.00), vPercent(11.00), vPercent(84.00), vPercent(30.00),
           kWordBreak | kNoPrefix);
  addLabel("passwordLabel", VString(resString(5090)), vPercent(8.00), vPercent(44.00), vPercent(84.00), vPercent(9.00));
  VFrame place{vPercent(8.00), vPercent(54.00), vPercent(84.00), vPercent(12.00)};
  password_ = std::make_unique<TEditPassword>(place, this, VEditLine::kBorder);
  addControl("password", *password_, place.x, place.y, place.width, place.height);
  addOkButton(VString(resString(5012)), vPercent(14.00), vPercent(78.00), vPercent(30.00), vPercent(15.00));
  addCancelButton(VString(resString(5011)), vPercent(56.00), vPercent(78.00), vPercent(30.00), vPercent(15.00));
  focusControl("password");
}

// Stands here because deleting password_ needs the full TEditPassword, which the header only
// declares.
CMailPassDlg::~CMailPassDlg() = default;

void CMailPassDlg::paint(VPort& port) { sunkenEdgeAround(port, *this, "panel"); }

void CMailPassDlg::ok() {
  // OK on an empty field still sets the answer, to an empty string; a caller tells that from
  // Cancel by has_value(), not by the text's length.
  answer_ = password_->text().str();
  end(kOk);
}
