// Scrolling: keeping the caret in view, the bottom position, line, step
// and page moves, the scroll bars (the vertical one by block weight), and
// a new window size. The top position is always the start of a line.
#include <algorithm>
#include <cmath>

#include "editor/teditor.h"

// Moves the view by changing top_, the line shown first, and topLineOffset_, the pixels of that
// line hidden above the window's edge. Line, step and page moves and the scroll bar handlers set
// these two and repaint through updateClient where asked. The vertical bar counts in block
// weights: topFromThumb turns a bar position into a line, and updateScrollBars turns the top line
// back into a position. Guard flags keep the bars' own updates from being taken as scroll
// requests.
bool TEditor::topFromPoint(int x, int y) {
  int h;
  TEditPosition position;
  positionFromPoint(x, y, h, position);
  if (position.isNone()) return false;
  LineCursor cursor;
  if (!lineAt(position, cursor)) return false;
  top_ = cursor.line()->start;
  return true;
}

int TEditor::refreshTopLineHeight() {
  LineCursor cursor;
  if (lineAt(top_, cursor)) topLineHeight_ = cursor.line()->height;
  return topLineHeight_;
}

// Answers whether the view moved. The caret's line becomes the top one when the caret lies outside
// top_ to bottom_; then the view is set sideways, and last it goes down until the caret's foot
// fits.
bool TEditor::ensureCaretVisible(bool force) {
  if (!blockFor(caret_.block)) return false;
  bool moved = false;
  if (force || caret_ < top_ || caret_ > bottom_ || top_ == bottom_) {
    topLineOffset_ = 0;
    LineCursor cursor;
    if (lineAt(caret_, cursor)) top_ = cursor.line()->start;
    updateBottom();
    moved = true;
  }
  int x = caretX_, y = caretY_, h = caretHeight_, a;
  if (hasScrollBar(kHorizontal) && caretCoordinates(caret_, x, y, h, a, atLineEnd_)) {
    if (x < 0) {
      // Brings the caret to the middle: x = -10 in a width of 400 lowers scroll by 210, though
      // never below 0.
      screen_->scroll = std::max(0, screen_->scroll - (screen_->width / 2 - x));
      moved = true;
    } else if (x > screen_->width) {
      screen_->scroll += x - screen_->width / 2;
      moved = true;
    }
  }
  // The stored caret coordinates date from before the move, and the tests below need the new ones.
  if (moved && caretCoordinates(caret_, x, y, h, a, atLineEnd_)) {
    caretX_ = x;
    caretY_ = y;
    caretHeight_ = h;
    refreshTopLineHeight();
  }
  if (caretY_ < 0 && topLineOffset_ > 0) {
    topLineOffset_ = 0;
    caretY_ = 0;
    moved = true;
  }
  // Down until the caret's line shows whole: inside a tall top line by
  // the caret's height, else line by line.
  for (int guard = 0; caretY_ + caretHeight_ > clientHeight_ && guard < 10000; ++guard) {
    if (caretHeight_ < refreshTopLineHeight() - topLineOffset_) topLineOffset_ += caretHeight_;
    else if (!scrollLineDown(false)) break;
    moved = true;
    if (!caretCoordinates(caret_, x, y, h, a, atLineEnd_)) break;
    caretX_ = x;
    caretY_ = y;
    caretHeight_ = h;
  }
  return moved;
}

// Finds bottom_ on the last pixel row at the right wrap edge, less the scroll since points are in
// window coordinates. A miss keeps the old bottom_.
void TEditor::updateBottom() {
  int x = screen_->wrapWidth - screen_->scroll, y = clientHeight_ - 1, h = 0;
  TEditPosition position;
  positionFromPoint(x, y, h, position);
  if (!position.isNone()) bottom_ = position;
  endVisible_ = y + h + kEndMarkerSize < clientHeight_;
}

// The offset is cleared even when no line lies above and the answer is false.
bool TEditor::scrollLineUp(bool repaint) {
  topLineOffset_ = 0;
  LineCursor cursor;
  if (!lineAt(top_, cursor) || !prevLine(cursor)) return false;
  top_ = cursor.line()->start;
  topLineHeight_ = cursor.line()->height;
  if (repaint) scrollWindowBy(0, topLineHeight_);
  return true;
}

// A failed call leaves top_ and topLineOffset_ alone; scrollDownStep relies on that to go on
// inside the same line.
bool TEditor::scrollLineDown(bool repaint) {
  LineCursor cursor;
  if (!lineAt(top_, cursor)) return false;
  // Taken before nextLine moves the cursor off the old top line.
  int oldHeight = cursor.line()->height;
  // Nothing after the top line, or nothing more to show below it.
  if (!nextLine(cursor) || cursor.line()->start == bottom_) return false;
  top_ = cursor.line()->start;
  topLineOffset_ = 0;
  topLineHeight_ = cursor.line()->height;
  if (repaint) scrollWindowBy(0, -oldHeight);
  return true;
}

bool TEditor::scrollDownStep() {
  int rest = refreshTopLineHeight() - topLineOffset_;
  if (rest > screen_->lineHeight) {
    topLineOffset_ += screen_->lineHeight;
    scrollWindowBy(0, -screen_->lineHeight);
    return true;
  }
  if (scrollLineDown(false)) {
    scrollWindowBy(0, -rest);
    return true;
  }
  // With no line to go to, the rest of the top line is hidden once; the step after that finds 0
  // left and fails.
  if (rest <= 0) return false;
  topLineOffset_ += rest;
  scrollWindowBy(0, -rest);
  return true;
}

bool TEditor::scrollUpStep() {
  if (topLineOffset_ > 0) {
    int step = std::min(screen_->lineHeight, topLineOffset_);
    topLineOffset_ -= step;
    scrollWindowBy(0, step);
    return true;
  }
  if (!scrollLineUp(false)) return false;
  // Of a line taller than the font, one font line shows.
  if (topLineHeight_ > screen_->lineHeight) topLineOffset_ = topLineHeight_ - screen_->lineHeight;
  scrollWindowBy(0, topLineHeight_ - topLineOffset_);
  return true;
}

void TEditor::pageUp(bool repaint) {
  TEditPosition old = top_;
  // In a window 400 high with a top line of 20 this asks for y = -375, so the old top line lands
  // near the window's foot and stays as overlap.
  topFromPoint(-screen_->scroll, refreshTopLineHeight() - clientHeight_ + 5);
  topLineOffset_ = 0;
  // A miss, or a hit on the same line, would leave the page where it was; one line up still gets
  // on.
  if (top_ == old) scrollLineUp(false);
  refreshTopLineHeight();
  if (repaint) updateClient();
}

void TEditor::pageDown(bool repaint) {
  TEditPosition old = top_;
  topFromPoint(-screen_->scroll, clientHeight_ - 5);
  topLineOffset_ = 0;
  // A top line that fills the window is left by a single line move. Landing on bottom_ goes back
  // one line.
  if (top_ == old) scrollLineDown(false);
  else if (top_ == bottom_) scrollLineUp(false);
  refreshTopLineHeight();
  if (repaint) updateClient();
}

void TEditor::scrollToEnd() {
  TEditPosition end;
  endPosition(end);
  top_ = bottom_ = end;
  topLineOffset_ = 0;
  // The end was made the top just before, so going up a third of the window, 198 pixels of 600,
  // leaves text above it.
  topFromPoint(-screen_->scroll, -static_cast<int>(0.33 * clientHeight_));
  refreshTopLineHeight();
  updateClient();
}

void TEditor::scrollWindowBy(int, int) {
  // The window's backing store keeps what shows; painting the view anew
  // gives what moving the contents and painting the gap gave.
  updateClient();
}

// The distance from vscrollPos_ tells the request: at 10, position 11 is a step down and 8 a page
// up; farther positions are thumb drags. A request that fails puts the bar back.
void TEditor::verticalScrolled(int position) {
  if (verticalGuard_ || position == vscrollPos_) return;
  verticalGuard_ = true;
  const int old = vscrollPos_;
  bool putBack = false;
  if (document_.blockCount() == 0) {
    putBack = true;
  } else if (position == old + 1) {
    putBack = !scrollDownStep();
  } else if (position == old - 1) {
    putBack = !scrollUpStep();
  } else if (position == old + 2) {
    // A tall line is paged inside itself: 1000 high in a window of 400, it goes to offset 400,
    // then 800, and then on through pageDown.
    if (refreshTopLineHeight() - topLineOffset_ <= clientHeight_) {
      topLineOffset_ = 0;
      pageDown(true);
    } else {
      topLineOffset_ += clientHeight_;
      updateClient();
    }
  } else if (position == old - 2) {
    if (topLineOffset_ <= clientHeight_) {
      topLineOffset_ = 0;
      pageUp(true);
    } else {
      topLineOffset_ -= clientHeight_;
      updateClient();
    }
  } else if (position == scrollMaximum(kVertical)) {
    scrollToEnd();
  } else {
    putBack = !topFromThumb(position);
  }
  if (putBack) setScrollPosition(kVertical, old);
  else vscrollPos_ = position;
  verticalGuard_ = false;
}

// Take weights 10, a gap of four blocks estimated at 5 each, and 10: total 40. Position 45 of 80
// gives target 22.5, which is 2.5 blocks into the gap: block 3, share 0.5, so line index 5 of 10.
bool TEditor::topFromThumb(int position) {
  topLineOffset_ = 0;
  const float total = document_.totalWeight();
  const int maximum = std::max(1, scrollMaximum(kVertical));
  // Nothing weighs anything (every loaded block empty): the start.
  std::int32_t n = 0;
  double share = 0;
  if (total > 0) {
    const double target = static_cast<double>(position) / maximum * total;
    const double estimate = document_.averageWeight();
    double before = 0;
    std::int32_t first = 0;
    bool found = false;
    for (std::size_t i = 0; i < document_.count() && !found; ++i) {
      TEditBlock* b = document_.element(i);
      double w = b->isGap() ? b->count * estimate : b->weight();
      if (w > 0 && target < before + w) {
        found = true;
        if (b->isGap()) {
          // Within the gap the block at the target's share of it, and
          // within that block the rest's share of one estimated block.
          double rest = (target - before) / estimate;
          // Rounding in the division could give the gap's full count, which is the block after it.
          std::int32_t k = std::min<std::int32_t>(static_cast<std::int32_t>(rest), b->count - 1);
          n = first + k;
          share = rest - k;
        } else {
          n = first;
          share = (target - before) / w;
        }
      }
      before += w;
      first += b->count;
    }
    // The target was not below the summed weights, through its position or rounding: the end of
    // the last block.
    if (!found) {
      n = document_.blockCount() - 1;
      share = 1;
    }
  }
  TEditBlock* block = blockFor(n);
  if (!block) return false;
  parseBlock(block, n, nullptr, nullptr);
  std::size_t count = screen_->lineCount(block);
  if (!count) return false;
  // A share of 1 would index one past the last line, hence count - 1.
  std::size_t line = std::min(count - 1, static_cast<std::size_t>(count * std::clamp(share, 0.0, 1.0)));
  top_ = screen_->lineAt(block, line)->start;
  topLineHeight_ = screen_->lineAt(block, line)->height;
  updateClient();
  return true;
}

void TEditor::horizontalScrolled(int position) {
  if (horizontalGuard_ || position == screen_->scroll) return;
  horizontalGuard_ = true;
  if (document_.blockCount() == 0) {
    setScrollPosition(kHorizontal, screen_->scroll);
  } else {
    screen_->scroll = position;
    updateClient();
  }
  horizontalGuard_ = false;
}

// The reverse of topFromThumb: with 10 of 40 above and a top block of weight 8 at line index 2 of
// 4, 14 of 40 puts a bar of maximum 200 at 70.
void TEditor::updateScrollBars() {
  verticalGuard_ = true;
  float total = document_.totalWeight();
  TEditBlock* top = document_.blockAt(top_.block);
  int position = scrollMinimum(kVertical);
  bool update = true;
  if (total > 0 && top) {
    if (top->isGap()) top = loadBlock(top_.block);
    if (!top) {
      // Without its block the top has no place on the bar, so both bars and vscrollPos_ stay as
      // they are.
      update = false;
    } else {
      // Loading may have put a real weight in place of an estimate, so the total is read again.
      total = document_.totalWeight();
      parseBlock(top, top_.block, nullptr, nullptr);
      double above = document_.rangeWeight(0, top_.block - 1, false);
      long index = screen_->lineIndexOf(top, top_);
      std::size_t count = screen_->lineCount(top);
      if (count >= 2 && index > 0) above += top->weight() * (static_cast<double>(index) / count);
      const int minimum = scrollMinimum(kVertical), maximum = scrollMaximum(kVertical);
      position = std::clamp(static_cast<int>(maximum * above / total), minimum, maximum);
      // The bar's ends are kept for a view with nothing more to show that way; a partly hidden top
      // line moves it one off the end.
      if (position == minimum && topLineOffset_ > 0 && position < maximum) ++position;
      else if (position == maximum && topLineHeight_ - topLineOffset_ > screen_->lineHeight && position > minimum)
        --position;
    }
  }
  if (update) {
    setScrollPosition(kVertical, position);
    // verticalScrolled reads steps and pages as differences from this, so it must match the bar.
    vscrollPos_ = position;
  }
  verticalGuard_ = false;
  if (!update) return;
  if (hasScrollBar(kHorizontal)) {
    horizontalGuard_ = true;
    setScrollRange(kHorizontal, 0, horizontalRange());
    setScrollSteps(kHorizontal, tabStep_, std::max(1, screen_->width / 2));
    setScrollPosition(kHorizontal, screen_->scroll);
    horizontalGuard_ = false;
  }
  lastTopBlock_ = top_.block;
}

// Half as much again as the widest line, with a ceiling: 21120 gives 31680, anything wider 32000.
int TEditor::horizontalRange() const { return widest_ > 21120 ? 32000 : std::max(1, widest_ * 3 / 2); }

void TEditor::resized(int width, int height) {
  bool widthChanged = width != screen_->width;
  screen_->width = width;
  clientHeight_ = height;
  widest_ = width * 3 / 2;
  if (!widthChanged || document_.blockCount() == 0) return;
  screen_->discard();
  // A block's very start begins a line at any width. Any other top_ may now fall inside a line, so
  // the line start is looked up again.
  if (top_.item != 0 || top_.offset != 0) {
    applyFormat(&defaultFormat_, true);
    topFromPoint(0, 0);
  }
}
