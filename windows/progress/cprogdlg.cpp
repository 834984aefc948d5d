// The progress box.
#include "windows/progress/cprogdlg.h"

#include "foundation/tstring.h"
#include "platform/views/kernel/vnotifier.h"
#include "platform/views/kernel/vsunken.h"

namespace {
// Builds and shows the box in the constructor, after which the caller drives it through setText
// and setPercent. Stopping is cooperative: cancel raises the caller's flag and the caller has to
// look at it. Button presses can arrive while messages are let through, which setText and
// activated do. The flag is held by pointer, so it must outlive the box.
constexpr VColorRef kBar = vRgb(0, 0, 128);
}  // namespace

V_REGISTER(CProgDlg, "CProgDlg", nullptr, &VDialog::classRecord());

CProgDlg::CProgDlg(VWindow* owner, const VString& message, std::int16_t* stopFlag, bool withPercent)
    : VDialog(owner, VString(resString(322)), Units{81, 18, 163, 109}), stopFlag_(stopFlag) {
  centre();
  addLabel("message", message, vPercent(28.83), vPercent(9.17), vPercent(63.80), vPercent(53.21),
           kWordBreak | kNoPrefix);
  // Only its place counts: the paint draws an edge round it.
  addGroupBox("frame", VString(), vPercent(6.13), vPercent(7.34), vPercent(87.73), vPercent(56.88));
  showControl("frame", false);
  if (withPercent) {
    percentBox_ = std::make_unique<TStatusBox>(0, 0, 0, 0, this, false, true);
    percentBox_->setForeground(kBar);
    addControl("percent", *percentBox_, vPercent(6.13), vPercent(68.81), vPercent(87.73), vPercent(8.26));
    percentBox_->setPercent(0);
  }
  addButton("stop", VString(resString(239)), vPercent(38.04), vPercent(82.57), vPercent(22.09), vPercent(12.84),
            VCallback(std::function<void()>([this] { cancel(); })), true);
  icon_.loadPicture("logo1icon");
  show();
  // The button exists in both cases; without a flag it is merely hidden, and the mouse is not
  // captured.
  if (stopFlag_) {
    focusControl("stop");
    captureMouse("stop");
  } else {
    showControl("stop", false);
  }
}

CProgDlg::~CProgDlg() { releaseMouse(); }

void CProgDlg::setText(const VString& message) {
  // The qualified name is needed because the one-argument setText hides the two-argument one of
  // VDialog.
  VDialog::setText("message", message);
  VNotifier::instance().yield();
}

void CProgDlg::setPercent(int percent) {
  if (percentBox_) percentBox_->setPercent(percent);
}

void CProgDlg::paint(VPort& port) {
  int x, y, w, h;
  // The field reaches two pixels beyond the bar on each side, hence 4 more in width and height.
  if (percentBox_ && controlRect("percent", x, y, w, h)) sunkenField(port, x - 2, y - 2, w + 4, h + 4);
  if (controlRect("frame", x, y, w, h)) sunkenEdge(port, x - 1, y - 1, w + 2, h + 2);
  icon_.draw(port, 25, 30);
}

void CProgDlg::activated() { VNotifier::instance().yield(); }

// Does not end the dialog. The flag is never cleared in this class, so the caller must start it at
// 0.
void CProgDlg::cancel() {
  if (stopFlag_) *stopFlag_ = 1;
}
