// The user information dialog.
#include "windows/users/cuserdlg.h"
#include "windows/users/usermailsettings.h"

#include <algorithm>

#include "foundation/pictures/tbitmap.h"
#include "foundation/terrormgr.h"
#include "foundation/tstring.h"
#include "frame/window/ctopview.h"
#include "platform/views/drag/vbox.h"
#include "platform/views/kernel/vtexteditor.h"
#include "platform/views/pictures/vport.h"
#include "store/directory/tdirectory.h"
#include "store/directory/tuser.h"
#include "store/records/cuserdata.h"
#include "store/records/cuserpict.h"
#include "store/records/cuserquick.h"
#include "store/server/server.h"
#include "platform/views/kernel/vsunken.h"
#include "windows/picturechooser/tbitmapselect.h"

namespace {

// Shows one person's pen name, description and picture, and lets them be changed unless opened
// read-only. Edits stay in the controls and in new_ until ok, which puts the pen name and picture
// into the caller's record but writes the description to the directory itself. Storing the record
// is left to the opener, which checks the flag first. The record is borrowed and must outlive the
// dialog.
constexpr VColorRef kWhite = vRgb(255, 255, 255);
constexpr VColorRef kShadow = vRgb(128, 128, 128);

}  // namespace

V_REGISTER(CUserDlg, "CUserDlg", nullptr, &VDialog::classRecord());

CUserDlg::CUserDlg(CTopView& frame, VWindow* owner, const VString& userName, CUserData* record, int* ok, bool readOnly)
    : CUserDlg(frame, owner, userName, record, ok, readOnly, kBuildOnly) {
  // Without a record the building constructor has already reported the error and made no controls,
  // so there is nothing to run.
  if (opened_) runModal();
}

CUserDlg::CUserDlg(CTopView& frame, VWindow* owner, const VString& userName, CUserData* record, int* ok, bool readOnly,
                   BuildOnly)
    : VDialog(owner, filledText(175, userName), Units{41, 17, 211, 187}),
      frame_(frame),
      record_(record),
      okFlag_(ok),
      readOnly_(readOnly) {
  if (okFlag_) *okFlag_ = 0;
  if (!record_) {
    if (gErrorMgr) gErrorMgr->error(2544, VString());
    return;
  }
  opened_ = true;
  // For the logged-in user the frame's own entry is used, so a changed description shows there at
  // once. Any other entry is looked up and kept in ownedEntry_; entry_ is the pointer used in both
  // cases and may be null.
  if (frame_.user() && userName.view() == frame_.userName().view()) {
    entry_ = frame_.user();
  } else if (TDirectory* directory = frame_.server() ? frame_.server()->directory() : nullptr) {
    ownedEntry_ = directory->findEntry(userName);
    entry_ = ownedEntry_.get();
  }
  const double buttonTops[] = {3.74, 16.58, 29.41, 42.25};
  addOkButton(VString(resString(5012)), vPercent(73.46), vPercent(buttonTops[0]), vPercent(21.80), vPercent(8.56),
              !readOnly_);
  addCancelButton(VString(resString(readOnly_ ? 5014 : 5011)), vPercent(73.46), vPercent(buttonTops[1]),
                  vPercent(21.80), vPercent(8.56), readOnly_);
  addButton("picture", VString(resString(295)), vPercent(73.46), vPercent(buttonTops[2]), vPercent(21.80),
            vPercent(8.56), VCallback(std::function<void()>([this] { choosePicture(); })));
  // The mail settings are the mail gateway's dialog, when the program has
  // one.
  addButton("mail", VString(resString(535)), vPercent(73.46), vPercent(buttonTops[3]), vPercent(21.80), vPercent(8.56),
            VCallback(std::function<void()>([this] {
              if (userMailSettings() && entry_) userMailSettings()(this, frame_, entry_, readOnly_);
            })));
  // The button works only when a handler is installed and an entry was found; the callback tests
  // both again before calling.
  enableControl("mail", userMailSettings() && entry_);
  addGroupBox("penFrame", VString(), vPercent(1.90), vPercent(59.89), vPercent(59.24), vPercent(14.44));
  addLabel("penNameLabel", VString(resString(296)), vPercent(3.32), vPercent(60.96), vPercent(37.91), vPercent(4.81));
  const VString& pen = record_->getPenName();
  if (readOnly_) {
    // Read-only text is a plain label, where kNoPrefix keeps an ampersand in a name from being
    // taken as a shortcut mark.
    addLabel("penName", pen, vPercent(2.84), vPercent(66.31), vPercent(57.35), vPercent(6.42), kNoPrefix);
  } else {
    penName_ = addEdit("penName", pen, vPercent(2.84), vPercent(66.31), vPercent(57.35), vPercent(6.42));
  }
  addGroupBox("descriptionFrame", VString(), vPercent(1.90), vPercent(77.54), vPercent(93.84), vPercent(19.79));
  addLabel("descriptionLabel", VString(resString(297)), vPercent(3.32), vPercent(78.61), vPercent(37.91),
           vPercent(4.81));
  VString description = entry_ ? entry_->fullName() : VString();
  if (readOnly_) {
    addLabel("description", description, vPercent(2.84), vPercent(83.96), vPercent(91.94), vPercent(12.30),
             kNoPrefix | kWordBreak);
  } else {
    int w = clientWidth(), h = clientHeight();
    description_ =
        std::make_unique<VTextEditor>(this, vDialogUnits(vPercent(2.84), w), vDialogUnits(vPercent(83.96), h),
                                      vDialogUnits(vPercent(91.94), w), vDialogUnits(vPercent(12.30), h), 0);
    addControl("description", *description_, vPercent(2.84), vPercent(83.96), vPercent(91.94), vPercent(12.30));
    description_->setText(description);
    // Read back from the editor and not taken from description, so that anything the editor alters
    // on the way in does not count as an edit when ok compares.
    shownDescription_ = description_->text();
  }
  // With no directory entry there is nowhere to store a description.
  if (!entry_) enableControl("description", false);
  if (readOnly_) {
    showControl("ok", false);
    enableControl("picture", false);
  }
  default_ = std::make_unique<TBitMap>("defaultuser");
  focusControl(readOnly_ ? "cancel" : "penName");
}

CUserDlg::~CUserDlg() = default;

// The one shared instance, created on first use; a mail gateway assigns its handler through the
// returned reference.
UserMailSettings& userMailSettings() {
  static UserMailSettings settings;
  return settings;
}

// A picture chosen in this session wins over the record's, and the default stands in when the
// record has none. The pointer is borrowed, and replacing or moving new_ can invalidate it.
const TBitMap* CUserDlg::shownPicture() const {
  if (new_) return new_.get();
  if (record_ && record_->pictPart() && record_->pictPart()->picture()) return record_->pictPart()->picture();
  return default_.get();
}

void CUserDlg::choosePicture() {
  std::unique_ptr<TBitMap> picture = TBitMapSelect::choosePicture(this, 64, 64, 3, 3);
  // A cancelled choice returns null and keeps the picture shown before.
  if (picture) takeNewPicture(std::move(picture));
  focusControl("ok");
}

void CUserDlg::takeNewPicture(std::unique_ptr<TBitMap> picture) {
  if (!picture) return;
  // Held here only; the record is not touched until ok, so cancelling drops the choice.
  new_ = std::move(picture);
  update();
}

void CUserDlg::ok() {
  if (!record_) return;
  // Written only after a real edit, and only when the record has the part that holds the pen name.
  if (penName_ && penName_->isModified() && record_->quickPart()) record_->quickPart()->setPenName(penName_->text());
  if (description_ && entry_) {
    VString typed = description_->text();
    // An unchanged description causes no directory write.
    if (typed.view() != shownDescription_.view()) {
      entry_->setFullName(typed);
      if (TDirectory* directory = frame_.server() ? frame_.server()->directory() : nullptr) {
        directory->updateEntry(*entry_);
      }
    }
  }
  // The record takes the picture over, leaving new_ empty.
  if (new_) record_->setPict(std::move(new_));
  if (okFlag_) *okFlag_ = 1;
  end(kOk);
}

void CUserDlg::paint(VPort& port) {
  sunkenEdgeAround(port, *this, "penFrame");
  sunkenEdgeAround(port, *this, "descriptionFrame");
  auto* picture = const_cast<TBitMap*>(shownPicture());
  if (!picture) return;
  int w = 0, h = 0;
  picture->getSize(w, h);
  // A larger picture shows its top-left corner.
  w = std::min(w, kPictureArea);
  h = std::min(h, kPictureArea);
  // Centres the picture in its square area: one 10 units narrower than the area moves 5 to the
  // right of the margin, and one that fills it starts at the margin.
  int x = (kPictureArea - w) / 2 + kPictureMargin, y = (kPictureArea - h) / 2 + kPictureMargin;
  // The frame is 2 wide on each side, hence 4 more in both directions and the picture 2 further
  // in. Source and target sizes are equal, so nothing is scaled.
  vBevel(port, x, y, w + 4, h + 4, false, kWhite, kShadow, kNoFace, 2);
  port.stretchBitmap(*picture, 0, 0, w, h, x + 2, y + 2, w, h, SRCCOPY);
}
