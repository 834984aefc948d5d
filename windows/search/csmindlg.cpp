// The minimised search box.
#include "windows/search/detail/csmindlg.h"

#include "foundation/tstring.h"
#include "frame/tstatusbar.h"
#include "platform/views/kernel/vsunken.h"
#include "windows/search/csrchdlg.h"

namespace {
VString resText(std::uint16_t id) { return VString(resString(id)); }
// The caption and borders in dialog units: the box's 21 units are its
// client area, or its two rows would not fit under the caption.
constexpr int kFrameUnits = 13;
}  // namespace

V_REGISTER(CSMinDlg, "CSMinDlg", nullptr, &VDialog::classRecord());

CSMinDlg::CSMinDlg(CSrchDlg& search, bool searching, VWindow* frame)
    : VDialog(&search, resText(168), Units{0, 0, 77, 21 + kFrameUnits}), search_(search) {
  status_ = std::make_unique<TStatusBox>(vPercent(2.60), 0, vPercent(96.10), vPercent(42.86), this, true, true);
  addControl("status", *status_, vPercent(2.60), 0, vPercent(96.10), vPercent(42.86));
  addButton("restore", resText(272), vPercent(2.60), vPercent(47.62), vPercent(45.45), vPercent(47.62),
            VCallback(std::function<void()>([this] { search_.restore(); })));
  addButton("second", resText(273), vPercent(49.35), vPercent(47.62), vPercent(49.35), vPercent(47.62),
            VCallback(this, &CSMinDlg::close));
  // The underlined letters work without Alt too.
  addKey('R', VCallback(std::function<void()>([this] { search_.restore(); })));
  for (int key : {'S', 'C'}) addKey(key, VCallback(this, &CSMinDlg::close));
  setSearching(searching);
  // The lower right corner meets the frame's client area's.
  if (frame) {
    int x = 0, y = 0, w = 0, h = 0;
    frame->getGeometry(x, y, w, h);
    setWindowRect(x + frame->clientWidth() - windowWidth(), y + frame->clientHeight() - windowHeight(), windowWidth(),
                  windowHeight());
  }
  show();
}

CSMinDlg::~CSMinDlg() = default;

void CSMinDlg::setSearching(bool on) {
  searching_ = on;
  setText("second", resText(on ? 273 : 5014));
}

void CSMinDlg::setPercent(int percent) {
  if (percent < 0) status_->setText(title());
  else status_->setPercent(percent);
}

void CSMinDlg::close() {
  if (searching_) search_.stop();
  else search_.close();
}

void CSMinDlg::activated() {
  if (gApp) gApp->setHelpContext(CSrchDlg::kHelpContext);
}

void CSMinDlg::paint(VPort& port) { sunkenEdgeAround(port, *this, "status"); }
