// TEditLayout: the editor's layout for one target, the window or a
// printer's page: the port drawn on and the measurer measured with, the
// format put on them last and its font's metrics, and the lines of the
// blocks laid out for this target. The window's lives as long as its
// editor; a printer's for one page, so printing never touches the window's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "editor/layout/teditline.h"
#include "platform/views/core/vcollect.h"
#include "platform/views/pictures/vdrawtools.h"

class TEditBlock;
class TEditTextFormat;
class VPort;
class VTextMeasure;

class TEditLayout {
 public:
  // dpi 0: the screen, whose pixels are the layout's own; a printer's
  // dots per inch scale margins, indents and tab stops to look the same.
  TEditLayout(VPort& port, VTextMeasure& measure, const TEditTextFormat& defaultFormat, int dpi = 0);
  // The port lets go of the layout's pen, brush and font.
  ~TEditLayout();
  TEditLayout(const TEditLayout&) = delete;
  TEditLayout& operator=(const TEditLayout&) = delete;

  bool isPrinter() const { return dpi_ != 0; }
  // Screen pixels in pixels of this target.
  int devicePixels(int screenPixels) const { return dpi_ ? screenPixels * dpi_ / 96 : screenPixels; }

  // The lines of a block: null until it is laid out; they may stop short
  // of the block's end (see isComplete).
  VOrdCollect* lines(const TEditBlock* block) const;
  std::size_t lineCount(const TEditBlock* block) const;
  TEditLine* lineAt(const TEditBlock* block, std::size_t i) const;
  // The index of the block's line holding the position, or -1 (none laid
  // out, or the position is another block's).
  long lineIndexOf(const TEditBlock* block, const TEditPosition& position) const;
  // Whether the lines reach the block's end.
  bool isComplete(const TEditBlock* block) const;
  void setComplete(const TEditBlock* block, bool complete);
  // The block's lines, an empty collection when it had none.
  VOrdCollect& linesFor(const TEditBlock* block);
  // Frees the block's lines (it changed at its end, or it leaves).
  void forget(const TEditBlock* block);
  // Frees every block's lines.
  void discard();

  VPort* port;
  VTextMeasure* measure;
  // Stands for a format that is null or has the editor-default style; a
  // printer's is the window's on white paper.
  const TEditTextFormat* defaultFormat;
  int width = 0;      // of the client area, or of the page
  int scroll = 0;     // pixels scrolled to the right
  int wrapWidth = 0;  // right limit of lines from a line's left edge
  // The format put on the port last, and the one the layout applied last;
  // neither owned.
  const TEditTextFormat* current = nullptr;
  const TEditTextFormat* inForce = nullptr;
  VPen pen;
  std::unique_ptr<VBrush> brush;
  std::unique_ptr<VFont> font;
  // Metrics of the current font.
  int textHeight = 0;
  int aveCharWidth = 1;
  int ascent = 0;
  int overhang = 0;
  int lineHeight = 0;
  int fontsMade = 0;

 private:
  struct BlockLines {
    std::unique_ptr<VOrdCollect> lines;
    bool complete = false;
  };
  const BlockLines* find(const TEditBlock* block) const;

  int dpi_;
  // By the block's serial number, which no later block takes, so lines of
  // a block that went never pass for a new one's.
  std::unordered_map<std::uint64_t, BlockLines> blocks_;
};
