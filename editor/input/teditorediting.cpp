// Editing: a character typed at the caret, items put in at the caret, and
// the selection deleted across items and blocks. Every change lays the
// block out again from the line before the change; a deletion first drops
// the lines that could refer to the items it deletes.
#include <algorithm>
#include <string>

#include "editor/model/edititems.h"
#include "editor/teditor.h"

void TEditor::dropLinesFrom(TEditBlock* block, const TEditPosition& from) {
  VOrdCollect* lines = screen_->lines(block);
  if (!lines) return;
  // The line holding the position goes, and the one before it: an edit
  // may pull words back onto it.
  bool reached = false;
  while (lines->count() && !reached) {
    auto* last = static_cast<TEditLine*>(lines->at(lines->count() - 1));
    reached = last->start <= from;
    delete lines->removeAt(lines->count() - 1);
  }
  if (lines->count()) delete lines->removeAt(lines->count() - 1);
  screen_->setComplete(block, false);
}

void TEditor::forgetItem(const VObject* item) {
  if (screen_->current == item) screen_->current = nullptr;
  if (screen_->inForce == item) screen_->inForce = nullptr;
  if (selectedObject_ == item) selectedObject_ = nullptr;
  if (activeObject_ == item) activeObject_ = nullptr;
}

void TEditor::followEnd(bool endWasVisible) {
  if (endWasVisible) endPosition(bottom_);
}

void TEditor::clampPosition(TEditPosition& position) {
  const std::int32_t last = document_.blockCount() - 1;
  position.block = std::clamp(position.block, 0, std::max(0, last));
  TEditBlock* b = document_.blockAt(position.block);
  if (!b || b->isGap()) {
    position.item = position.offset = 0;
    return;
  }
  const auto count = static_cast<std::int32_t>(b->itemCount());
  position.item = std::clamp(position.item, 0, count);
  VString* run = position.item < count ? textRun(b->at(static_cast<std::size_t>(position.item))) : nullptr;
  position.offset = run ? std::clamp(position.offset, 0, static_cast<std::int32_t>(run->length())) : 0;
}

bool TEditor::insertChar(int key, std::string_view character) {
  const std::int32_t n = caret_.block;
  TEditBlock* b = blockFor(n);
  if (!b) return false;
  const bool endWasVisible = endVisible_;
  const TEditPosition old = caret_;
  const auto count = static_cast<std::int32_t>(b->itemCount());
  std::int32_t i = std::clamp(caret_.item, 0, count);
  VString* run = i < count ? textRun(b->at(static_cast<std::size_t>(i))) : nullptr;
  std::size_t at;
  if (run) {
    at = std::min<std::size_t>(static_cast<std::size_t>(std::max(0, caret_.offset)), run->length());
  } else if (i > 0 && textRun(b->at(static_cast<std::size_t>(i - 1)))) {
    // In front of a picture or a format, after a run: the run grows.
    --i;
    run = textRun(b->at(static_cast<std::size_t>(i)));
    at = run->length();
  } else {
    run = new VString;
    b->insertAt(static_cast<std::size_t>(i), run);
    at = 0;
  }
  std::string_view text = key == 13 ? std::string_view("\r\n") : character;
  run->str().insert(at, text);
  caret_.set(n, i, static_cast<std::int32_t>(at + text.size()));
  document_.invalidateCaches();
  parseBlock(b, n, &old, &caret_);
  followEnd(endWasVisible);
  modified_ = true;
  return true;
}

bool TEditor::insertItems(std::unique_ptr<VObject> items, TEditBlock* block) {
  if (!items) return false;
  const std::int32_t n = caret_.block;
  TEditBlock* b = block ? block : blockFor(n);
  if (!b) {
    // Nowhere to go: the items go with their collection.
    if (items->isKindOf(VOrdCollect::classRecord())) static_cast<VOrdCollect*>(items.get())->deleteAll();
    return false;
  }
  const bool endWasVisible = endVisible_;
  const TEditPosition old = caret_;
  const auto count = static_cast<std::int32_t>(b->itemCount());
  std::int32_t i = std::clamp(caret_.item, 0, count);
  if (caret_.offset != 0 && i < count) {
    // Inside a run: what follows the caret becomes a run of its own.
    if (VString* run = textRun(b->at(static_cast<std::size_t>(i)))) {
      auto at = std::min<std::size_t>(static_cast<std::size_t>(caret_.offset), run->length());
      if (at < run->length()) {
        b->insertAt(static_cast<std::size_t>(i + 1), new VString(run->view().substr(at)));
        run->str().resize(at);
      }
    }
    ++i;
  }
  if (items->isKindOf(VOrdCollect::classRecord())) {
    std::unique_ptr<VOrdCollect> list(static_cast<VOrdCollect*>(items.release()));
    for (VObject* item : *list) b->insertAt(static_cast<std::size_t>(i++), item);
    list->clear();
  } else {
    b->insertAt(static_cast<std::size_t>(i++), items.release());
  }
  caret_.set(n, i, 0);
  document_.invalidateCaches();
  parseBlock(b, n, &old, &caret_);
  modified_ = true;
  followEnd(endWasVisible);
  collapseSelection();
  return true;
}

bool TEditor::deleteSel(bool relayout) {
  if (!hasSelection()) return false;
  selectedObject_ = nullptr;
  const TEditPosition start = selectionStart_, end = selectionEnd_;
  const bool endWasVisible = endVisible_;
  std::int32_t n = end.block;
  TEditBlock* b = blockFor(n);
  if (!b) return false;

  // The walk goes backwards from the end; k is the boundary in front of
  // the next item to look at, so item k - 1 is the one before it.
  std::unique_ptr<VString> setAside;
  std::int32_t k = std::clamp(end.item, 0, static_cast<std::int32_t>(b->itemCount()));
  bool metStart = false;
  if (end.offset > 0 && k < static_cast<std::int32_t>(b->itemCount())) {
    if (VString* run = textRun(b->at(static_cast<std::size_t>(k)))) {
      auto at = std::min<std::size_t>(static_cast<std::size_t>(end.offset), run->length());
      setAside = std::make_unique<VString>(run->view().substr(at));
      run->str().resize(at);
      ++k;  // the run, cut at the end, now lies in the selection
    }
  }
  dropLinesFrom(b, start.block == n ? start : TEditPosition(n, 0, 0));
  bool mismatch = false;
  while (true) {
    if (n == start.block && k - 1 == start.item) {
      metStart = true;
      break;
    }
    if (n == start.block && k == start.item) {
      // The start lies at the block's end, after its last item.
      metStart = k == static_cast<std::int32_t>(b->itemCount());
      mismatch = !metStart;
      break;
    }
    if (n < start.block || (n == start.block && k - 1 < start.item)) {
      mismatch = true;
      break;
    }
    if (k == 0) {
      // The block's items are used up; the block itself stays.
      screen_->forget(b);
      TEditBlock* before = n > 0 ? blockFor(n - 1) : nullptr;
      if (!before) {
        mismatch = true;
        break;
      }
      --n;
      b = before;
      k = static_cast<std::int32_t>(b->itemCount());
      if (n == start.block) dropLinesFrom(b, start);
      else screen_->forget(b);
      continue;
    }
    VObject* item = b->removeAt(static_cast<std::size_t>(k - 1));
    forgetItem(item);
    delete item;
    --k;
  }

  TEditPosition at = start;
  if (metStart) {
    const auto count = static_cast<std::int32_t>(b->itemCount());
    VString* run = start.item < count ? textRun(b->at(static_cast<std::size_t>(start.item))) : nullptr;
    if (run) {
      auto cut = std::min<std::size_t>(static_cast<std::size_t>(std::max(0, start.offset)), run->length());
      bool atVeryEnd = cut == run->length();
      run->str().resize(cut);
      if (setAside && !setAside->isEmpty()) {
        *run += setAside->view();
        atVeryEnd = false;
      }
      setAside.reset();
      if (run->isEmpty()) {
        delete b->removeAt(static_cast<std::size_t>(start.item));
        at.offset = 0;
      } else if (atVeryEnd) {
        at.set(start.block, start.item + 1, 0);
      }
    } else {
      if (start.item < count) {
        VObject* item = b->removeAt(static_cast<std::size_t>(start.item));
        forgetItem(item);
        delete item;
      }
      if (setAside && !setAside->isEmpty()) b->insertAt(static_cast<std::size_t>(start.item), setAside.release());
    }
  } else {
    error("deleteSel() problem with block and object offsets!");
    // The text after the end goes back where the walk stopped, and every
    // position goes there, within what the blocks hold, so that nothing
    // later touches an item that is gone.
    if (setAside && !setAside->isEmpty()) b->insertAt(static_cast<std::size_t>(k), setAside.release());
    at.set(n, k, 0);
    clampPosition(at);
    dropLinesFrom(document_.blockAt(at.block), TEditPosition(at.block, 0, 0));
    relayout = true;
  }

  anchor_ = selectionStart_ = selectionEnd_ = caret_ = at;
  atLineEnd_ = false;
  document_.invalidateCaches();
  modified_ = true;
  if (at < top_) {
    top_ = at;
    topLineOffset_ = 0;
  }
  if (relayout) {
    // Its lines before the start were kept; the layout goes on from there.
    parseBlock(blockFor(at.block), at.block, nullptr, &at);
    LineCursor cursor;
    if (at == top_ && lineAt(top_, cursor)) top_ = cursor.line()->start;
    followEnd(endWasVisible);
  }
  return metStart && !mismatch;
}
