// The Stickers window: a "Close" button over a scrolling panel of sticker
// buttons, whose drags into comments and onto the toolbar are the
// buttons' own.
#include "windows/stickers/cstikdlg.h"

#include <cstdlib>
#include <string>

#include "foundation/tstring.h"
#include "frame/toolbar/tgraphicbutton.h"
#include "store/records/cuserdata.h"
#include "platform/views/kernel/vsunken.h"

// Fills a resizable window with one button per number in a range read from a resource text, and
// keeps the window's place and visibility in the user's record. The constructor restores the
// stored rectangle, builds the buttons and hands them to the panel; a later move or resize writes
// the rectangle back. Closing only hides the window, so the buttons and the panel live until
// destruction.
V_REGISTER(CStikDlg, "CStikDlg", nullptr, &VDialog::classRecord());

// The collection does not free the words, so they are deleted here whether or not the text parses.
// "3 7" gives 3 and 7; "7 3" returns false although both outputs have been written.
bool CStikDlg::range(const VString& text, int& first, int& last) {
  std::unique_ptr<VOrdCollect> words(TString(text).splitWords(false, false, nullptr));
  bool named = words && words->count() >= 2;
  if (named) {
    first = std::atoi(static_cast<VString*>(words->at(0))->str().c_str());
    last = std::atoi(static_cast<VString*>(words->at(1))->str().c_str());
  }
  if (words) {
    for (VObject* word : *words) delete word;
  }
  return named && first >= 0 && first <= last;
}

CStikDlg::CStikDlg(VWindow* owner, CUserData* user)
    : VDialog(owner, VString(resString(173)), Units{250, 100, 49, 96}, kCaption | kSystemMenu | kSizingBorder),
      user_(user),
      font_("Helv", 11) {
  setMinimumWindowSize(kMinimumWidth, kMinimumHeight);
  if (user_) {
    const CUserData::Rect& r = user_->stickersRect();
    setWindowRect(r.left, r.top, r.width, r.height);
  }
  addButton("close", VString(resString(5014)), 0, 0, 40, kCloseHeight,
            VCallback(std::function<void()>([this] { close(); })));
  setControlFont("close", font_);
  bindPlainMnemonic("close");
  panel_ = std::make_unique<TToolbar>(0, kCloseHeight, clientWidth(), clientHeight() - kCloseHeight, this,
                                      TGraphicButton::kPictures, TToolbar::DropMethods{}, 60, false,
                                      TToolbar::kVerticalScrollBar);
  addControl("panel", *panel_, 0, kCloseHeight, clientWidth(), clientHeight() - kCloseHeight);
  int first = 0, last = -1;
  if (range(VString(resString(111)), first, last)) {
    for (int n = first; n <= last; ++n) {
      buttons_.add(new TGraphicButton(this, n, nullptr, nullptr, nullptr, nullptr, 0, false, TGraphicButton::kSticker));
    }
  }
  panel_->setButtons(&buttons_);
  panel_->show();
  if (user_ && user_->getStickersShown()) show();
}

CStikDlg::~CStikDlg() {
  // The panel goes first: it only refers to the buttons.
  panel_.reset();
  for (VObject* button : buttons_) delete button;
}

void CStikDlg::storeRect() {
  if (!user_) return;
  user_->setStickersRect(CUserData::Rect{windowX(), windowY(), windowWidth(), windowHeight()});
}

void CStikDlg::moved(int, int) { storeRect(); }

void CStikDlg::resized(int width, int height) {
  // There is no panel until late in the constructor, so an earlier size change only stores the
  // rectangle. The panel takes what is left under the button: a client height of 96 gives it 80.
  if (panel_) panel_->setGeometry(0, kCloseHeight, width, height - kCloseHeight);
  storeRect();
  update();
}

void CStikDlg::paint(VPort& port) {
  if (panel_) sunkenEdge(port, panel_->x() - 1, panel_->y() - 1, panel_->width() + 2, panel_->height() + 2);
}

void CStikDlg::close() {
  hide();
  if (user_) user_->setStickersShown(false);
}
