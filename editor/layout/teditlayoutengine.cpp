// The layout engine: formats on a target's port, fitting text into lines,
// one line of items measured or drawn, a block's lines, and the lines
// drawn from a position down. Offsets count bytes of UTF-8; breaks and hit
// tests fall only between whole characters (grapheme clusters).
#include "editor/layout/teditlayoutengine.h"

#include <algorithm>
#include <string>

#include "editor/model/teditblock.h"
#include "editor/model/teditposition.h"
#include "foundation/pictures/tlivegraphic.h"
#include "foundation/tedittextformat.h"
#include "foundation/terrormgr.h"
#include "platform/views/pictures/vport.h"
#include "platform/views/text/vfontfaces.h"
#include "platform/views/text/vgraphemes.h"
#include "platform/views/text/vtextmeasure.h"

namespace {

// A format's colour as the port takes it: -1 is the window's white, and
// the top byte is no colour channel.
VColorRef colourOf(std::int32_t colour) {
  return colour == TEditTextFormat::kDefaultBackground ? 0x00FFFFFF : static_cast<VColorRef>(colour) & 0x00FFFFFF;
}

// The character height of a point size on a device of that resolution,
// kept within what a font can be made at.
int pixelsFor(int points, int dpi) {
  points = std::clamp(points, 1, 1638);
  return std::max(1, (points * dpi + 36) / 72);
}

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

TEditLayoutHost::~TEditLayoutHost() = default;

void TEditLayoutEngine::applyFormat(TEditLayout& target, const TEditTextFormat* format, bool force) {
  if (!format || (format->style & TEditTextFormat::kEditorDefault)) format = target.defaultFormat;
  target.inForce = format;
  // The wrap width follows every format applied, also one whose looks
  // are those of the current one.
  target.wrapWidth = host_.wrapsAtFormatWidth() && !target.isPrinter()
                         ? TEditTextFormat::clampedWidth(format->width)
                         : target.width - target.devicePixels(2 * kLeftMargin);
  if (!force) {
    if (format == target.defaultFormat && target.current == target.defaultFormat) return;
    if (target.current && target.current->isEqual(format)) return;
  }
  target.current = format;
  target.pen.colour = colourOf(format->textColour);
  auto brush = std::make_unique<VBrush>(colourOf(format->background));
  target.port->pen(&target.pen);
  target.port->brush(brush.get());
  target.brush = std::move(brush);
  target.port->textColour(colourOf(format->textColour));
  target.port->backColour(colourOf(format->background));

  auto font = std::make_unique<VFont>();
  int points = format->size;
  if (format->style & (TEditTextFormat::kFixedSystemFont | TEditTextFormat::kSystemFont)) {
    VStockFont stock = vStockFont(format->style & TEditTextFormat::kFixedSystemFont);
    font->face = stock.face;
    points = stock.points;
  } else {
    font->face = format->face.str();
    font->bold = format->style & TEditTextFormat::kBold;
    font->italic = format->style & TEditTextFormat::kItalic;
    font->underline = format->style & TEditTextFormat::kUnderline;
    font->strikeOut = format->style & TEditTextFormat::kStrikeOut;
  }
  font->pixelHeight = pixelsFor(points, target.measure->dpiY());
  target.port->font(font.get());
  target.measure->setFont(font.get());
  target.font = std::move(font);
  ++target.fontsMade;

  target.textHeight = target.measure->textHeight();
  target.aveCharWidth = std::max(1, target.measure->aveCharWidth());
  target.ascent = target.measure->ascent();
  target.overhang = target.measure->overhang();
  target.lineHeight = target.measure->lineHeight();
}

int TEditLayoutEngine::lineLeft(const TEditLayout& target, const TEditTextFormat* format) {
  if (!format) format = target.defaultFormat;
  return target.devicePixels(kLeftMargin + TEditTextFormat::clampedIndent(format->indent, format->width)) -
         target.scroll;
}

const TEditTextFormat* TEditLayoutEngine::formatAt(TEditBlock* block, std::int32_t item) {
  const TEditTextFormat* format = block->format.get();
  for (std::int32_t i = 0; i < item && i < static_cast<std::int32_t>(block->itemCount()); ++i) {
    VObject* o = block->at(static_cast<std::size_t>(i));
    if (o && o->isKindOf(TEditTextFormat::classRecord())) format = static_cast<const TEditTextFormat*>(o);
  }
  return format;
}

void TEditLayoutEngine::fillDefault(TEditLayout& target, int x, int y, int width, int height) {
  if (width <= 0 || height <= 0) return;
  VBrush brush(colourOf(target.defaultFormat->background));
  VBrush* old = target.port->brush(&brush);
  target.port->fillRect(x, y, width, height);
  target.port->brush(old);
}
int TEditLayoutEngine::fitText(TEditLayout& target, const char*& p, const char* end, const char* stop, int x, int room,
                               int& width, bool firstOnLine, FitMode mode) {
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
    int step = target.devicePixels(kTabStep);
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
  auto measure = [&](const char* to) {
    return target.measure->extent(std::string_view(p, static_cast<std::size_t>(to - p)));
  };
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

struct TEditLayoutEngine::LinePass {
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

int TEditLayoutEngine::layoutLine(TEditLayout& target, int y, TEditBlock* block, std::int32_t n, std::int32_t& item,
                                  std::int32_t& offset, int& limit, int& height, int& ascent, const Band* band,
                                  const TEditPosition* stop, bool printing, bool hitTest,
                                  const TEditTextFormat** lineFormat) {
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

int TEditLayoutEngine::runLine(TEditLayout& target, LinePass& pass) {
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
  const bool scrolling = host_.isScrolling();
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
      TLiveGraphic* live =
          picture->isKindOf(TLiveGraphic::classRecord()) ? static_cast<TLiveGraphic*>(picture) : nullptr;
      if (live && !live->isLive()) live = nullptr;
      if (live) host_.bindLiveObject(*live, pass.n);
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
        host_.pictureDrawn(target, *picture, px, py, w, h);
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
  if (pass.draw && !pass.printing && !scrolling)
    fillDefault(target, left + x, pass.y, target.width - left - x, pass.height);
  return result;
}

VOrdCollect* TEditLayoutEngine::parseBlock(TEditLayout& target, TEditBlock* block, std::int32_t n,
                                           const TEditPosition* restart, const TEditPosition* stop) {
  if (!block || block->isGap()) return nullptr;
  host_.loadObjectsForLayout();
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

int TEditLayoutEngine::drawLines(TEditLayout& target, int y, TEditPosition& start, const TEditPosition* stop,
                                 int bandTop, int bandBottom, int& topLineHeight, int& widest, bool& endReached,
                                 bool drawing, bool printing) {
  topLineHeight = 0;
  endReached = false;
  applyFormat(target, target.defaultFormat, true);
  std::int32_t n = start.block;
  TEditBlock* block = host_.layoutBlock(n);
  if (!block) {
    endReached = true;
    return y;
  }
  applyFormat(target, formatAt(block, start.item), false);
  std::int32_t item = start.item, offset = start.offset;
  const Band band{bandTop, bandBottom};
  bool firstLine = true;
  while (true) {
    const TEditPosition lineStart(n, item, offset);
    if (stop && lineStart >= *stop) {
      endReached = true;
      break;
    }
    if (printing && !firstLine) {
      // A line that would cross the foot of the page goes whole onto the
      // next one; only a line taller than a page is cut.
      const TEditTextFormat* format = target.inForce;
      std::int32_t i = item, o = offset;
      int w = target.wrapWidth, h, a;
      layoutLine(target, 0, block, n, i, o, w, h, a, nullptr, stop, true, false);
      applyFormat(target, format, false);
      if (y + h > bandBottom) break;
    }
    int width = target.wrapWidth, height, ascent;
    const TEditTextFormat* lineFormat = target.inForce;
    int result = layoutLine(target, y, block, n, item, offset, width, height, ascent, drawing ? &band : nullptr, stop,
                            printing, false, &lineFormat);
    const TEditPosition reached(n, item, offset);
    if (firstLine) topLineHeight = height;
    if (drawing && !printing && y < bandBottom && y + height > bandTop)
      host_.lineDrawn(lineStart, reached, lineFormat, y, height, width);
    widest = std::max(widest, lineLeft(target, lineFormat) + target.scroll + width);
    y += height;
    firstLine = false;
    if (stop && reached >= *stop) {
      start = reached;
      endReached = true;
      return y;
    }
    if (result == kBlockEnd) {
      TEditBlock* next = host_.layoutBlock(n + 1);
      if (!next) {
        start = reached;
        endReached = true;
        return y;
      }
      ++n;
      block = next;
      item = offset = 0;
      applyFormat(target, block->format.get(), false);
    } else if (reached == lineStart) {
      break;  // no progress; never loop on a line
    }
    if (y >= bandBottom) break;
  }
  start.set(n, item, offset);
  return y;
}

void TEditLayoutEngine::drawTextRun(TEditLayout& target, const char* text, std::size_t length, int x, int y,
                                    int lineAscent, int width, int lineHeight, int fontOverhang, int sharedOverhang) {
  if (!host_.isScrolling()) {
    // The text cell takes the format's background; what the cell leaves of
    // the line takes the default one.
    if (target.lineHeight >= lineHeight && length) {
      fillDefault(target, x, y, fontOverhang, lineHeight);
      if (target.textHeight < target.lineHeight)
        fillDefault(target, x, y + target.textHeight, width, target.lineHeight - target.textHeight);
      int endX = width < fontOverhang ? x : x + width - fontOverhang;
      fillDefault(target, endX - sharedOverhang, y, fontOverhang, lineHeight);
    } else {
      fillDefault(target, x, y, width, lineHeight);
    }
  }
  if (length) target.port->drawText(x - sharedOverhang, y + lineAscent - target.ascent, std::string_view(text, length));
}
