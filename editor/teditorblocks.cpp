// The blocks an owner hands the editor: showing one at the top, the block
// being edited, and giving back the blocks out of sight.
#include <algorithm>
#include <vector>

#include "editor/teditor.h"

void TEditor::showBlock(std::int32_t n, bool redraw) {
  topLineOffset_ = 0;
  if (n < document_.blockCount()) {
    caret_.set(std::max(0, n), 0, 0);
    atLineEnd_ = false;
    ensureCaretVisible(true);
    int x = -screen_->scroll, y = 1, h;
    TEditPosition p;
    atLineEnd_ = positionFromPoint(x, y, h, p) == 1;
    if (!p.isNone()) caret_ = p;
  } else {
    // Past the last block: the end of the document, the caret at the right
    // end of the line above.
    endPosition(caret_);
    atLineEnd_ = false;
    ensureCaretVisible(true);
    int x = screen_->wrapWidth - screen_->scroll, y = -1, h;
    TEditPosition p;
    atLineEnd_ = positionFromPoint(x, y, h, p) == 1;
    if (!p.isNone()) caret_ = p;
  }
  ensureCaretVisible(false);
  refreshCaretPoint();
  selectionStart_ = selectionEnd_ = anchor_ = caret_;
  if (redraw) updateClient();
}

TEditBlock* TEditor::editBlock() { return blockFor(top_.block); }

bool TEditor::releaseHiddenBlocks(bool relayout) {
  const std::int32_t top = top_.block, bottom = bottom_.isNone() ? top_.block : bottom_.block;
  std::vector<std::int32_t> hidden;
  std::int32_t first = 0;
  for (std::size_t i = 0; i < document_.count(); ++i) {
    const TEditBlock* b = document_.element(i);
    if (!b->isGap() && (first < top || first > bottom)) hidden.push_back(first);
    first += b->count;
  }
  // The caret and the selection may point into them; they stay numbers,
  // and the owner gives the blocks again when they are used.
  for (std::int32_t n : hidden) takeBlock(n);
  const bool freed = !hidden.empty();
  if (relayout) {
    updateScrollBars();
    updateClient();
    if (auto* parent = dynamic_cast<VWindow*>(owner_)) parent->update();
  }
  return freed;
}

int TEditor::deactivateSelectedObject() { return selectedObject_ ? selectedObject_->deactivate() : 0; }
