// The toolbar: layout in rows, rendering into the back buffer, the mouse
// over its buttons and the drops it passes to its parent.
#include "frame/toolbar/ttoolbar.h"

#include <algorithm>

#include "platform/views/drag/vbox.h"
#include "platform/views/pictures/vport.h"

namespace {

constexpr VColorRef kLight = vRgb(255, 255, 255);
constexpr VColorRef kShadow = vRgb(110, 110, 110);
constexpr VColorRef kFace = vRgb(192, 192, 192);

}  // namespace

V_REGISTER(TToolbar, "TToolbar", vCreate<TToolbar>, &VMouseView::classRecord());

TToolbar::TToolbar() = default;

TToolbar::TToolbar(int x, int y, int width, int height, VWindow* parent, int style, const DropMethods& methods,
                   int maxRows, bool raised, unsigned windowStyle)
    : maxRows_(std::max(1, maxRows)), raised_(raised), font_(sharedFont()), parent_(parent), methods_(methods) {
  // The window must exist before setStyle(), which lays out and renders by its size.
  create(parent, x, y, width, height, windowStyle);
  setStyle(style);
}

TToolbar::~TToolbar() = default;

// One font for the toolbars that set none, made at the first call and living as long as the
// program, so no toolbar may delete it. 8 points × 96 / 72 is 10.7, rounded to 11 pixels.
VFont* TToolbar::sharedFont() {
  // 8 points on the 96-dots-per-inch screen, in the face every
  // workstation has.
  static VFont font("DejaVu Sans", 11);
  return &font;
}

// ---- the list

void TToolbar::setButtons(VOrdCollect* buttons) {
  // A list handed in stays the caller's; the toolbar's own is freed unless it is the very one
  // being set.
  if (buttons != ownList_.get()) ownList_.reset();
  buttons_ = buttons;
  // Both pointers may refer to buttons of the previous list.
  current_ = nullptr;
  lastPressed_ = nullptr;
  layout();
  render();
}

int TToolbar::buttonCount() const { return buttons_ ? static_cast<int>(buttons_->count()) : 0; }

TGraphicButton* TToolbar::buttonAt(int index) const {
  // Null means either an index out of range or an entry that is no button; loops over the list
  // skip both.
  if (index < 0 || index >= buttonCount()) return nullptr;
  VObject* object = buttons_->at(static_cast<std::size_t>(index));
  // A list read from a record may hold anything: only buttons take part.
  return object && object->isKindOf(TGraphicButton::classRecord()) ? static_cast<TGraphicButton*>(object) : nullptr;
}

void TToolbar::insertButton(TGraphicButton* button, int index, bool relayout) {
  if (!button) return;
  if (!buttons_) {
    ownList_ = std::make_unique<VOrdCollect>();
    buttons_ = ownList_.get();
  }
  // A negative index, or one at or past the end, appends. Without relayout the new button has no
  // place yet, which lets a caller insert several and lay out once.
  if (index < 0 || index >= buttonCount()) buttons_->add(button);
  else buttons_->insertAt(static_cast<std::size_t>(index), button);
  if (relayout) {
    layout();
    render();
  }
}

void TToolbar::removeButton(TGraphicButton* button) {
  if (!buttons_ || !button || !buttons_->removeSame(button)) return;
  layout();
  render();
}

TGraphicButton* TToolbar::removeButtonAt(int index) {
  TGraphicButton* button = buttonAt(index);
  if (index < 0 || index >= buttonCount()) return nullptr;
  // An entry that is no button is taken out as well, though the result is then null.
  buttons_->removeAt(static_cast<std::size_t>(index));
  layout();
  render();
  return button;
}

int TToolbar::indexOfButton(const TGraphicButton* button) const {
  // Callers also use a negative result as the sign that a button has left the list.
  return buttons_ && button ? static_cast<int>(buttons_->indexOfSame(button)) : -1;
}

void TToolbar::moveButton(int from, int to) {
  if (from < 0 || from >= buttonCount()) return;
  // The target index counts places before the removal: in A B C D, moving 0 to 2 takes A out,
  // lowers the target to 1 and gives B A C D.
  VObject* button = buttons_->removeAt(static_cast<std::size_t>(from));
  // Taking the button out moved the later ones one place up.
  if (from < to) --to;
  if (to < 0 || to >= buttonCount()) buttons_->add(button);
  else buttons_->insertAt(static_cast<std::size_t>(to), button);
  layout();
  render();
}

int TToolbar::indexAtPoint(int x, int y) const {
  // Buttons keep unscrolled positions, so the window's y is shifted by the scroll position first.
  y += scrollPosition();
  int result = -1;
  for (int i = 0; i < buttonCount(); ++i) {
    TGraphicButton* b = buttonAt(i);
    if (!b || y < b->top() - 1 || y > b->bottom() + 1) continue;
    // The result is an insertion place: with left 40 and right 60, x 45 gives this button's index
    // and x 55 the next. Left of a row's first button gives that button.
    int middle = b->left() + (b->right() - b->left()) / 2;
    if (x <= middle) {
      if (x >= b->left() || result == -1) result = i;
    } else if (x <= b->right()) {
      result = i + 1;
    }
  }
  // Past the last button the place is the end, given as -1, which insertButton() and moveButton()
  // take as append.
  return result >= buttonCount() ? -1 : result;
}

TGraphicButton* TToolbar::buttonAtPoint(int x, int y) const {
  y += scrollPosition();
  for (int i = 0; i < buttonCount(); ++i) {
    TGraphicButton* b = buttonAt(i);
    // A fixed gap is only room between buttons: nothing to press.
    if (b && !(b->isGap() && b->isFixed()) && b->contains(x, y)) return b;
  }
  return nullptr;
}

// ---- look

void TToolbar::setStyle(int style) {
  style_ = style == TGraphicButton::kPictures || style == TGraphicButton::kLabels ? style
                                                                                  : TGraphicButton::kPicturesAndLabels;
  layout();
  render();
}

void TToolbar::setMaxRows(int rows) {
  if (rows <= 0 || rows == maxRows_) return;
  maxRows_ = rows;
  layout();
  render();
}

void TToolbar::setFont(VFont* font) {
  // No new layout is needed: button sizes come from the style, not from the font.
  font_ = font ? font : sharedFont();
  render();
}

int TToolbar::rowHeight() const {
  switch (style_) {
    case TGraphicButton::kPictures:
      return 29;
    case TGraphicButton::kLabels:
      return 19;
    default:
      return 39;
  }
}

void TToolbar::setParentWindow(VWindow* parent, const DropMethods& methods) {
  // Only whom the toolbar tells: the bar stays where it is on the screen,
  // so that a dialog can borrow the frame's toolbar in place.
  parent_ = parent;
  methods_ = methods;
}

void TToolbar::layout() {
  if (!buttons_ || layoutRunning_) return;
  // resize() and the parent's resized() below can lead back here; the flag stops that, and also
  // stops rendering half-placed buttons.
  layoutRunning_ = true;
  bool barShown = isScrollBarShown();
  int width = clientWidth();
  int x = kLeftMargin, y = 0, h = rowHeight();
  rows_ = 1;
  for (int i = 0; i < buttonCount(); ++i) {
    TGraphicButton* b = buttonAt(i);
    if (!b) continue;
    // The style sets the button's width, so it comes before the test for a new row.
    b->setStyle(style_);
    // A row takes at least one button, so a narrow bar leaves no row empty.
    if (x + b->width() > width && rows_ < maxRows_ && x > kLeftMargin) {
      // Once maxRows_ is reached, further buttons stay in the last row, even past the right edge.
      ++rows_;
      x = kLeftMargin;
      y += h;
    }
    // Centred in its row: a height of 23 in a row of 29 leaves 3 above.
    b->moveTo(x, y + (h - b->height()) / 2);
    x += b->width();
  }
  int needed = rows_ * h;
  if (!hasScrollBar()) {
    // Without a scroll bar the toolbar takes the height its rows need, and the parent, its own
    // size unchanged, is told so that it can arrange its contents again.
    if (needed != clientHeight()) {
      resize(width, needed);
      if (parent_) parent_->resized(parent_->clientWidth(), parent_->clientHeight());
    }
  } else if (needed <= clientHeight()) {
    showScrollBar(false);
    // Everything fits, so an old scroll offset must not keep the upper rows out of sight.
    setScrollPosition(0);
  } else {
    // Rows needing 87 in a height of 58 scroll from 0 to 29; a page step is one row less than what
    // is visible, but at least 1.
    setScrollRange(0, needed - clientHeight());
    setScrollSteps(h, std::max(1, clientHeight() - h));
    showScrollBar(true);
  }
  // Cleared before the possible second pass, which would otherwise return at once.
  layoutRunning_ = false;
  // The bar coming or going changed the width the rows had: once more.
  if (barShown != isScrollBarShown()) layout();
}

void TToolbar::render() {
  if (!widget() || layoutRunning_) return;
  int w = clientWidth(), h = clientHeight();
  if (w <= 0 || h <= 0) {
    // Without a buffer, drawButton() does nothing and repaintButton() falls back to a full render.
    backBuffer_.reset();
    return;
  }
  // A fresh buffer each time, so buttons that moved or went leave no traces.
  backBuffer_ = std::make_unique<TBitMap>(w, h, false);
  {
    VPort port(backBuffer_.get());
    vFillBox(port, 0, 0, w, h, kFace);
    if (raised_) {
      vFillBox(port, 0, 0, w, 1, kLight);
      vFillBox(port, 0, 0, 1, h, kLight);
      vFillBox(port, 0, h - 1, w, 1, kShadow);
      vFillBox(port, w - 1, 0, 1, h, kShadow);
    }
  }
  for (int i = 0; i < buttonCount(); ++i) {
    if (TGraphicButton* b = buttonAt(i)) b->draw(backBuffer_.get(), font_, 0, scrollPosition());
  }
  update();
}

void TToolbar::drawButton(TGraphicButton* button) {
  // The lookup comes before the button is used, so one that has left the list is not drawn. Only
  // the buffer changes here; the caller has to call update().
  if (!backBuffer_ || indexOfButton(button) < 0) return;
  button->draw(backBuffer_.get(), font_, 0, scrollPosition());
}

void TToolbar::repaintButton(TGraphicButton* button) {
  if (!button || !backBuffer_) return render();
  drawButton(button);
  update();
}

void TToolbar::paintArea(VPort& port, int x, int y, int width, int height) {
  int bw = 0, bh = 0;
  if (backBuffer_) backBuffer_->getSize(bw, bh);
  // The part the buffer covers: x 90 and width 20 with a buffer 100 wide give 10. Without a buffer
  // both are 0 and the whole area becomes bare face.
  int cw = std::max(0, std::min(x + width, bw) - x), ch = std::max(0, std::min(y + height, bh) - y);
  if (cw > 0 && ch > 0) port.stretchBitmap(*backBuffer_, x, y, cw, ch, x, y, cw, ch, SRCCOPY);
  // What the buffer does not reach yet shows as the bare face.
  vFillBox(port, x + cw, y, width - cw, height, kFace);
  vFillBox(port, x, y + ch, cw, height - ch, kFace);
}

void TToolbar::resized(int width, int height) {
  // The resize() inside layout() arrives here; whoever called layout() renders afterwards.
  if (layoutRunning_) return;
  if (maxRows_ > 1) layout();
  int bw = 0, bh = 0;
  if (backBuffer_) backBuffer_->getSize(bw, bh);
  // A single row never wraps, so its buttons keep their places and the buffer is redone only when
  // it is missing or too small.
  if (!backBuffer_ || width > bw || height > bh || maxRows_ > 1) render();
}

void TToolbar::scrolled(int) { render(); }

// ---- the mouse

void TToolbar::pressAt(TGraphicButton* button, int x, int y) {
  // With the capture, moves and the release arrive even outside the toolbar.
  captureMouse();
  trackMouse(true);
  mouseMoves_ = true;
  if (button != current_) {
    if (current_) {
      current_->deselect();
      drawButton(current_);
    }
    current_ = button;
    lastPressed_ = nullptr;
  }
  // The button's own handling uses unscrolled coordinates, and the press may take it off the list,
  // hence the lookup before repainting.
  button->mouseDown(x, y + scrollPosition());
  if (indexOfButton(button) >= 0) repaintButton(button);
}

void TToolbar::mouseDown(int x, int y) {
  TGraphicButton* button = buttonAtPoint(x, y);
  if (!button) {
    current_ = nullptr;
    return;
  }
  pressAt(button, x, y);
}

void TToolbar::mouseMove(int x, int y) {
  if (current_ && !current_->isFixed()) {
    // Tells mouseUp() to render the whole bar, since a drag draws straight to the window, past the
    // buffer.
    moved_ = true;
    current_->dragMove(x, y, this);
    return;
  }
  TGraphicButton* under = buttonAtPoint(x, y);
  if (under && under == current_) return;
  if (!current_) {
    // Back on the push button that the cursor slid off: pressed again.
    if (under && under == lastPressed_ && hasCapture()) pressAt(under, x, y);
    return;
  }
  // The cursor slid off a fixed button: the press is called off but remembered in lastPressed_, so
  // that coming back presses it again.
  current_->cancelPress();
  lastPressed_ = current_;
  drawButton(current_);
  current_ = nullptr;
  update();
}

void TToolbar::mouseUp(int x, int y) {
  activateTopLevel();
  releaseMouse();
  trackMouse(false);
  mouseMoves_ = false;
  TGraphicButton* button = current_;
  if (button) {
    bool fixed = button->isFixed();
    // A push button lets go where it is released: off it, nothing runs.
    bool over = button->contains(x, y + scrollPosition());
    // The released look is restored and shown before the release method runs, as the button may be
    // gone afterwards.
    button->setFlag(TMoveableGraphic::kPressed, false);
    if (fixed) button->setSelected(false);
    if (indexOfButton(button) >= 0) repaintButton(button);
    // A movable button is told wherever the mouse is let go, so that a drag can end over another
    // window.
    if (!fixed || over) button->mouseUp(x, y, this);
  }
  if (moved_) {
    moved_ = false;
    render();
  }
  // The release method may have taken the button away: look it up before
  // touching it.
  current_ = button && indexOfButton(button) >= 0 && !button->isFixed() ? button : nullptr;
  lastPressed_ = nullptr;
}

void TToolbar::mouseEnter(bool leftDown) {
  // The button is still held after leaving the bar: taking the capture again lets mouseMove()
  // resume the press, which it does only with the capture.
  if (leftDown && lastPressed_) captureMouse();
  else current_ = nullptr;
}

void TToolbar::mouseExit() {
  // lastPressed_ is left as it is, for mouseEnter() to find.
  releaseMouse();
  trackMouse(false);
  mouseMoves_ = false;
}

// ---- drops, handed to the parent

int TToolbar::canAcceptGraphic(TMoveableGraphic* graphic) { return methods_.accept ? methods_.accept(graphic) : 0; }

void TToolbar::graphicDragOver(int x, int y) {
  // The point is in this toolbar's client area, not the parent's; a method that was not given is
  // passed over.
  if (methods_.over) methods_.over(x, y);
}

void TToolbar::graphicDragLeave() {
  if (methods_.leave) methods_.leave();
}

int TToolbar::dropGraphic(TMoveableGraphic* graphic, int x, int y) {
  // Without a drop method the answer is 0, as for a drop not taken.
  return methods_.drop ? methods_.drop(graphic, x, y) : 0;
}
