// TEditBlock: one block of a document, an ordered list of edit items (text
// runs, format changes, pictures) that it owns, or a gap standing for a run
// of block numbers that are not loaded.
#pragma once

#include <cstdint>
#include <memory>

#include "editor/layout/teditline.h"
#include "foundation/tedittextformat.h"
#include "platform/views/core/vcollect.h"

class TEditBlock : public VOrdCollect {
  V_CLASS(TEditBlock);

  enum Flag : std::int16_t { kGap = 2 };

  // An empty loaded block.
  TEditBlock();
  // A gap of n block numbers.
  explicit TEditBlock(long n);
  ~TEditBlock() override;
  TEditBlock(const TEditBlock&) = delete;
  TEditBlock& operator=(const TEditBlock&) = delete;

  bool isGap() const { return flags & kGap; }
  // The items (the collection's own count; `count` is block numbers).
  std::size_t itemCount() const { return VOrdCollect::count(); }
  // Characters plus picture widths / 8; 0 for a gap.
  float weight() const;

  // The layout: null until the block is laid out; it may stop short of the
  // block's end (see linesComplete).
  VOrdCollect* lines() const { return lines_.get(); }
  std::size_t lineCount() const { return lines_ ? lines_->count() : 0; }
  TEditLine* lineAt(std::size_t i) const { return lines_ ? static_cast<TEditLine*>(lines_->at(i)) : nullptr; }
  void setLines(std::unique_ptr<VOrdCollect> lines);
  void freeLines() { setLines(nullptr); }
  // Whether the layout reaches the block's end.
  bool linesComplete = false;

  std::int16_t flags = 0;
  std::int32_t count = 1;  // block numbers the element stands for
  // In force at the block's start; null stands for the editor's default.
  std::unique_ptr<TEditTextFormat> format;

 private:
  std::unique_ptr<VOrdCollect> lines_;
};
