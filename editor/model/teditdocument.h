// TEditDocument: the blocks of an editor in block-number order. Block
// numbers that are not loaded are covered by gap blocks, each standing for
// a run of them, so a document of thousands of comments keeps only the ones
// in use. Its size is estimated by block weight, unloaded blocks counting
// as the average of the loaded ones.
#pragma once

#include <cstdint>
#include <memory>

#include "editor/model/teditblock.h"
#include "platform/views/core/vcollect.h"

class TEditDocument : public VOrdCollect {
  V_CLASS(TEditDocument);

  TEditDocument() = default;
  ~TEditDocument() override;
  TEditDocument(const TEditDocument&) = delete;
  TEditDocument& operator=(const TEditDocument&) = delete;

  // Adds a loaded block or a gap at the end.
  void appendBlock(std::unique_ptr<TEditBlock> block);
  std::int32_t blockCount() const { return lastBlock + 1; }
  std::int32_t lastBlockNumber() const { return lastBlock; }
  // Deletes every block.
  void reset() override;
  // The loaded block n or the gap that covers it; null out of range.
  TEditBlock* blockAt(std::int32_t n);
  // The block becomes loaded block n; a block already there is deleted, a
  // gap there is split, numbers past the end are covered by a gap.
  void setBlock(std::int32_t n, std::unique_ptr<TEditBlock> block);
  // Loaded block n, handed to the caller; n becomes part of a gap. Null out
  // of range or for a gap.
  std::unique_ptr<TEditBlock> takeBlock(std::int32_t n);

  float totalWeight();
  // The estimate for one unloaded block.
  float averageWeight();
  // Blocks first..last, a gap counting whole (also when first or last
  // falls inside it) at the estimate; recompute renews the estimate from
  // the loaded blocks of the range.
  float rangeWeight(std::int32_t first, std::int32_t last, bool recompute);
  void invalidateCaches();

  // The element index and first block number of the element that covers
  // n; false out of range.
  bool locate(std::int32_t n, std::size_t& index, std::int32_t& first);
  TEditBlock* element(std::size_t i) const { return static_cast<TEditBlock*>(at(i)); }

 private:
  void splitGap(std::size_t index, std::int32_t first, std::int32_t n, std::unique_ptr<TEditBlock> block);

  std::int32_t lastBlock = -1;
  std::int32_t cacheIndex = -1;  // -1: nothing cached
  std::int32_t cacheBlock = 0;
  float totalWeight_ = 0;        // 0: to be computed
  float averageWeight_ = -1.0f;  // -1: to be computed
};
