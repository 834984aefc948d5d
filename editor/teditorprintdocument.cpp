// The editor's pages for the frame's Print.
#include "editor/teditorprintdocument.h"

#include "editor/twineditor.h"

// Walks the editor's text page by page: printPage gives printRange a copy of page_ and gets the
// next page's start back in next_, which nextPage then makes current, so a page can be printed
// again until nextPage is called.
bool TEditorPrintDocument::hasSelection() { return editor_.hasSelection(); }

void TEditorPrintDocument::useSelection() {
  from_ = editor_.selectionStart();
  to_ = editor_.selectionEnd();
  // The anchor may lie after the caret.
  if (*to_ < *from_) std::swap(from_, to_);
  rewind();
}

void TEditorPrintDocument::rewind() {
  page_ = from_ ? std::make_unique<TEditPosition>(*from_) : nullptr;
  next_.reset();
}

void TEditorPrintDocument::printPage(VPort& port, int width, int height) {
  next_ = page_ ? std::make_unique<TEditPosition>(*page_) : nullptr;
  editor_.printRange(port, width, height, next_, to_.get());
}

bool TEditorPrintDocument::nextPage() {
  // A selection that ends exactly where the next page would start leaves nothing to print, hence
  // <=.
  if (!next_ || (to_ && *to_ <= *next_)) return false;
  page_ = std::move(next_);
  return true;
}

void TEditorPrintDocument::releaseHiddenBlocks(bool relayout) { editor_.releaseHiddenBlocks(relayout); }

std::unique_ptr<TPrintDocument> TEditorPrinting::document(void* item) {
  auto* editor = item ? dynamic_cast<TWinEditor*>(static_cast<VObject*>(item)) : nullptr;
  if (!editor) return nullptr;
  return std::make_unique<TEditorPrintDocument>(*editor);
}
