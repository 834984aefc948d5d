// Layout: fitting text into lines, one line of items, a block's lines, and
// the two queries between positions and pixels. Offsets count bytes of
// UTF-8; breaks and hit tests fall only between whole characters (grapheme
// clusters).
#include <algorithm>
#include <string>

#include "editor/teditor.h"
#include "foundation/terrormgr.h"
#include "platform/views/text/vgraphemes.h"

namespace {

// The character after the one at p, as the layout shows characters (a
// letter with its accents is one), not past end.
const char* nextChar(const char* p, const char* end) {
  return p + vNextGrapheme(std::string_view(p, static_cast<std::size_t>(end - p)), 0);
}

// The start of the character before p, not before begin.
const char* prevChar(const char* p, const char* begin) {
  std::string_view text(begin, static_cast<std::size_t>(p - begin));
  return begin + vPrevGrapheme(text, text.size());
}

const char* advanceChars(const char* p, const char* end, long n) {
  for (; n > 0 && p < end; --n) p = nextChar(p, end);
  return p;
}

bool isBreak(const char* p, const char* end) { return p + 1 < end && p[0] == '\r' && p[1] == '\n'; }

// The first blank at or after p before end, or null.
const char* blankFrom(const char* p, const char* end) {
  for (; p < end; ++p)
    if (*p == ' ') return p;
  return nullptr;
}

// The last blank in [begin, end), or null.
const char* blankBefore(const char* begin, const char* end) {
  for (const char* p = end; p > begin;)
    if (*--p == ' ') return p;
  return nullptr;
}

}  // namespace

int TEditor::fitText(const char*& p, const char* end, const char* stop, int x, int room, int& width,
                     bool firstOnLine, FitMode mode) {
  return fitText(*screen_, p, end, stop, x, room, width, firstOnLine, mode);
}

int TEditor::fitText(TEditLayout& target, const char*& p, const char* end, const char* stop, int x, int room, int& width,
                     bool firstOnLine, FitMode mode) {
  width = 0;
  // The first thing on a line is always taken, however narrow the line,
  // so every line moves the layout on.
  bool force = firstOnLine && mode != FitMode::kHitTest;
  if (p == stop) return kFitNone;
  if (p >= end) return kFitRunEnd;
  if (room <= 0 && !force) return kFitNone;

  if (*p == '\t') {
    // Stops every tab step from the left margin, in unscrolled
    // coordinates, so measuring and drawing agree however far the view is
    // scrolled.
    int from = x - target.devicePixels(kLeftMargin);
    int step = target.devicePixels(tabStep_);
    int w = (from / step + 1) * step - from;
    if (w > room && !force) {
      if (mode == FitMode::kWords) return kFitNone;
      // A hit test takes the tab when the point is nearer its end.
      if (mode == FitMode::kHitTest && w - room >= room) return kFitNone;
    }
    ++p;
    width = w;
    return kFitTab;
  }

  // The stretch that can be taken at all: up to a tab, a paragraph break
  // or the stop, and no more characters than twice what fits at the width
  // of a dot.
  long limit = std::max(1, std::max(0, room) / std::max(1, target.measure->dotWidth())) * 2L;
  const char* scanEnd = p;
  for (long n = 0; scanEnd < end && scanEnd != stop && n < limit; ++n) {
    if (*scanEnd == '\t' || isBreak(scanEnd, end)) break;
    scanEnd = nextChar(scanEnd, end);
  }
  auto measure = [&](const char* to) { return target.measure->extent(std::string_view(p, static_cast<std::size_t>(to - p))); };
  const char* guess = advanceChars(p, scanEnd, std::max(0, room) / target.aveCharWidth);

  const char* fit = p;
  int fitWidth = 0;
  bool full = false;
  bool characters = mode != FitMode::kWords;
  if (!characters && scanEnd > p) {
    // Words: breaks fall after blanks, and a line keeps its trailing blank.
    const char* g = guess;
    if (const char* blank = blankFrom(g, scanEnd)) {
      g = blank + 1;
    } else if (scanEnd == end) {
      const char* back = blankBefore(p, g);
      g = back ? back + 1 : scanEnd;
    } else {
      g = scanEnd;
    }
    bool found = false;
    while (true) {
      int w = measure(g);
      if (w <= room) {
        fit = g;
        fitWidth = w;
        found = true;
        if (g == scanEnd) break;
        const char* blank = blankFrom(g, scanEnd);
        g = blank ? blank + 1 : scanEnd;
        continue;
      }
      if (found) {
        full = true;
        break;
      }
      const char* back = blankBefore(p, g - 1);
      if (!back) {
        // A word longer than the line: broken between characters when it
        // is the first thing on the line, else it goes to the next line.
        if (!force) return kFitNone;
        characters = true;
        break;
      }
      g = back + 1;
    }
  }
  if (characters && scanEnd > p) {
    const char* g = guess > p ? guess : nextChar(p, scanEnd);
    int w = measure(g);
    const char* over = nullptr;
    int overWidth = 0;
    if (w <= room) {
      fit = g;
      fitWidth = w;
      while (fit < scanEnd) {
        const char* n = nextChar(fit, scanEnd);
        int nw = measure(n);
        if (nw > room) {
          over = n;
          overWidth = nw;
          break;
        }
        fit = n;
        fitWidth = nw;
      }
    } else {
      over = g;
      overWidth = w;
      fit = p;
      fitWidth = 0;
      while (over > p) {
        const char* b = prevChar(over, p);
        if (b == p) break;
        int bw = measure(b);
        if (bw <= room) {
          fit = b;
          fitWidth = bw;
          break;
        }
        over = b;
        overWidth = bw;
      }
    }
    if (over) {
      full = true;
      // The nearer boundary: the character that sticks out is still taken
      // when it sticks out less than the room the fit leaves.
      if (overWidth - room < room - fitWidth) {
        fit = over;
        fitWidth = overWidth;
      }
    }
    if (fit == p && force) {
      fit = nextChar(p, scanEnd);
      fitWidth = measure(fit);
    }
  }

  const char* start = p;
  p = fit;
  width = fitWidth;
  if (fit == stop) return kFitStop;
  if (fit == scanEnd && isBreak(fit, end)) {
    p = fit + 2;
    return kFitBreak;
  }
  if (fit == end) return kFitRunEnd;
  if (fit == start) return kFitNone;
  return full ? kFitFull : kFitScanned;
}

struct TEditor::LinePass {
  TEditBlock* block;
  std::int32_t n;
  std::int32_t item, offset;
  int limit;
  const TEditPosition* stop;
  bool printing, hitTest;
  bool draw = false;
  int y = 0, height = 0, ascent = 0;  // a drawing pass: the measured line
  // Results.
  int width = 0;
  int outHeight = 0, outAscent = 0;
  const TEditTextFormat* lineFormat = nullptr;
};

int TEditor::layoutLine(int y, TEditBlock* block, std::int32_t n, std::int32_t& item, std::int32_t& offset,
                        int& limit, int& height, int& ascent, const Band* band, const TEditPosition* stop,
                        bool printing, bool hitTest, const TEditTextFormat** lineFormat) {
  return layoutLine(*screen_, y, block, n, item, offset, limit, height, ascent, band, stop, printing, hitTest,
                    lineFormat);
}

int TEditor::layoutLine(TEditLayout& target, int y, TEditBlock* block, std::int32_t n, std::int32_t& item,
                        std::int32_t& offset, int& limit, int& height, int& ascent, const Band* band,
                        const TEditPosition* stop, bool printing, bool hitTest, const TEditTextFormat** lineFormat) {
  const TEditTextFormat* startFormat = target.inForce;
  LinePass measure{block, n, item, offset, limit, stop, printing, hitTest};
  int result = runLine(target, measure);
  if (band && y < band->bottom && y + measure.outHeight > band->top) {
    // Drawn with the height and baseline the measuring found.
    applyFormat(target, startFormat, false);
    LinePass draw{block, n, item, offset, limit, stop, printing, hitTest};
    draw.draw = true;
    draw.y = y;
    draw.height = measure.outHeight;
    draw.ascent = measure.outAscent;
    result = runLine(target, draw);
  }
  item = measure.item;
  offset = measure.offset;
  limit = measure.width;
  height = measure.outHeight;
  ascent = measure.outAscent;
  if (lineFormat) *lineFormat = measure.lineFormat;
  return result;
}

int TEditor::runLine(TEditLayout& target, LinePass& pass) {
  TEditBlock& block = *pass.block;
  auto itemAt = [&](std::int32_t i) { return block.at(static_cast<std::size_t>(i)); };
  auto isFormat = [](const VObject* o) { return o && o->isKindOf(TEditTextFormat::classRecord()); };
  const std::int32_t count = static_cast<std::int32_t>(block.itemCount());

  // Format changes at the very start of a line govern the whole line, its
  // indent too.
  while (pass.offset == 0 && pass.item < count && isFormat(itemAt(pass.item))) {
    applyFormat(target, static_cast<const TEditTextFormat*>(itemAt(pass.item)), false);
    ++pass.item;
  }
  pass.lineFormat = target.inForce;
  const int left = lineLeft(target, target.inForce);
  const int unscrolledLeft = left + target.scroll;
  const bool scrolling = flags_ & kScrolling;
  if (pass.draw && !scrolling) fillDefault(target, 0, pass.y, left, pass.height);

  auto stopsAt = [&](std::int32_t item, std::int32_t offset) {
    const TEditPosition* s = pass.stop;
    return s && s->block == pass.n && (s->item < item || (s->item == item && s->offset <= offset));
  };

  int x = 0;
  bool first = true, placed = false, lastPicture = false;
  int asc = 0, desc = 0;
  int shared = 0;  // overhang shared with the stretch before
  auto takeFont = [&] {
    asc = std::max(asc, target.ascent);
    desc = std::max(desc, target.lineHeight - target.ascent);
    placed = true;
  };
  // Adjacent stretches of text are collected and drawn in one call.
  std::string pending;
  int pendingX = 0, pendingWidth = 0, pendingShared = 0;
  auto flush = [&] {
    if (pending.empty()) return;
    drawTextRun(target, pending.data(), pending.size(), left + pendingX, pass.y, pass.ascent, pendingWidth, pass.height,
                target.overhang, pendingShared);
    pending.clear();
  };

  int result = kBlockEnd;
  while (pass.item < count) {
    VObject* object = itemAt(pass.item);
    if (stopsAt(pass.item, pass.offset)) {
      result = kStopOrFull;
      break;
    }
    if (object && object->isKindOf(VString::classRecord())) {
      const auto& run = *static_cast<const VString*>(object);
      const char* base = run.gets();
      const char* end = base + run.length();
      const char* stop = nullptr;
      if (pass.stop && pass.stop->block == pass.n && pass.stop->item == pass.item)
        stop = base + std::clamp<std::int32_t>(pass.stop->offset, 0, static_cast<std::int32_t>(run.length()));
      int code;
      do {
        const char* from = base + pass.offset;
        const char* q = from;
        int w;
        code = fitText(target, q, end, stop, unscrolledLeft + x, pass.limit - x, w, first,
                       pass.hitTest ? FitMode::kHitTest : FitMode::kWords);
        pass.offset = static_cast<std::int32_t>(q - base);
        if (q == from) continue;
        takeFont();
        lastPicture = false;
        if (code == kFitTab) {
          flush();
          // The tab's room shows the default background, not what was there.
          if (pass.draw && !scrolling) fillDefault(target, left + x, pass.y, w, pass.height);
          x += w;
          shared = 0;
        } else {
          const char* to = code == kFitBreak ? q - 2 : q;
          int advance = w - std::min(target.overhang, shared);
          if (pass.draw && to > from) {
            if (pending.empty()) {
              pendingX = x;
              pendingWidth = 0;
              pendingShared = std::min(target.overhang, shared);
            }
            pending.append(from, static_cast<std::size_t>(to - from));
            pendingWidth += advance;
          }
          x += advance;
          shared = target.overhang;
        }
        first = false;
      } while (code == kFitScanned || code == kFitTab);
      if (code == kFitRunEnd) {
        ++pass.item;
        pass.offset = 0;
        continue;
      }
      result = code == kFitBreak ? kParagraph : placed ? kStopOrFull : kNothing;
      break;
    }
    if (isFormat(object)) {
      flush();
      applyFormat(target, static_cast<const TEditTextFormat*>(object), false);
      ++pass.item;
      continue;
    }
    if (object && object->isKindOf(TBitMap::classRecord())) {
      flush();
      auto* picture = static_cast<TBitMap*>(object);
      TLiveGraphic* live = picture->isKindOf(TLiveGraphic::classRecord()) ? static_cast<TLiveGraphic*>(picture) : nullptr;
      if (live && !live->isLive()) live = nullptr;
      if (live) live->setSource(this, owner_, callbacks_.liveObjectProvider, pass.n);
      int w, h;
      if (pass.printing) picture->displaySize(target.port, w, h);
      else picture->getSize(w, h);
      const bool copies = target.measure->canCopyBitmaps();
      const int border = pass.printing ? 2 * target.measure->dpiX() / 100 : 2;
      const int roomLeft = first ? 0 : border;
      const int roomAbove = copies ? border : 0;
      bool fits = x + roomLeft + w + border <= pass.limit;
      bool place = fits || (pass.hitTest ? pass.limit > x + roomLeft + w / 2 : first);
      if (!place) {
        result = lastPicture ? kPictureLast : kStopOrFull;
        break;
      }
      // On the baseline: a picture taller than the line so far raises it.
      if (h + roomAbove > asc) {
        asc = h + roomAbove;
        if (desc == 0) desc = copies ? border : 0;
      }
      placed = true;
      if (pass.draw) {
        int cell = left + x;
        if (!scrolling) fillDefault(target, cell, pass.y, roomLeft + w + border, pass.height);
        int px = cell + roomLeft, py = pass.y + pass.ascent - h;
        // Where the window shows the selected object; a page is no place
        // to frame it.
        if (picture == selectedObject_ && &target == screen_.get()) objectRect_.set(px, py, px + w, py + h);
        if (live || pass.printing) picture->drawDIB(target.port, px, py);
        else target.port->copyBitmap(*picture, px, py);
        if (live) live->setDrawn(true);
      }
      x += roomLeft + w + border;
      first = false;
      shared = 0;
      lastPicture = true;
      ++pass.item;
      continue;
    }
    ++pass.item;  // takes no room
  }
  flush();
  if (!placed) {
    asc = target.ascent;
    desc = target.lineHeight - target.ascent;
  }
  pass.outAscent = asc;
  pass.outHeight = asc + desc;
  pass.width = x;
  if (pass.draw && !pass.printing && !scrolling) fillDefault(target, left + x, pass.y, target.width - left - x, pass.height);
  return result;
}

VOrdCollect* TEditor::parseBlock(TEditBlock* block, std::int32_t n, const TEditPosition* restart,
                                 const TEditPosition* stop) {
  return parseBlock(*screen_, block, n, restart, stop);
}

VOrdCollect* TEditor::parseBlock(TEditLayout& target, TEditBlock* block, std::int32_t n, const TEditPosition* restart,
                                 const TEditPosition* stop) {
  if (!block || block->isGap()) return nullptr;
  if (selectedObject_) selectedObject_->ensureLoaded(selectedObject_->isDetached());
  const TEditTextFormat* format = block->format.get();
  std::int32_t item = 0, offset = 0;
  VOrdCollect* lines = target.lines(block);
  if (lines) {
    auto last = [&] { return static_cast<TEditLine*>(lines->at(lines->count() - 1)); };
    if (restart) {
      while (lines->count()) {
        bool atOrBefore = last()->start <= *restart;
        delete lines->removeAt(lines->count() - 1);
        if (atOrBefore) break;
      }
    } else if (target.isComplete(block) || (stop && lines->count() && last()->start > *stop)) {
      return lines;  // far enough already
    }
    target.setComplete(block, false);
    // Always one line before: an edit may pull words back onto it.
    if (lines->count()) {
      TEditLine* resume = last();
      format = resume->format;
      item = resume->start.item;
      offset = resume->start.offset;
      delete lines->removeAt(lines->count() - 1);
    }
  } else {
    lines = &target.linesFor(block);
  }

  applyFormat(target, format, false);
  while (true) {
    std::int32_t startItem = item, startOffset = offset;
    auto* line = new TEditLine(0, 0, n, item, offset, target.inForce);
    int width = target.wrapWidth, height, ascent;
    const TEditTextFormat* lineFormat;
    int result = layoutLine(target, 0, block, n, item, offset, width, height, ascent, nullptr, nullptr, false, false,
                            &lineFormat);
    line->format = lineFormat;
    line->width = TEditLine::narrow(width);
    line->height = TEditLine::narrow(height);
    line->ascent = TEditLine::narrow(ascent);
    lines->add(line);
    if (result == kBlockEnd) {
      target.setComplete(block, true);
      break;
    }
    if (stop && line->start > *stop) break;
    if (item == startItem && offset == startOffset) {
      if (gErrorMgr) gErrorMgr->error(7520, VString("parseBlock overrun"));
      break;
    }
  }
  return lines;
}

long TEditor::lineIndexOf(const VOrdCollect* lines, const TEditPosition* position) {
  if (!lines || !position || lines->isEmpty()) return -1;
  if (static_cast<const TEditLine*>(lines->at(0))->start.block != position->block) return -1;
  long low = 0, high = static_cast<long>(lines->count()) - 1;
  while (low < high) {
    long mid = (low + high + 1) / 2;
    if (static_cast<const TEditLine*>(lines->at(static_cast<std::size_t>(mid)))->start <= *position) low = mid;
    else high = mid - 1;
  }
  return low;
}

void TEditor::endPosition(TEditPosition& position) {
  std::int32_t last = document_.blockCount() - 1;
  TEditBlock* b = blockFor(last);
  position.set(last, b ? static_cast<std::int32_t>(b->itemCount()) : 0, 0);
}

bool TEditor::lineAt(const TEditPosition& position, LineCursor& cursor) {
  TEditBlock* b = blockFor(position.block);
  if (!b) return false;
  parseBlock(b, position.block, nullptr, &position);
  long index = lineIndexOf(screen_->lines(b), &position);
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
  parseBlock(b, n, nullptr, nullptr);
  if (!screen_->lineCount(b)) return false;
  cursor = {n, b, screen_->lineCount(b) - 1, screen_.get()};
  return true;
}

int TEditor::lineEnd(const LineCursor& cursor, TEditPosition& end, int& width) {
  TEditLine* line = cursor.line();
  applyFormat(line->format, false);
  std::int32_t item = line->start.item, offset = line->start.offset;
  width = screen_->wrapWidth;
  int height, ascent;
  int result = layoutLine(0, cursor.b, cursor.block, item, offset, width, height, ascent, nullptr, nullptr, false,
                          false);
  end.set(cursor.block, item, offset);
  return result;
}

int TEditor::widthTo(const LineCursor& cursor, const TEditPosition& position) {
  TEditLine* line = cursor.line();
  applyFormat(line->format, false);
  std::int32_t item = line->start.item, offset = line->start.offset;
  int width = screen_->wrapWidth, height, ascent;
  layoutLine(0, cursor.b, cursor.block, item, offset, width, height, ascent, nullptr, &position, false, false);
  return width;
}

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
  const int d = pastEnd ? screen_->wrapWidth : x - left;
  int width = 0;
  int atEnd = 0;
  TEditPosition found = line->start;
  if (d >= 1) {
    TEditPosition end;
    int lineWidth;
    int how = lineEnd(cursor, end, lineWidth);
    bool paragraph = how == kParagraph;
    if (d < lineWidth) {
      applyFormat(line->format, false);
      std::int32_t item = line->start.item, offset = line->start.offset;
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
  if (position < top_ || (!bottom_.isNone() && position > bottom_)) return false;
  LineCursor cursor;
  if (!lineAt(top_, cursor)) return false;
  int lineTop = -topLineOffset_;
  while (true) {
    // The caret's own block ends the walk: nothing after it is needed.
    if (position.block == cursor.block && cursor.index + 1 >= cursor.lineCount() && cursor.complete())
      break;
    LineCursor after = cursor;
    if (!nextLine(after)) break;
    const TEditPosition& start = after.line()->start;
    if (start > position) break;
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
