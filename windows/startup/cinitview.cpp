// The start-up view and the About box: both take their size from the
// picture, and the text line sits at a fixed place on it.
#include "windows/startup/cinitview.h"

#include "foundation/tstring.h"
#include "platform/views/pictures/vport.h"
#include "store/server/server.h"

// Sizes a dialog from its loaded picture and puts one line of text over it, which showServer can
// replace later; the delegating constructor then runs it modally or only shows it.
V_REGISTER(CInitView, "CInitView", nullptr, &VDialog::classRecord());

CInitView::CInitView(VWindow* owner, Server* server, bool about) : CInitView(owner, server, about, kBuildOnly) {
  if (about_) runModal();
  else show();
}

CInitView::CInitView(VWindow* owner, Server* server, bool about, BuildOnly)
    : VDialog(owner, VString(about ? resString(156) : ""), 0, 0, 1, 1, about ? kStandard : kPopup),
      about_(about),
      logo_("logo"),
      offsetX_(about ? 5 : 0),
      offsetY_(about ? 5 : 0),
      textFont_("Helv", 8) {
  int w = 0, h = 0;
  logo_.getSize(w, h);
  // At least 10 pixels are added to the width and the sum is made even: a picture 201 wide gives
  // 212 / 2 * 2 = 212, one 200 wide gives 211 / 2 * 2 = 210.
  if (about_) setClientSize((w + 10 + 1) / 2 * 2, h + 43);
  else setClientSize(w, h);
  centre();
  addLabel("text", VString(resString(518)), offsetX_ + 160, offsetY_ + 108, 256, 12, kCentred | kNoPrefix);
  setControlFont("text", textFont_);
  if (about_) addOkButton(VString(resString(5012)), clientWidth() / 2 - 32, h + 10, 64, 28);
  if (server) showServer(server);
}

CInitView::~CInitView() = default;

void CInitView::showServer(Server* server) {
  if (server) setText("text", server->companyName());
}

void CInitView::paint(VPort& port) { port.copyBitmap(logo_, offsetX_, offsetY_); }

void CInitView::close() {
  if (about_) end(kOk);
}
