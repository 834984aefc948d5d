// The lines a target's layout keeps for each block.
#include "editor/layout/teditlayout.h"

#include "editor/model/teditblock.h"
#include "platform/views/pictures/vport.h"

// Line lists are stored under each block's serial number and reached through find(), so a block
// not laid out yet reads as null, 0, -1 or false. Only linesFor() and setComplete() create
// entries; forget() and discard() free the lines and then drop the entries, which leaves pointers
// from lines() or lineAt() dangling.
TEditLayout::TEditLayout(VPort& port, VTextMeasure& measure, const TEditTextFormat& defaultFormat, int dpi)
    : port(&port), measure(&measure), defaultFormat(&defaultFormat), dpi_(dpi) {}

TEditLayout::~TEditLayout() {
  discard();
  // The members are destroyed after this body, so the port must drop its pointers to them first.
  port->font(nullptr);
  port->brush(nullptr);
  port->pen(nullptr);
}

const TEditLayout::BlockLines* TEditLayout::find(const TEditBlock* block) const {
  if (!block) return nullptr;
  auto it = blocks_.find(block->serial());
  return it == blocks_.end() ? nullptr : &it->second;
}

VOrdCollect* TEditLayout::lines(const TEditBlock* block) const {
  const BlockLines* b = find(block);
  return b ? b->lines.get() : nullptr;
}

std::size_t TEditLayout::lineCount(const TEditBlock* block) const {
  const VOrdCollect* l = lines(block);
  return l ? l->count() : 0;
}

TEditLine* TEditLayout::lineAt(const TEditBlock* block, std::size_t i) const {
  VOrdCollect* l = lines(block);
  return l && i < l->count() ? static_cast<TEditLine*>(l->at(i)) : nullptr;
}

// Finds the last line starting at or before the position: with starts at offsets 0, 40 and 80,
// offset 50 gives 1. A position beyond the lines laid out so far gives the last one.
long TEditLayout::lineIndexOf(const TEditBlock* block, const TEditPosition& position) const {
  const VOrdCollect* l = lines(block);
  if (!l || l->isEmpty()) return -1;
  if (static_cast<const TEditLine*>(l->at(0))->start.block != position.block) return -1;
  long low = 0, high = static_cast<long>(l->count()) - 1;
  while (low < high) {
    // Rounded up, since with low 1 and high 2 a mid of 1 would leave low unchanged forever.
    long mid = (low + high + 1) / 2;
    if (static_cast<const TEditLine*>(l->at(static_cast<std::size_t>(mid)))->start <= position) low = mid;
    else high = mid - 1;
  }
  return low;
}

bool TEditLayout::isComplete(const TEditBlock* block) const {
  const BlockLines* b = find(block);
  return b && b->complete;
}

void TEditLayout::setComplete(const TEditBlock* block, bool complete) {
  // Creates a missing entry so the flag has somewhere to go.
  if (block) linesFor(block);
  if (auto* b = const_cast<BlockLines*>(find(block))) b->complete = complete;
}

VOrdCollect& TEditLayout::linesFor(const TEditBlock* block) {
  // A new entry starts incomplete; block must not be null here.
  BlockLines& b = blocks_[block->serial()];
  if (!b.lines) b.lines = std::make_unique<VOrdCollect>();
  return *b.lines;
}

void TEditLayout::forget(const TEditBlock* block) {
  if (!block) return;
  auto it = blocks_.find(block->serial());
  if (it == blocks_.end()) return;
  if (it->second.lines) it->second.lines->deleteAll();
  blocks_.erase(it);
}

void TEditLayout::discard() {
  for (auto& [serial, b] : blocks_)
    if (b.lines) b.lines->deleteAll();
  blocks_.clear();
}
