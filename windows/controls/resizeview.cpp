// The splitter bar: its face, its caption and the band it drags over its
// parent, drawn with XOR so that drawing it twice leaves no trace.
#include "windows/controls/resizeview.h"

#include "platform/views/drag/vbox.h"
#include "platform/views/drag/vcursor.h"
#include "platform/views/drag/vwindowdisplay.h"
#include "platform/views/pictures/vport.h"

namespace {
// Drags a boundary without moving the bar itself. Pressing the button colours the bar, opens a
// display on the parent and draws an XOR band; each move redraws the band, and release erases it
// and hands the final screen y to the handler. band_ remembers where the band was last drawn,
// because erasing means filling that same rectangle again. The calls must therefore run draw,
// moves, erase, with display_ alive throughout.
constexpr VColorRef kLight = vRgb(255, 255, 255);
constexpr VColorRef kShadow = vRgb(0x6E, 0x6E, 0x6E);
constexpr VColorRef kText = vRgb(0, 0, 0);
}  // namespace

V_REGISTER(ResizeView, "ResizeView", vCreate<ResizeView>, &TWindow::classRecord(), &VView::classRecord());

ResizeView::ResizeView() = default;

ResizeView::ResizeView(const VFrame& frame, VWindow* parent, DragHandler handler, const VString& statusText)
    : parent_(parent), handler_(std::move(handler)) {
  create(parent, 0, 0, 0, 0, kPlain);
  setFrame(frame);
  setStatusText(statusText);
  setHelpContext(1);
  vSetWindowCursor(this, "resizecur");
  upper_ = parent ? parent->clientHeight() : 0;
}

ResizeView::~ResizeView() = default;

void ResizeView::setLimits(int lower, int upper) {
  lower_ = lower;
  upper_ = upper;
}

void ResizeView::setCaption(const VString& text, unsigned format, const VFont* font) {
  caption_ = text;
  captionFormat_ = format;
  // Only the pointer is kept, so the font must outlive its use by this bar.
  captionFont_ = font;
  update();
}

void ResizeView::paintArea(VPort& port, int, int, int, int) {
  int w = width(), h = height();
  vBevel(port, 0, 0, w, h, false, kLight, kShadow, face_, 1);
  vDrawTextBox(port.display(), 2, 0, w - 4, h, caption_.view(), captionFont_, kText, captionFormat_);
}

int ResizeView::screenY(int y) const {
  int x = 0;
  vClientToScreen(this, x, y);
  return y;
}

void ResizeView::drawBand(int screenY, BandMode mode) {
  if (!parent_ || !display_) return;
  int x = 0, top = 0;
  vClientToScreen(parent_, x, top);
  int position = screenY - top;
  // With limits 0 and 300 and a bar 20 high, a position of 295 becomes 280, so the band ends at
  // the limit.
  if (position < lower_) position = lower_;
  else if (position > upper_ - height()) position = upper_ - height();
  VPort port(display_.get());
  VBrush brush(kBand);
  port.brush(&brush);
  port.rasterOp(R2_XORPEN);
  if (mode != kDraw) port.fillRect(0, band_, width(), height());
  if (mode != kErase) {
    port.fillRect(0, position, width(), height());
    band_ = position;
  }
}

void ResizeView::mouseDown(int, int y) {
  // Held for the drag: the bar's status text shows and its help context
  // is the current one until the parent takes the focus back.
  setFocus();
  dragging_ = true;
  // Subtracting this later turns the mouse's y into the bar's top: grabbed at 15 and released at
  // 45, the bar has moved by 30.
  grab_ = y;
  captureMouse();
  trackMouse(true);
  face_ = kDragFace;
  repaint();
  display_ = std::make_unique<VWindowDisplay>(parent_, true);
  drawBand(screenY(0), kDraw);
}

void ResizeView::mouseMove(int, int y) {
  if (dragging_) drawBand(screenY(y - grab_), kMove);
}

void ResizeView::mouseUp(int, int y) {
  if (!dragging_) return;
  // The handler receives this value unclamped; the limits bound only the band.
  int at = screenY(y - grab_);
  // Must precede the reset below, since drawBand does nothing without a display and the band would
  // stay on the parent.
  drawBand(at, kErase);
  display_.reset();
  dragging_ = false;
  releaseMouse();
  trackMouse(false);
  face_ = kRestFace;
  repaint();
  if (parent_ && handler_) {
    handler_(at);
    parent_->setFocus();
  }
}
