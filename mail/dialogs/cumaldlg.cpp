// The mail information of a user.
#include "mail/dialogs/cumaldlg.h"

#include "foundation/terrormgr.h"
#include "foundation/tstring.h"
#include "frame/window/ctopview.h"
#include "platform/views/kernel/vcombobox.h"
#include "platform/views/kernel/vsunken.h"
#include "platform/win/winmsgbox.h"
#include "platform/win/winstring.h"
#include "store/directory/tdirectory.h"
#include "store/directory/tuser.h"
#include "store/server/server.h"

V_REGISTER(CUMalDlg, "CUMalDlg", nullptr, &VDialog::classRecord());

namespace {
constexpr std::uint16_t kSystemTexts[] = {529, 530, 531, 532, 533};
}  // namespace

// Returns only when the dialog has been closed; by then ok() has written any changes to the entry.
CUMalDlg::CUMalDlg(VWindow* owner, CTopView& frame, TUser* entry, bool readOnly, MailSystemQuery installed)
    : CUMalDlg(owner, frame, entry, readOnly, std::move(installed), kBuildOnly) {
  runModal();
}

// `entry` may be null: the title then has no name, the box is unchecked and the list starts on the
// line for kind 0. The entry is not copied, so it must outlive the dialog.
CUMalDlg::CUMalDlg(VWindow* owner, CTopView& frame, TUser* entry, bool readOnly, MailSystemQuery installed, BuildOnly)
    : VDialog(owner, VString(wsprintf(257, resString(528), entry ? entry->name().str() : std::string())),
              Units{100, 17, 133, 142}),
      frame_(frame),
      entry_(entry),
      readOnly_(readOnly),
      installed_(std::move(installed)) {
  addGroupBox("panel", VString(), vPercent(9.02), vPercent(7.75), vPercent(81.20), vPercent(67.61));
  addCheckBox("connect", VString(resString(525)), entry_ && (entry_->flags & TUser::kMailFlag) != 0, vPercent(15.04),
              vPercent(14.79), vPercent(60.15), vPercent(8.45));
  addLabel("kindLabel", VString(resString(526)), vPercent(15.04), vPercent(28.87), vPercent(36.84), vPercent(6.34));
  VFrame list{vPercent(15.04), vPercent(36.62), vPercent(69.92), vPercent(33.80)};
  kinds_ = std::make_unique<VComboBox>(list, this, false);
  for (std::uint16_t text : kSystemTexts) kinds_->insertString(VString(resString(text)), -1);
  // The lines must be in the list before one of them can be selected.
  kinds_->select(lineOfKind(entry_ ? entry_->mailSystem : 0));
  // A drop-down list shows one line closed; the height is the open list's.
  addControl("kind", *kinds_, list.x, list.y, list.width, vPercent(8.45));
  addLabel("mailNameLabel", VString(resString(527)), vPercent(15.04), vPercent(52.82), vPercent(60.15), vPercent(6.34));
  VString name = entry_ ? entry_->mailName : VString();
  if (readOnly_) {
    // A label replaces the edit field, and mailName_ stays null. kNoPrefix shows an ampersand in
    // the name as it is instead of underlining the next letter.
    addLabel("mailName", name, vPercent(15.04), vPercent(60.56), vPercent(69.92), vPercent(8.45), kNoPrefix);
  } else {
    mailName_ = addEdit("mailName", name, vPercent(15.04), vPercent(60.56), vPercent(69.92), vPercent(8.45));
  }
  addOkButton(VString(resString(5012)), vPercent(10.53), vPercent(83.80), vPercent(34.59), vPercent(9.86));
  addCancelButton(VString(resString(readOnly_ ? 5014 : 5011)), vPercent(54.14), vPercent(83.80), vPercent(34.59),
                  vPercent(9.86), readOnly_);
  // With OK hidden, the Cancel button, here under another text, is the only one left, so it
  // becomes the default and takes the focus.
  if (readOnly_) {
    enableControl("connect", false);
    enableControl("kind", false);
    showControl("ok", false);
    setDefaultButton("cancel");
    focusControl("cancel");
  } else {
    focusControl("connect");
  }
}

CUMalDlg::~CUMalDlg() = default;

int CUMalDlg::lineOfKind(std::uint16_t kind) {
  switch (kind) {
    case 1:
      return 4;
    case 2:
      return 0;
    case 3:
      return 1;
    case 4:
      return 2;
    default:
      return 3;
  }
}

std::uint16_t CUMalDlg::kindOfLine(int line) {
  switch (line) {
    case 0:
      return 2;
    case 1:
      return 3;
    case 2:
      return 4;
    case 4:
      return 1;
    default:
      return 0;
  }
}

void CUMalDlg::paint(VPort& port) { sunkenEdgeAround(port, *this, "panel"); }

void CUMalDlg::ok() {
  // Nothing can be written in these cases, so OK ends the dialog as Cancel would.
  if (readOnly_ || !entry_) {
    end(kCancel);
    return;
  }
  int line = kinds_->selectedIndex();
  std::uint16_t kind = kindOfLine(line);
  // Kinds 1, 3 and 4 go through the VIM system, 0 and 2 through MAPI.
  int system = kind == 1 || kind == 3 || kind == 4 ? 1 : 0;
  if (!mailSystemInstalled(installed_, system)) {
    std::string question = wsprintf(1024, resString(540), kinds_->text(line).str());
    if (MessageBox(this, question, resString(541), MB_YESNO | MB_ICONEXCLAMATION) != IDYES) return;
  }
  // The entry changes only once the answer is known, so that No and a later
  // Cancel leave it as it came.
  if (mailName_ && mailName_->isModified()) entry_->mailName = mailName_->text();
  entry_->setMailFlag(isChecked("connect"));
  entry_->mailSystem = kind;
  // The directory gets the entry after all its fields are set. Without a home server or its
  // directory, the change stays in the entry object alone.
  Server* home = frame_.findServer(VString());
  if (home && home->directory()) home->directory()->updateEntry(*entry_);
  end(kOk);
}
