// Drops: pictures dragged from picture buttons go in at the drop point;
// the drop-position bar shows where a drag from another program would
// land.
#include "editor/teditor.h"

#include "platform/views/pictures/vport.h"

int TEditor::canAcceptGraphic(TMoveableGraphic* graphic) {
  if (readOnly_ || !graphic || !graphic->isKindOf(TMoveableGraphic::classRecord())) return 0;
  draggedPicture_ = graphic->bitmap();
  return draggedPicture_ != nullptr;
}

void TEditor::graphicDragOver(int, int) {}

int TEditor::dropGraphic(TMoveableGraphic* graphic, int x, int y) {
  atLineEnd_ = false;
  if (!canAcceptGraphic(graphic)) {
    endGraphicDrag();
    return 0;
  }
  int w, h;
  draggedPicture_->getSize(w, h);
  // The button keeps its own picture; the comment gets a copy.
  auto copy = std::make_unique<TBitMap>(std::max(1, w), std::max(1, h), false);
  {
    VPort port(copy.get());
    port.copyBitmap(*draggedPicture_, 0, 0);
  }
  int px = x, py = y, lineHeight;
  TEditPosition p;
  positionFromPoint(px, py, lineHeight, p);
  if (!p.isNone()) caret_ = p;
  ensureCaretVisible(false);
  insertItems(std::move(copy));
  collapseSelection();
  updateClient();
  refreshCaretPoint();
  showCaret();
  setFocus();
  endGraphicDrag();
  return 1;
}

int TEditor::dropFeedback(int x, int y, int mode) {
  int lineHeight;
  TEditPosition p;
  positionFromPoint(x, y, lineHeight, p);
  if (mode == kDropMove && dropBarShown_ && x == dropBarX_ && y == dropBarY_ && lineHeight == dropBarHeight_) return 1;
  // The bar is kept as state; painting draws it over the lines.
  if (dropBarShown_) updateClient(dropBarX_, dropBarY_, kCaretWidth, dropBarHeight_);
  dropBarShown_ = mode != kDropErase;
  if (dropBarShown_) {
    dropBarX_ = x;
    dropBarY_ = y;
    dropBarHeight_ = lineHeight;
    updateClient(dropBarX_, dropBarY_, kCaretWidth, dropBarHeight_);
  }
  return 1;
}
