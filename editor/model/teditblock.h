// TEditBlock: one block of a document, an ordered list of edit items (text
// runs, format changes, pictures) that it owns, or a gap standing for a run
// of block numbers that are not loaded. Its lines are its layouts' affair.
#pragma once

#include <cstdint>
#include <memory>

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

  // A number no other block of the run takes, by which a layout knows the
  // block's lines.
  std::uint64_t serial() const { return serial_; }

  std::int16_t flags = 0;
  std::int32_t count = 1;  // block numbers the element stands for
  // In force at the block's start; null stands for the editor's default.
  std::unique_ptr<TEditTextFormat> format;

 private:
  std::uint64_t serial_;
};
