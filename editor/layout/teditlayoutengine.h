// TEditLayoutEngine: lays the editor's blocks out into lines and draws
// them, on whichever target's layout it is handed (the window's, or a
// printer's page). What it needs of the view it asks of a host: the
// blocks, the objects among the items, and what the view does around a
// line drawn. An editor of embedded objects puts its objects' part here,
// in its host.
#pragma once

#include <cstddef>
#include <cstdint>

#include "editor/layout/teditlayout.h"

class TBitMap;
class TEditPosition;
class TLiveGraphic;

class TEditLayoutHost {
 public:
  virtual ~TEditLayoutHost();
  // Block n of the document, loaded through the owner's supply when it is
  // a gap; null past the end or when the owner has none.
  virtual TEditBlock* layoutBlock(std::int32_t n) = 0;
  // Before a block is laid out: an object whose size the layout needs is
  // loaded.
  virtual void loadObjectsForLayout() = 0;
  // A live object met in block n learns where its data comes from.
  virtual void bindLiveObject(TLiveGraphic& object, std::int32_t n) = 0;
  // A picture drawn on the target at x, y, w by h (the view frames the
  // selected object there).
  virtual void pictureDrawn(const TEditLayout& target, TBitMap& picture, int x, int y, int width, int height) = 0;
  // Lines end at the format's width (the view scrolls sideways) rather
  // than at the window's edge.
  virtual bool wrapsAtFormatWidth() const = 0;
  // While the view scrolls the lines are drawn without their backgrounds.
  virtual bool isScrolling() const = 0;
  // A line from start to end drawn on the window at y (the view shows the
  // selection on it).
  virtual void lineDrawn(const TEditPosition& start, const TEditPosition& end, const TEditTextFormat* format, int y,
                         int height, int width) = 0;
};

class TEditLayoutEngine {
 public:
  enum : int { kLeftMargin = 3, kTabStep = 32 };
  // What layoutLine reports of a line.
  enum LineResult : int { kNothing = 0, kStopOrFull = 1, kPictureLast = 2, kParagraph = 3, kBlockEnd = 4 };
  // What fitText reports of a stretch of text.
  enum FitResult : int {
    kFitNone = 0,
    kFitStop = 1,
    kFitScanned = 2,
    kFitFull = 3,
    kFitTab = 4,
    kFitBreak = 5,
    kFitRunEnd = 6
  };
  enum class FitMode { kWords, kCharacters, kHitTest };
  // The rows of a target where lines are drawn.
  struct Band {
    int top, bottom;
  };

  explicit TEditLayoutEngine(TEditLayoutHost& host) : host_(host) {}

  // Puts the format (null or style 16: the target's default) on the
  // target's port; without force nothing happens when it looks like the
  // current one.
  void applyFormat(TEditLayout& target, const TEditTextFormat* format, bool force);
  // The left edge of a line whose start has the format in force.
  static int lineLeft(const TEditLayout& target, const TEditTextFormat* format);
  // Fills with the target's default background.
  static void fillDefault(TEditLayout& target, int x, int y, int width, int height);
  // The format in force at a position: the block's, then every format
  // change before the position's item.
  static const TEditTextFormat* formatAt(TEditBlock* block, std::int32_t item);

  // The block's lines, laid out from the line before `restart` (or where
  // the layout stopped) at least as far as the line after `stop`.
  VOrdCollect* parseBlock(TEditLayout& target, TEditBlock* block, std::int32_t n, const TEditPosition* restart,
                          const TEditPosition* stop);
  // One line from item/offset at y; see LineResult. `limit` goes in as the
  // right limit and comes back as the width used. With a band the line is
  // drawn when it meets the band.
  int layoutLine(TEditLayout& target, int y, TEditBlock* block, std::int32_t n, std::int32_t& item,
                 std::int32_t& offset, int& limit, int& height, int& ascent, const Band* band,
                 const TEditPosition* stop, bool printing, bool hitTest, const TEditTextFormat** lineFormat = nullptr);
  // How much of the text from p fits into the room; see FitResult. x is
  // where the text would start, unscrolled, for tab stops.
  int fitText(TEditLayout& target, const char*& p, const char* end, const char* stop, int x, int room, int& width,
              bool firstOnLine, FitMode mode);
  // The lines from `start`, the first at y, down to the band's bottom or
  // to `stop`; `start` comes back as where the next line begins. The y
  // reached.
  int drawLines(TEditLayout& target, int y, TEditPosition& start, const TEditPosition* stop, int bandTop,
                int bandBottom, int& topLineHeight, int& widest, bool& endReached, bool drawing, bool printing);
  // A stretch of text of one format on its background.
  void drawTextRun(TEditLayout& target, const char* text, std::size_t length, int x, int y, int lineAscent, int width,
                   int lineHeight, int fontOverhang, int sharedOverhang);

 private:
  // One pass over a line, measuring or drawing.
  struct LinePass;
  int runLine(TEditLayout& target, LinePass& pass);

  TEditLayoutHost& host_;
};
