// The view's push button: its classic face, its pictures, and the click
// that counts only when the button is let go over it.
#include "windows/controls/tviewbutton.h"

#include "platform/views/drag/vbox.h"
#include "platform/views/pictures/vport.h"

namespace {

// Draws a push button and turns a mouse press into an action. mouseDown captures the mouse and
// starts tracking, mouseMove flips pressed_ as the pointer leaves and re-enters, and mouseUp calls
// press() only for a release inside. tracking_ says that a press is under way, pressed_ how the
// face looks; painting depends on the second alone.
constexpr VColorRef kFace = vRgb(192, 192, 192);
constexpr VColorRef kLight = vRgb(255, 255, 255);
constexpr VColorRef kShadow = vRgb(128, 128, 128);
constexpr VColorRef kBlack = vRgb(0, 0, 0);

}  // namespace

TViewButton::TViewButton() = default;

TViewButton::TViewButton(VWindow* parent, int x, int y, int width, int height, const VString& label, const VFont* font)
    : label_(label), font_(font) {
  create(parent, x, y, width, height, kPlain);
}

TViewButton::TViewButton(VWindow* parent, int x, int y, const char* up, const char* pressed, const char* disabled)
    : up_(std::make_unique<TBitMap>(up)),
      down_(std::make_unique<TBitMap>(pressed)),
      disabled_(std::make_unique<TBitMap>(disabled)) {
  // The up picture has to be loaded before create, which takes its size.
  int w = 0, h = 0;
  up_->getSize(w, h);
  create(parent, x, y, w, h, kPlain);
}

TViewButton::~TViewButton() = default;

void TViewButton::setLabel(const VString& label) {
  label_ = label;
  update();
}

bool TViewButton::press() {
  // Checked here as well as in mouseDown, so a button disabled while held down does not run its
  // action.
  if (!isEnabled()) return false;
  action_();
  return true;
}

void TViewButton::paintArea(VPort& port, int, int, int, int) {
  int w = width(), h = height();
  if (up_) {
    TBitMap* picture = !isEnabled() ? disabled_.get() : pressed_ ? down_.get() : up_.get();
    // A pressed or disabled picture that did not load is replaced by the up picture.
    if (!picture || !picture->hasBitmap()) picture = up_.get();
    port.copyBitmap(*picture, 0, 0);
    return;
  }
  vFillBox(port, 0, 0, w, h, kFace);
  vEdge(port, 0, 0, w, h, kBlack, kBlack);
  if (pressed_) {
    vEdge(port, 1, 1, w - 2, h - 2, kShadow, kFace);
  } else {
    vEdge(port, 1, 1, w - 2, h - 2, kLight, kShadow);
    vEdge(port, 2, 2, w - 4, h - 4, kLight, kShadow);
  }
  // The label moves one pixel right and down with the pressed face, from 3, 2 to 4, 3.
  int shift = pressed_ ? 1 : 0;
  VColorRef text = isEnabled() ? kBlack : kShadow;
  vDrawTextBox(port.display(), 3 + shift, 2 + shift, w - 6, h - 4, label_.view(), font_, text,
               kTextCentre | kTextVCentre);
}

void TViewButton::mouseDown(int, int) {
  if (!isEnabled()) return;
  tracking_ = pressed_ = true;
  captureMouse();
  repaint();
}

void TViewButton::mouseMove(int x, int y) {
  if (!tracking_) return;
  bool now = inside(x, y);
  // Moves that do not cross the button's edge cause no repaint.
  if (now == pressed_) return;
  pressed_ = now;
  repaint();
}

void TViewButton::mouseUp(int x, int y) {
  if (!tracking_) return;
  tracking_ = false;
  releaseMouse();
  bool click = pressed_ && inside(x, y);
  // Cleared and repainted before press(), so the action runs with the button already drawn up.
  pressed_ = false;
  repaint();
  if (click) press();
}

V_REGISTER(TViewButton, "TViewButton", vCreate<TViewButton>, &VMouseView::classRecord());
