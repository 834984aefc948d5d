// The mail system choice of Send as Mail.
#include "mail/dialogs/cmaildlg.h"

#include "foundation/tstring.h"
#include "windows/controls/tmultilistbox.h"
#include "platform/views/kernel/vsunken.h"
#include "platform/views/pictures/vicon.h"

V_REGISTER(CMailDlg, "CMailDlg", nullptr, &VDialog::classRecord());

namespace {
// The lines in order: Microsoft Mail, cc:Mail, Notes, MAPI, VIM.
constexpr std::uint16_t kSystemTexts[] = {529, 530, 531, 532, 533};
}  // namespace

// Builds the box through the other constructor, then runs it, so the choice is final once the
// object exists. Virtual calls during the run stop at CMailDlg; a subclass's paint() or ok() would
// not be used.
CMailDlg::CMailDlg(VWindow* owner, std::int16_t& choice) : CMailDlg(owner, choice, kBuildOnly) { runModal(); }

CMailDlg::CMailDlg(VWindow* owner, std::int16_t& choice, BuildOnly)
    : VDialog(owner, VString(resString(501)), Units{0, 0, 192, 122}), choice_(choice) {
  // Written first, so leaving the box by a way other than ok() needs no code here to report a
  // cancel.
  choice_ = kCancelled;
  centre();
  addGroupBox("panel", VString(), vPercent(3.13), vPercent(5.74), vPercent(93.75), vPercent(64.75));
  addLabel("question", VString(resString(502)), vPercent(25.00), vPercent(9.84), vPercent(68.23), vPercent(23.77),
           kWordBreak);
  VFrame place{vPercent(6.77), vPercent(38.52), vPercent(86.46), vPercent(25.41)};
  list_ = std::make_unique<TMultiListBox>(place, this, TMultiListBox::kBorder | TMultiListBox::kSingleSelection);
  for (std::uint16_t text : kSystemTexts) list_->insertString(VString(resString(text)), -1);
  list_->setCurSel(0);
  list_->setDoubleClickAction(VCallback(std::function<void()>([this] { ok(); })));
  addControl("systems", *list_, place.x, place.y, place.width, place.height);
  addOkButton(VString(resString(5012)), vPercent(19.79), vPercent(79.51), vPercent(22.92), vPercent(13.11));
  addCancelButton(VString(resString(5011)), vPercent(55.73), vPercent(79.51), vPercent(22.92), vPercent(13.11));
  focusControl("systems");
}

// Defined here, where TMultiListBox is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
CMailDlg::~CMailDlg() = default;

void CMailDlg::paint(VPort& port) {
  sunkenEdgeAround(port, *this, "panel");
  VIcon icon;
  if (icon.loadStock(IDI_QUESTION)) icon.draw(port, 26, 26);
}

void CMailDlg::ok() {
  int line = list_->curSel();
  choice_ = line == 0 || line == 3 ? kMapi : kVim;
  end(kOk);
}
