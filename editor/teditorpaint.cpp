// Painting: the lines from the top position down, the selection inverted
// line by line, the objects' frames, the end-of-document marker, the
// caret, and the owner's notifications after a paint.
#include <algorithm>

#include "editor/teditor.h"

void TEditor::paintClient(int x, int y, int width, int height) {
  if (selectedObject_ && selectedObject_->isInPlaceActive()) {
    x = y = 0;
    width = screen_->width;
    height = clientHeight_;
  }
  if (!port_->open()) return;
  if (blank_) {
    // Printing: the window shows only its usual background meanwhile.
    hideCaret();
    TEditPainter::fillBackground(*port_, defaultFormat_, x, y, width, height);
    port_->close();
    return;
  }
  hideCaret();
  TEditPosition oldBottom = bottom_;
  endPosition(bottom_);
  paintObjectsBefore();
  if (flags_ & kScrolling) fillDefault(x, y, width, height);

  TEditPosition start = top_;
  int topHeight = 0;
  bool endReached = false;
  int reached = layoutEngine_.drawLines(*screen_, -topLineOffset_, start, nullptr, y, y + height, topHeight, widest_,
                                        endReached, true, false);
  if (topHeight > 0) topLineHeight_ = topHeight;
  paintObjectsAfter();

  if (endReached && reached < y + height) {
    fillDefault(0, reached, screen_->width, clientHeight_ - reached);
    TEditPainter::drawEndMarker(
        *screen_->port,
        kLeftMargin + TEditTextFormat::clampedIndent(defaultFormat_.indent, defaultFormat_.width) - screen_->scroll,
        (reached ? reached : screen_->lineHeight) + 4);
    endVisible_ = reached + kEndMarkerSize < clientHeight_;
  } else if (y + height >= clientHeight_) {
    bottom_ = start;
    endVisible_ = false;
  } else {
    // A part of the window in the middle: the bottom stays as it was.
    bottom_ = oldBottom;
  }
  drawComposition();
  if (dropBarShown_) port_->invertRect(dropBarX_, dropBarY_, kCaretWidth, dropBarHeight_);
  port_->close();

  int cx, cy, ch, ca;
  if (caretCoordinates(caret_, cx, cy, ch, ca, atLineEnd_)) {
    caretX_ = cx;
    caretY_ = cy;
    caretHeight_ = ch;
  }
  showCaret();

  if (owner_ && callbacks_.topBlockChanged && top_.block != lastTopBlock_)
    VNotifier::instance().post(this, kTopBlockMessage, 0, top_.block);
  if (owner_ && callbacks_.endVisible && endVisible_) VNotifier::instance().post(this, kEndVisibleMessage);
  updateScrollBars();
  redrawCounter_ = 0;
}

void TEditor::lineDrawn(const TEditPosition& lineStart, const TEditPosition& lineEnd, const TEditTextFormat* format,
                        int y, int height, int width) {
  if (!showSelection_ || selectedObject_) return;
  const TEditPosition& from = std::max(selectionStart_, lineStart);
  const TEditPosition& to = std::min(selectionEnd_, lineEnd);
  if (!(from < to)) return;
  TEditBlock* block = document_.blockAt(lineStart.block);
  if (!block || block->isGap()) return;
  const TEditTextFormat* inForce = screen_->inForce;
  auto widthUpTo = [&](const TEditPosition& position) {
    applyFormat(format, false);
    std::int32_t item = lineStart.item, offset = lineStart.offset;
    int w = screen_->wrapWidth, h, a;
    layoutLine(0, block, lineStart.block, item, offset, w, h, a, nullptr, &position, false, false);
    return w;
  };
  int left = lineLeft(format);
  int x1 = from == lineStart ? left : left + widthUpTo(from);
  int x2 = to == lineEnd ? left + width : left + widthUpTo(to);
  applyFormat(inForce, false);
  if (x2 > x1) screen_->port->invertRect(x1, y, x2 - x1, height);
}

void TEditor::invertSelection(const TEditPosition& a, const TEditPosition& b, bool) {
  // The selection is painted from the editor's state; what changed is
  // painted anew, from the earlier end's line to the later end's.
  const TEditPosition& first = std::min(a, b);
  const TEditPosition& last = std::max(a, b);
  if (first == last || last < top_ || first > bottom_) return;
  int x, y1 = 0, y2 = clientHeight_, h, asc;
  if (caretCoordinates(first, x, y1, h, asc, false)) y1 = std::max(0, y1);
  else y1 = 0;
  if (caretCoordinates(last, x, y2, h, asc, true)) y2 += h;
  else y2 = clientHeight_;
  updateClient(0, y1, screen_->width, std::max(0, y2 - y1));
}

void TEditor::paintObjectsBefore() {
  objectRect_.set(0, 0, 0, 0);
  if (selectedObject_ && selectedObject_->isInPlaceActive()) selectedObject_->setDrawn(false);
}

void TEditor::paintObjectsAfter() {
  if (!selectedObject_) return;
  if (selectedObject_->isInPlaceActive() && !selectedObject_->isDrawn()) {
    // Its in-place window follows where it was drawn: out of sight.
    selectedObject_->drawDIB(port_.get(), 0, clientHeight_ + 100);
  }
  // An object active in place shows in a window of its own, unframed.
  if (showSelection_ && !objectRect_.isEmpty() && !selectedObject_->isInPlaceActive())
    TEditPainter::drawObjectFrame(*screen_->port, objectRect_, selectedObject_->isLink());
}

void TEditor::showCaret() {
  if (!hasInputFocus() || selectedObject_) return;
  if (caret_ < top_ || caret_ > bottom_) return;
  VScrollView::showCaret(caretX_ + preeditCaretDx_, caretY_, caretWidth_, caretHeight_);
}

void TEditor::hideCaret() { VScrollView::hideCaret(); }
