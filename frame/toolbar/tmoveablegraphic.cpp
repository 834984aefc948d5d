// Draggable pictures: drawing, selection, the drag with its saved
// background, and the drop protocol with the windows that take drops.
#include "frame/toolbar/tmoveablegraphic.h"

#include "frame/toolbar/ttoolbar.h"
#include "platform/views/drag/vcursor.h"
#include "platform/views/drag/vmouseview.h"
#include "platform/views/pictures/vport.h"

namespace {

// Null in gives null out, so a graphic without a mask or a selected picture copies as one without,
// which draw() tests for.
std::unique_ptr<TBitMap> clone(const TBitMap* picture) {
  if (!picture) return nullptr;
  auto copy = std::make_unique<TBitMap>();
  copy->copyFrom(picture);
  return copy;
}

// The window as a drop target: a toolbar, or the comment editor, which a
// higher layer registers; any other window takes no drops.
TGraphicDropTarget* dropTargetOf(VWindow* window) {
  if (!window) return nullptr;
  // Found by name at run time; while no class is registered under it, editor is null and toolbars
  // alone qualify.
  const VClass* editor = VClass::find("TEditor");
  bool kind = window->isKindOf(TToolbar::classRecord()) || (editor && window->isKindOf(*editor));
  return kind ? dynamic_cast<TGraphicDropTarget*>(window) : nullptr;
}

// A point of one window's client area in another's.
void convert(VWindow* from, VWindow* to, int& x, int& y) {
  // The screen is the common ground between the two windows; x and y are overwritten in place.
  vClientToScreen(from, x, y);
  vScreenToClient(to, x, y);
}

// Source and target get the same size, so nothing is scaled; callers pass the graphic's size, not
// the picture's own.
void copyPicture(VPort& port, const TBitMap& picture, int x, int y, int width, int height, std::uint32_t rop) {
  port.stretchBitmap(picture, 0, 0, width, height, x, y, width, height, rop);
}

}  // namespace

TGraphicDropTarget::~TGraphicDropTarget() = default;

V_REGISTER(TMoveableGraphic, "TMoveableGraphic", vCreate<TMoveableGraphic>, &VRectangle::classRecord(),
           &TWindow::classRecord());

// Goes through setBitmap() so that even an empty graphic gets its 1 × 1 rectangle.
TMoveableGraphic::TMoveableGraphic() { setBitmap(nullptr); }

TMoveableGraphic::TMoveableGraphic(VObject* client, std::unique_ptr<TBitMap> bitmap, std::unique_ptr<TBitMap> mask,
                                   std::unique_ptr<TBitMap> selectedBitmap, std::int32_t data, Method drop,
                                   Method click, const VString& statusText, std::int32_t helpContext, bool fixed,
                                   Method draw)
    : client_(client),
      mask_(std::move(mask)),
      selectedBitmap_(std::move(selectedBitmap)),
      data_(data),
      drawMethod_(std::move(draw)),
      dropMethod_(std::move(drop)),
      clickMethod_(std::move(click)) {
  setStatusText(statusText);
  setHelpContext(helpContext);
  setBitmap(std::move(bitmap));
  setFixed(fixed);
}

// The rectangle, grab offset, start position and drop target start at their defaults, so the copy
// needs a size and a place before it can show.
TMoveableGraphic::TMoveableGraphic(const TMoveableGraphic& other)
    : VRectangle(),
      TWindow(other),
      client_(other.client_),
      bitmap_(clone(other.bitmap_.get())),
      mask_(clone(other.mask_.get())),
      selectedBitmap_(clone(other.selectedBitmap_.get())),
      data_(other.data_),
      // The drag belongs to the original: its saved background stays there.
      flags_(static_cast<std::uint16_t>(other.flags_ & ~(kOutline | kDragging))),
      drawMethod_(other.drawMethod_),
      dropMethod_(other.dropMethod_),
      clickMethod_(other.clickMethod_) {}

TMoveableGraphic::~TMoveableGraphic() {
  // A graphic destroyed in mid-drag would otherwise leave the drag cursor on the screen.
  if (dropTarget_) vShowNormalCursor();
}

void TMoveableGraphic::moveTo(int x, int y) { offset(x - left(), y - top()); }

void TMoveableGraphic::setBitmap(std::unique_ptr<TBitMap> bitmap) {
  bitmap_ = std::move(bitmap);
  int w = 0, h = 0;
  if (bitmap_) bitmap_->getSize(w, h);
  // An empty picture takes a point's room, so it still has a place.
  if (w <= 0 || h <= 0) w = h = 1;
  resize(w, h);
}

void TMoveableGraphic::setMethods(Method drop, Method click, Method draw) {
  dropMethod_ = std::move(drop);
  clickMethod_ = std::move(click);
  drawMethod_ = std::move(draw);
}

void TMoveableGraphic::draw(VDisplay* display, int originX, int originY) {
  if (!isVisible() || !display) return;
  // Last chance for the client to supply a picture. It comes before x and y are read, since
  // setBitmap() may change the rectangle.
  if (!bitmap_) callClient(drawMethod_);
  int x = left() - originX, y = top() - originY;
  VPort port(display);
  if (hasFlag(kOutline)) {
    VPen dashed(vRgb(0, 0, 0), 1, VPen::kDash);
    port.pen(&dashed);
    port.brush(VBrush::stockHollow());
    port.rectangle(x, y, width(), height());
    // The dashed pen is destroyed before the port, so the port has to let go of it first.
    port.pen(nullptr);
    port.brush(nullptr);
    return;
  }
  // The selected picture is drawn opaque, without the mask, and needs no normal picture beside it.
  if (isSelected() && selectedBitmap_) {
    copyPicture(port, *selectedBitmap_, x, y, width(), height(), SRCCOPY);
  } else if (!bitmap_) {
    return;
  } else if (!mask_) {
    copyPicture(port, *bitmap_, x, y, width(), height(), SRCCOPY);
  } else {
    // The mask's white keeps what is below; its black takes the picture.
    copyPicture(port, *mask_, x, y, width(), height(), SRCAND);
    // The picture must be black where the mask is white, as its bits are added: background 120 AND
    // 255 stays 120, OR 0 stays 120; under the mask's black it becomes 0, then the picture's
    // value.
    copyPicture(port, *bitmap_, x, y, width(), height(), SRCPAINT);
  }
}

void TMoveableGraphic::select() {
  activate();
  setSelected(true);
}

void TMoveableGraphic::deselect() {
  deactivate();
  setSelected(false);
}

void TMoveableGraphic::startDrag(int x, int y) {
  select();
  // A press at x 47 on a graphic with left 40 keeps 7, and dragTo() subtracts it so the graphic
  // does not jump to the mouse. The fields have 16 bits, so coordinates must fit them.
  grabX_ = static_cast<std::int16_t>(x - left());
  grabY_ = static_cast<std::int16_t>(y - top());
  startX_ = static_cast<std::int16_t>(left());
  startY_ = static_cast<std::int16_t>(top());
}

void TMoveableGraphic::dragTo(int x, int y, int originX, int originY, const RedrawMethod& redraw) {
  if (isFixed()) return;
  VWindow* home = homeWindow();
  if (!home) return;
  VWindow* under = windowUnder(home, x, y);
  dragFeedback(home, under, x, y);
  // The new corner in home-window coordinates.
  int a, b;
  // Over its home window the graphic follows the mouse; elsewhere it goes back to its start. a, b,
  // oldA and oldB are window coordinates, while left() and top() include the scroll origin.
  if (under == home) {
    a = x - grabX_;
    b = y - grabY_;
  } else {
    // Already back at the start, so there is nothing to redraw. The first step must still go on,
    // because endDrag() does nothing until kDragging is set.
    if (isDragging() && left() == startX_ && top() == startY_) return;
    a = startX_ - originX;
    b = startY_ - originY;
  }
  int w = width(), h = height();
  if (w <= 0 || h <= 0) return;
  int oldA = left() - originX, oldB = top() - originY;
  if (!isDragging()) {
    // Over the children: a picture view's viewport covers the whole view.
    homeDisplay_ = std::make_unique<VWindowDisplay>(home, true);
    dragImage_ = std::make_unique<TBitMap>(w, h, false);
    // The scene under the graphic, where the graphic itself shows as its
    // dashed outline: what the start position shows during the drag.
    setFlag(kOutline, true);
    if (redraw) {
      redraw(dragImage_.get(), VRectangle(oldA, oldB, oldA + w, oldB + h), 1);
    } else {
      homeDisplay_->copyTo(oldA, oldB, w, h, *dragImage_, 0, 0);
      // Its own corner as the origin puts the outline at 0, 0 of the saved picture.
      draw(dragImage_.get(), left(), top());
    }
    // Cleared before the moving graphic is drawn below, which would otherwise show as an outline
    // too.
    setFlag(kOutline, false);
    setFlag(kDragging, true);
  }
  // Old and new place are composed off screen and shown in one copy, so the move does not flicker.
  // With width 20, from 10 to 15, the union runs from 10 to 35.
  VRectangle both = VRectangle(oldA, oldB, oldA + w, oldB + h).united(VRectangle(a, b, a + w, b + h));
  TBitMap scratch(both.width(), both.height(), false);
  homeDisplay_->copyTo(both.left(), both.top(), both.width(), both.height(), scratch, 0, 0);
  {
    VPort port(&scratch);
    // The old background goes back first; only then is the new one taken, so where the two places
    // overlap the graphic's own pixels are not saved as background.
    copyPicture(port, *dragImage_, oldA - both.left(), oldB - both.top(), w, h, SRCCOPY);
  }
  {
    VPort port(dragImage_.get());
    port.stretchBitmap(scratch, a - both.left(), b - both.top(), w, h, 0, 0, w, h, SRCCOPY);
  }
  moveTo(a + originX, b + originY);
  // The origin includes the union's corner, so the graphic lands in scratch at a - both.left(), 5
  // in the example above.
  draw(&scratch, originX + both.left(), originY + both.top());
  VPort port(homeDisplay_.get());
  copyPicture(port, scratch, both.left(), both.top(), both.width(), both.height(), SRCCOPY);
}

void TMoveableGraphic::endDrag(int x, int y) {
  if (!isDragging()) return;
  VWindow* home = homeWindow();
  dropOn(home, windowUnder(home, x, y), x, y);
  dragImage_.reset();
  // The home window paints itself again; the client shows the graphic
  // where it wants it.
  homeDisplay_.reset();
  setFlag(kDragging, false);
  // Last, with the drag state already cleared, because the client's method may delete the graphic.
  callClient(dropMethod_);
}

void TMoveableGraphic::click() { callClient(clickMethod_); }

void TMoveableGraphic::dragFeedback(VWindow* from, VWindow* under, int x, int y) {
  // dropTarget_ is the foreign window the drag was last over, whether it takes drops or not; while
  // it stays the same the cursor is left alone.
  if (under && under == dropTarget_) {
    if (TGraphicDropTarget* target = dropTargetOf(under)) {
      convert(from, under, x, y);
      target->graphicDragOver(x, y);
    }
    return;
  }
  if (dropTarget_) {
    VWindow* left = dropTarget_;
    dropTarget_ = nullptr;
    vShowNormalCursor();
    if (TGraphicDropTarget* target = dropTargetOf(left)) target->graphicDragLeave();
  }
  // Over the client itself, or over no window, the normal cursor stays and no target is kept.
  if (!under || static_cast<VObject*>(under) == client_) return;
  TGraphicDropTarget* target = dropTargetOf(under);
  bool takes = target && target->canAcceptGraphic(this) != 0;
  vShowCursor(takes ? "DRAGCOPY_CURSOR" : "NODROP_CURSOR");
  // Kept even when it refuses, so that leaving it restores the cursor.
  dropTarget_ = under;
}

int TMoveableGraphic::dropOn(VWindow* from, VWindow* under, int x, int y) {
  VWindow* target = dropTarget_;
  dropTarget_ = nullptr;
  if (target) vShowNormalCursor();
  // Only the window that got the last drag feedback can receive the drop; 0 means that none took
  // it.
  if (!under || under != target) return 0;
  TGraphicDropTarget* taker = dropTargetOf(under);
  if (!taker) return 0;
  convert(from, under, x, y);
  // The target may take the graphic over: nothing of it is touched after.
  return taker->dropGraphic(this, x, y);
}

int TMoveableGraphic::comparePosition(const VObject* other) const {
  if (!other || !other->isKindOf(classRecord())) return 1;
  const auto* o = static_cast<const TMoveableGraphic*>(other);
  if (o->bottom() < top()) return 1;
  // Graphics that overlap in height, or just touch, count as one row: a bottom of 20 against a top
  // of 20 lets the lefts decide.
  if (bottom() >= o->top()) {
    if (left() > o->left()) return 1;
    if (left() == o->left()) return 0;
  }
  return -1;
}

// Null when the client is no window, which makes dragTo() do nothing.
VWindow* TMoveableGraphic::homeWindow() const { return dynamic_cast<VWindow*>(client_); }

VWindow* TMoveableGraphic::windowUnder(VWindow* from, int x, int y) {
  if (!from) return nullptr;
  vClientToScreen(from, x, y);
  return vWindowAt(x, y);
}
