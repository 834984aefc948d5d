// The window's layout: its lines walked from position to position, and
// the two queries between positions and pixels; the lines themselves are
// laid out by the layout engine.
#include "editor/teditor.h"

// Translates between document positions and window pixels by walking laid-out lines with a cursor
// of block and line index. lineAt places the cursor; nextLine and prevLine move it, laying out
// blocks as they are reached; lineEnd and widthTo run one line through the engine again to measure
// it. positionFromPoint and caretCoordinates build on these, both starting from the line at top_,
// which begins topLineOffset_ pixels above the window's top.
VOrdCollect* TEditor::parseBlock(TEditBlock* block, std::int32_t n, const TEditPosition* restart,
                                 const TEditPosition* stop) {
  return layoutEngine_.parseBlock(*screen_, block, n, restart, stop);
}

int TEditor::layoutLine(int y, TEditBlock* block, std::int32_t n, std::int32_t& item, std::int32_t& offset, int& limit,
                        int& height, int& ascent, const Band* band, const TEditPosition* stop, bool printing,
                        bool hitTest, const TEditTextFormat** lineFormat) {
  return layoutEngine_.layoutLine(*screen_, y, block, n, item, offset, limit, height, ascent, band, stop, printing,
                                  hitTest, lineFormat);
}

int TEditor::fitText(const char*& p, const char* end, const char* stop, int x, int room, int& width, bool firstOnLine,
                     FitMode mode) {
  return layoutEngine_.fitText(*screen_, p, end, stop, x, room, width, firstOnLine, mode);
}

// The end is one past the last item, so item equals the item count. A last block that cannot be
// had gives item 0.
void TEditor::endPosition(TEditPosition& position) {
  std::int32_t last = document_.blockCount() - 1;
  TEditBlock* b = blockFor(last);
  position.set(last, b ? static_cast<std::int32_t>(b->itemCount()) : 0, 0);
}

// The block is laid out as far as the position first, because the index is looked up among its
// laid-out lines. On failure the cursor is left as it was.
bool TEditor::lineAt(const TEditPosition& position, LineCursor& cursor) {
  TEditBlock* b = blockFor(position.block);
  if (!b) return false;
  parseBlock(b, position.block, nullptr, &position);
  long index = screen_->lineIndexOf(b, position);
  if (index < 0) return false;
  cursor = {position.block, b, static_cast<std::size_t>(index), screen_.get()};
  return true;
}

bool TEditor::nextLine(LineCursor& cursor) {
  if (cursor.index + 1 >= cursor.lineCount() && !cursor.complete()) {
    // One more line of a block whose layout stopped short.
    TEditPosition last = screen_->lineAt(cursor.b, cursor.lineCount() - 1)->start;
    parseBlock(cursor.b, cursor.block, nullptr, &last);
  }
  if (cursor.index + 1 < cursor.lineCount()) {
    ++cursor.index;
    return true;
  }
  std::int32_t n = cursor.block + 1;
  if (n >= document_.blockCount()) return false;
  TEditBlock* b = blockFor(n);
  if (!b) return false;
  // With the new block's own start as the stop, the layout need not run through the whole block. A
  // block without lines ends the walk.
  TEditPosition start(n, 0, 0);
  parseBlock(b, n, nullptr, &start);
  if (!screen_->lineCount(b)) return false;
  cursor = {n, b, 0, screen_.get()};
  return true;
}

bool TEditor::prevLine(LineCursor& cursor) {
  if (cursor.index > 0) {
    --cursor.index;
    return true;
  }
  std::int32_t n = cursor.block - 1;
  if (n < 0) return false;
  TEditBlock* b = blockFor(n);
  if (!b) return false;
  // No stop is given here: the last line in the list is taken as the block's last, so a partial
  // layout would not do.
  parseBlock(b, n, nullptr, nullptr);
  if (!screen_->lineCount(b)) return false;
  cursor = {n, b, screen_->lineCount(b) - 1, screen_.get()};
  return true;
}

// The line's format goes on first because measuring depends on it. item and offset are copies that
// the engine advances to where the next line begins; width goes in as the wrap limit and comes
// back as the width used.
int TEditor::lineEnd(const LineCursor& cursor, TEditPosition& end, int& width) {
  TEditLine* line = cursor.line();
  applyFormat(line->format, false);
  std::int32_t item = line->start.item, offset = line->start.offset;
  width = screen_->wrapWidth;
  int height, ascent;
  int result =
      layoutLine(0, cursor.b, cursor.block, item, offset, width, height, ascent, nullptr, nullptr, false, false);
  end.set(cursor.block, item, offset);
  return result;
}

// Passing the position as the stop ends the pass there, so the width returned is the distance from
// the line's left edge.
int TEditor::widthTo(const LineCursor& cursor, const TEditPosition& position) {
  TEditLine* line = cursor.line();
  applyFormat(line->format, false);
  std::int32_t item = line->start.item, offset = line->start.offset;
  int width = screen_->wrapWidth, height, ascent;
  layoutLine(0, cursor.b, cursor.block, item, offset, width, height, ascent, nullptr, &position, false, false);
  return width;
}

// x and y go in as the point and come back as the caret's place, y being the line's top. A result
// of 1 means the position belongs to the end of this line, although the next line may start at the
// same position.
int TEditor::positionFromPoint(int& x, int& y, int& lineHeight, TEditPosition& position) {
  LineCursor cursor;
  if (!lineAt(top_, cursor)) {
    position = TEditPosition();
    return 0;
  }
  int rel = y + topLineOffset_;  // from the top line's top
  int lineTop = -topLineOffset_;
  bool pastEnd = false;
  if (rel < 0) {
    while (rel < 0) {
      LineCursor before = cursor;
      if (!prevLine(before)) {
        // Above the document's start.
        TEditLine* line = cursor.line();
        position = line->start;
        x = lineLeft(line->format);
        y = lineTop;
        lineHeight = line->height;
        return 0;
      }
      cursor = before;
      rel += cursor.line()->height;
      lineTop -= cursor.line()->height;
    }
  } else {
    while (rel >= cursor.line()->height) {
      LineCursor after = cursor;
      if (!nextLine(after)) {
        pastEnd = true;
        break;
      }
      rel -= cursor.line()->height;
      lineTop += cursor.line()->height;
      cursor = after;
    }
  }

  TEditLine* line = cursor.line();
  const int left = lineLeft(line->format);
  // Below the last line the full wrap width stands in for x, which leads to the line's end rather
  // than a spot under the mouse.
  const int d = pastEnd ? screen_->wrapWidth : x - left;
  int width = 0;
  int atEnd = 0;
  TEditPosition found = line->start;
  if (d >= 1) {
    TEditPosition end;
    int lineWidth;
    int how = lineEnd(cursor, end, lineWidth);
    bool paragraph = how == TEditLayoutEngine::kParagraph;
    if (d < lineWidth) {
      applyFormat(line->format, false);
      std::int32_t item = line->start.item, offset = line->start.offset;
      // The distance serves as the right limit, and the width of what fitted replaces it, so x
      // snaps to a character edge.
      int limit = d, height, ascent;
      layoutLine(0, cursor.b, cursor.block, item, offset, limit, height, ascent, nullptr, nullptr, false, true);
      found.set(cursor.block, item, offset);
      width = limit;
    } else {
      found = end;
      width = lineWidth;
      atEnd = paragraph ? 0 : 1;
    }
    // A point at a paragraph's end puts the caret in front of the break.
    if (paragraph && found == end) {
      // end lies behind the break, which takes two offsets: 12 becomes 10. The hit test can land
      // there too, so this follows both branches.
      found.offset -= 2;
      atEnd = 0;
    }
  }
  x = left + width;
  y = lineTop;
  lineHeight = line->height;
  position = found;
  return atEnd;
}

bool TEditor::caretCoordinates(const TEditPosition& position, int& x, int& y, int& height, int& ascent,
                               bool atLineEnd) {
  // An unset bottom_ means no lower bound is checked. Failure leaves the outputs untouched.
  if (position < top_ || (!bottom_.isNone() && position > bottom_)) return false;
  LineCursor cursor;
  if (!lineAt(top_, cursor)) return false;
  int lineTop = -topLineOffset_;
  while (true) {
    // The caret's own block ends the walk: nothing after it is needed.
    if (position.block == cursor.block && cursor.index + 1 >= cursor.lineCount() && cursor.complete()) break;
    LineCursor after = cursor;
    if (!nextLine(after)) break;
    const TEditPosition& start = after.line()->start;
    // The cursor stays on the last line starting at or before the position.
    if (start > position) break;
    // If lines start at offsets 0 and 40, position 40 belongs to the second, but atLineEnd keeps
    // it on the first. Across blocks the later line wins.
    if (atLineEnd && start == position && after.block == cursor.block) break;
    lineTop += cursor.line()->height;
    cursor = after;
  }
  TEditLine* line = cursor.line();
  x = lineLeft(line->format) + widthTo(cursor, position);
  y = lineTop;
  height = line->height;
  ascent = line->ascent;
  return true;
}
