// The block sequence: lookup with a one-element cache, placing and taking
// blocks among gaps, and weights.
#include "editor/model/teditdocument.h"

// Keeps block numbers 0 to lastBlock covered without holes: a loaded block stands for one number,
// a gap for as many as its count. Finding a number therefore means walking the elements and adding
// up counts, which locate does, starting from its last hit when it can. Lookup, placing, taking
// and weighing go through it. Each change to the sequence ends with invalidateCaches, because the
// remembered element and both weights describe the old sequence.
TEditDocument::~TEditDocument() { deleteAll(); }

void TEditDocument::appendBlock(std::unique_ptr<TEditBlock> block) {
  if (!block) return;
  // The count is read before release empties the pointer. From the starting -1, a first loaded
  // block brings lastBlock to 0.
  lastBlock += block->count;
  add(block.release());
  invalidateCaches();
}

void TEditDocument::reset() {
  deleteAll();
  lastBlock = -1;
  invalidateCaches();
}

bool TEditDocument::locate(std::int32_t n, std::size_t& index, std::int32_t& first) {
  if (n < 0 || n > lastBlock) return false;
  std::size_t i = 0;
  std::int32_t f = 0;
  // The walk only goes forward, so the remembered element helps for numbers at or after its first
  // one; an earlier number starts again from element 0.
  if (cacheIndex >= 0 && cacheBlock <= n) {
    i = static_cast<std::size_t>(cacheIndex);
    f = cacheBlock;
  }
  for (; i < count(); ++i) {
    TEditBlock* b = element(i);
    // A gap of 5 with f = 3 covers 3 to 7: n = 7 passes because 7 < 8. A loaded block matches only
    // its own number.
    if (f == n || (b->isGap() && n < f + b->count)) {
      cacheIndex = static_cast<std::int32_t>(i);
      cacheBlock = f;
      index = i;
      first = f;
      return true;
    }
    f += b->count;
  }
  return false;
}

TEditBlock* TEditDocument::blockAt(std::int32_t n) {
  std::size_t i;
  std::int32_t first;
  return locate(n, i, first) ? element(i) : nullptr;
}

void TEditDocument::setBlock(std::int32_t n, std::unique_ptr<TEditBlock> block) {
  if (!block || n < 0) return;
  // Whatever the caller's block was before, it now stands for one number, which the walk in locate
  // relies on.
  block->count = 1;
  block->flags = static_cast<std::int16_t>(block->flags & ~TEditBlock::kGap);
  if (n > lastBlock) {
    // With lastBlock 6 and n 10, the numbers 7, 8 and 9 are missing, giving 3. A gap already at
    // the end is widened instead of a second one being added.
    std::int32_t missing = n - lastBlock - 1;
    TEditBlock* last = count() ? element(count() - 1) : nullptr;
    if (last && last->isGap()) last->count += missing;
    else if (missing > 0) add(new TEditBlock(missing));
    add(block.release());
    lastBlock = n;
  } else {
    std::size_t i;
    std::int32_t first;
    if (!locate(n, i, first)) return;
    if (element(i)->isGap()) {
      splitGap(i, first, n, std::move(block));
    } else {
      delete removeAt(i);
      insertAt(i, block.release());
    }
  }
  invalidateCaches();
}

void TEditDocument::splitGap(std::size_t index, std::int32_t first, std::int32_t n, std::unique_ptr<TEditBlock> block) {
  TEditBlock* gap = element(index);
  std::int32_t before = n - first;
  // For a gap of 5 starting at 3 and n = 5, before is 2 (3, 4) and after is 3 + 5 - 5 - 1 = 2 (6,
  // 7). It must be worked out before the gap's count is cut down.
  std::int32_t after = first + gap->count - n - 1;
  std::size_t at = index;
  // The old gap lives on as the part before n. With nothing before n it is deleted, and the block
  // takes over its index.
  if (before > 0) {
    gap->count = before;
    ++at;
  } else {
    delete removeAt(index);
  }
  insertAt(at, block.release());
  if (after > 0) insertAt(at + 1, new TEditBlock(after));
}

std::unique_ptr<TEditBlock> TEditDocument::takeBlock(std::int32_t n) {
  std::size_t i;
  std::int32_t first;
  if (!locate(n, i, first) || element(i)->isGap()) return nullptr;
  // The neighbours are fetched before the removal shifts the indexes.
  TEditBlock* before = i > 0 ? element(i - 1) : nullptr;
  TEditBlock* after = i + 1 < count() ? element(i + 1) : nullptr;
  std::unique_ptr<TEditBlock> taken(static_cast<TEditBlock*>(removeAt(i)));
  // The number must stay covered, so a neighbouring gap grows by one or a new gap of one goes in;
  // lastBlock does not change.
  if (before && before->isGap()) before->count += 1;
  else if (after && after->isGap()) after->count += 1;
  else insertAt(i, new TEditBlock(1));
  invalidateCaches();
  return taken;
}

float TEditDocument::rangeWeight(std::int32_t first, std::int32_t last, bool recompute) {
  float loaded = 0;
  long loadedBlocks = 0, unloaded = 0;
  std::size_t i;
  std::int32_t f;
  if (first < 0) first = 0;
  if (first <= last && locate(first, i, f)) {
    for (; i < count() && f <= last; ++i) {
      TEditBlock* b = element(i);
      if (b->isGap()) {
        unloaded += b->count;
      } else {
        loaded += b->weight();
        ++loadedBlocks;
      }
      f += b->count;
    }
  }
  // Loaded blocks of 100 and 60 give an average of 80, so a gap of 10 in the range adds 800 to
  // their 160. Without a loaded block the average is 32.
  if (recompute || averageWeight_ == -1.0f) averageWeight_ = loadedBlocks ? loaded / loadedBlocks : 32.0f;
  return loaded + static_cast<float>(unloaded) * averageWeight_;
}

float TEditDocument::totalWeight() {
  if (totalWeight_ == 0) totalWeight_ = rangeWeight(0, lastBlock, true);
  return totalWeight_;
}

float TEditDocument::averageWeight() {
  // Called for its side effect: computing the total also sets the average. Both are invalidated
  // together, so an unset average means the total is unset too.
  if (averageWeight_ == -1.0f) totalWeight();
  return averageWeight_;
}

void TEditDocument::invalidateCaches() {
  cacheIndex = -1;
  cacheBlock = 0;
  totalWeight_ = 0;
  averageWeight_ = -1.0f;
}

V_REGISTER(TEditDocument, "TEditDocument", vCreate<TEditDocument>, &VOrdCollect::classRecord());
