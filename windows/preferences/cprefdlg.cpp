// The preferences dialog.
#include "windows/preferences/cprefdlg.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "foundation/terrormgr.h"
#include "foundation/tstring.h"
#include "platform/views/kernel/vcombobox.h"
#include "store/records/cuserdata.h"
#include "platform/views/kernel/vsunken.h"
#include "windows/controls/typednames.h"
#include "windows/login/cpassdlg.h"

// Shows a user's notification settings and writes them back to the record it was given. The
// constructor fills the controls from the record, ok() checks the interval and then stores all the
// settings together, and password() runs its own dialog and stores its result apart from them. The
// sound is kept in the record as a code and in the box as a line number, with soundLine() and
// soundOfLine() translating between the two. The record is not owned and must outlive the dialog.
V_REGISTER(CPrefDlg, "CPrefDlg", nullptr, &VDialog::classRecord());

CPrefDlg::CPrefDlg(const VString& userName, CUserData* record, VWindow* owner, int* ok)
    : CPrefDlg(userName, record, owner, ok, kBuildOnly) {
  runModal();
}

CPrefDlg::CPrefDlg(const VString& userName, CUserData* record, VWindow* owner, int* ok, BuildOnly)
    : VDialog(owner, filledText(155, userName), Units{41, 17, 192, 124}), record_(record), okFlag_(ok) {
  // The flag is optional; when given, it stays 0 until ok() has stored the settings.
  if (okFlag_) *okFlag_ = 0;
  addGroupBox("frame", VString(), vPercent(5.73), vPercent(9.68), vPercent(61.46), vPercent(84.68));
  addLabel("soundLabel", VString(resString(236)), vPercent(7.29), vPercent(11.29), vPercent(46.88), vPercent(7.26));
  VFrame sound{vPercent(19.27), vPercent(20.16), vPercent(34.38), vPercent(9.68)};
  sound_ = std::make_unique<VComboBox>(sound, this, false);
  addControl("sound", *sound_, sound.x, sound.y, sound.width, sound.height);
  addLabel("iconLabel", VString(resString(467)), vPercent(7.29), vPercent(34.68), vPercent(46.88), vPercent(7.26));
  VFrame icon{vPercent(19.27), vPercent(43.55), vPercent(34.38), vPercent(9.68)};
  icon_ = std::make_unique<VComboBox>(icon, this, false);
  addControl("icon", *icon_, icon.x, icon.y, icon.width, icon.height);
  addLabel("intervalLabel", VString(resString(237)), vPercent(7.29), vPercent(58.06), vPercent(46.88), vPercent(7.26));
  interval_ = addEdit("interval", VString(), vPercent(19.27), vPercent(66.94), vPercent(9.90), vPercent(9.68));
  addLabel("seconds", VString(resString(238)), vPercent(30.73), vPercent(69.35), vPercent(16.15), vPercent(7.26));
  addCheckBox("nextUpdate", VString(resString(468)), false, vPercent(7.29), vPercent(81.45), vPercent(59.38),
              vPercent(9.68));
  addOkButton(VString(resString(5012)), vPercent(71.88), vPercent(5.65), vPercent(23.96), vPercent(12.90));
  addCancelButton(VString(resString(5011)), vPercent(71.88), vPercent(23.39), vPercent(23.96), vPercent(12.90));
  addButton("password", VString(resString(235)), vPercent(71.88), vPercent(41.13), vPercent(23.96), vPercent(12.90),
            VCallback(std::function<void()>([this] { password(); })));
  // The order of these lines is what soundLine() and soundOfLine() count on: beep at 0, chime at
  // 1, none at 2. A line added or moved here needs the same change in both.
  for (std::uint16_t text : {472, 473, 471}) sound_->insertString(VString(resString(text)), -1);
  for (std::uint16_t text : {469, 470}) icon_->insertString(VString(resString(text)), -1);
  if (record_) {
    sound_->select(soundLine(record_->notifySound()));
    icon_->select(record_->updatesIcon() ? 1 : 0);
    interval_->setText(VString(std::to_string(record_->pollSeconds())));
    setChecked("nextUpdate", record_->getShowNextUpdate());
  }
  focusControl("sound");
}

CPrefDlg::~CPrefDlg() = default;

// A code that is neither beep nor chime shows as the "none" line, and ok() then stores it as
// kSoundNone.
int CPrefDlg::soundLine(std::int16_t sound) {
  switch (sound) {
    case CUserData::kSoundBeep:
      return 0;
    case CUserData::kSoundChime:
      return 1;
    default:
      return 2;
  }
}

std::int16_t CPrefDlg::soundOfLine(int line) {
  static constexpr std::int16_t kValues[] = {CUserData::kSoundBeep, CUserData::kSoundChime, CUserData::kSoundNone};
  // The range check also covers a negative index, so a box with nothing selected gives no sound
  // instead of a read outside the table.
  return line >= 0 && line < 3 ? kValues[line] : std::int16_t{CUserData::kSoundNone};
}

void CPrefDlg::paint(VPort& port) {
  sunkenEdgeAround(port, *this, "frame");
  sunkenEdgeAround(port, *this, "interval");
}

void CPrefDlg::password() {
  VString typed;
  int ok = 0;
  // The constructor runs the dialog to its end, so `typed` and `ok` already hold the answer on the
  // next line.
  CPassDlg dialog(this, typed, ok);
  // Stored in capitals, in keeping with the password dialog, which compares its two entries
  // without regard to case. It goes into the record at once and does not wait for this dialog's
  // OK.
  if (ok && record_) record_->setPassword(upperText(typed).view());
  focusControl("ok");
}

void CPrefDlg::ok() {
  if (!record_) return;
  // Checked before it goes into 16 bits, where 65536 would wrap to 0 and
  // 40000 to a negative interval.
  std::string typed = interval_->text().str();
  // strtol sets errno on overflow but does not clear it on success, so an old value would look
  // like a failure.
  errno = 0;
  char* rest = nullptr;
  long seconds = std::strtol(typed.c_str(), &rest, 10);
  // `rest` still at the start means that no number was found, as with an empty line. Zero and
  // negative intervals are refused along with those above the limit.
  if (errno != 0 || rest == typed.c_str() || seconds < 1 || seconds > kMaxInterval) {
    if (gErrorMgr) gErrorMgr->error(2508, VString());
    interval_->setFocus();
    return;
  }
  // Nothing is stored before the interval has passed, so a refused entry leaves the record's
  // settings as they were.
  record_->setPollSeconds(static_cast<std::int16_t>(seconds));
  record_->setShowNextUpdate(isChecked("nextUpdate"));
  record_->setNotifySound(soundOfLine(sound_->selectedIndex()));
  record_->setUpdatesIcon(static_cast<std::int16_t>(icon_->selectedIndex() == 1 ? 1 : 0));
  if (okFlag_) *okFlag_ = 1;
  end(kOk);
}
