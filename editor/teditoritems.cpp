// The exchange of items with the owner: the comment's item list made from
// the edit block and taken back into it, and a range of items copied across
// blocks, as the walk that the clipboard shares.
#include <string>

#include "editor/model/edititems.h"
#include "editor/teditor.h"
#include "foundation/terrormgr.h"
#include "platform/views/kernel/vnotifier.h"

namespace {

// Runs are merged while the two together stay under this many bytes.
constexpr std::size_t kMergedRunLimit = 1024;
// A range of more text than this is not copied.
constexpr long kRangeTextLimit = 64000;

}  // namespace

bool TEditor::walkRange(const TEditPosition& from, const TEditPosition& to,
                        const std::function<bool(const RangePiece&)>& take) {
  if (!(from < to)) return true;
  // Blocks loaded only for the walk go back when the walk leaves them.
  std::int32_t n = from.block;
  bool loadedHere = document_.blockAt(n) && document_.blockAt(n)->isGap();
  TEditBlock* b = blockFor(n);
  if (!b) return false;
  auto leave = [&] {
    if (loadedHere) takeBlock(n);
  };
  auto count = [&] { return static_cast<std::int32_t>(b->itemCount()); };
  auto itemAt = [&](std::int32_t i) { return b->at(static_cast<std::size_t>(i)); };

  bool going = take({RangePiece::kStartFormat, TEditLayoutEngine::formatAt(b, from.item), {}, nullptr});
  std::int32_t i = from.item;
  bool toTaken = false;
  if (going && i < count()) {
    if (from.offset != 0) {
      if (VString* run = textRun(itemAt(i))) {
        toTaken = to.block == n && to.item == i;
        std::size_t first = std::min<std::size_t>(static_cast<std::size_t>(from.offset), run->length());
        std::size_t last =
            toTaken ? std::min<std::size_t>(static_cast<std::size_t>(to.offset), run->length()) : run->length();
        going = take({RangePiece::kText, nullptr, run->view().substr(first, last > first ? last - first : 0), nullptr});
      }
      ++i;
    } else if (!(to.block == n && to.item == i)) {
      going = take({RangePiece::kItem, nullptr, {}, itemAt(i)});
      ++i;
    }
  }
  while (going && TEditPosition(n, i, 0) < TEditPosition(to.block, to.item, 0)) {
    if (i < count()) {
      going = take({RangePiece::kItem, nullptr, {}, itemAt(i)});
      ++i;
      continue;
    }
    leave();
    ++n;
    loadedHere = document_.blockAt(n) && document_.blockAt(n)->isGap();
    b = blockFor(n);
    if (!b) return false;  // the owner has no more: the walk stops early
    going = take({RangePiece::kBlockBreak, nullptr, {}, nullptr}) &&
            take({RangePiece::kBlockFormat, b->format.get(), {}, nullptr});
    i = 0;
  }
  if (going && !toTaken && to.offset != 0 && n == to.block && i == to.item && i < count()) {
    if (VString* run = textRun(itemAt(i)))
      going = take({RangePiece::kText, nullptr,
                    run->view().substr(0, std::min<std::size_t>(static_cast<std::size_t>(to.offset), run->length())),
                    nullptr});
  }
  leave();
  return going;
}

std::unique_ptr<VObject> TEditor::copyOfItem(VObject* item) {
  if (isHeaderItem(item)) return std::make_unique<VString>(headerText(item));
  if (item && item->isKindOf(TLiveGraphic::classRecord()))
    static_cast<TLiveGraphic*>(item)->setSource(this, owner_ ? callbacks_.liveObjectProvider : TLiveGraphic::Provider(),
                                                0);
  std::unique_ptr<VObject> copy = cloneItem(item);
  // A part that cannot be copied must not go missing without a word.
  if (!copy && gErrorMgr) gErrorMgr->error(7520, VString(item ? item->isA()->name() : "null item"));
  return copy;
}

TEditItems TEditor::editItems() {
  TEditItems items(new VOrdCollect);
  TEditBlock* b = editBlock();
  if (!b) return items;
  VString* lastRun = nullptr;
  for (VObject* item : *b) {
    VString* run = textRun(item);
    if (run && lastRun && lastRun->length() + run->length() < kMergedRunLimit) {
      *lastRun += run->view();
      continue;
    }
    if (isHeaderItem(item)) continue;  // the conversation's own, never part of a comment
    std::unique_ptr<VObject> copy = copyOfItem(item);
    if (!copy) return nullptr;
    lastRun = textRun(copy.get());
    items->add(copy.release());
  }
  return items;
}

bool TEditor::setEditItems(VOrdCollect& items) {
  TEditBlock* b = editBlock();
  if (!b) return false;
  for (VObject* item : items) b->add(item);
  items.clear();
  // The block grew at its end: its layout is made anew.
  screen_->forget(b);
  document_.invalidateCaches();
  modified_ = true;
  updateClient();
  return true;
}

bool TEditor::isEmpty() { return document_.totalWeight() <= 0; }

TEditItems TEditor::copyRange(const TEditPosition* from, const TEditPosition* to) {
  if (!from || !to || *from == *to) return nullptr;
  VWaitCursor busy;
  TEditItems items(new VOrdCollect);
  long characters = 0;
  bool tooMuch = false, failed = false;
  auto format = [&](const TEditTextFormat* f) { items->add(new TEditTextFormat(f ? *f : defaultFormat_)); };
  walkRange(std::min(*from, *to), std::max(*from, *to), [&](const RangePiece& piece) {
    switch (piece.kind) {
      case RangePiece::kStartFormat:
      case RangePiece::kBlockFormat:
        format(piece.format);
        break;
      case RangePiece::kBlockBreak:
        items->add(new VString("\r\n"));
        break;
      case RangePiece::kText:
        items->add(new VString(piece.text));
        characters += static_cast<long>(piece.text.size());
        break;
      case RangePiece::kItem: {
        std::unique_ptr<VObject> copy = copyOfItem(piece.item);
        if (!copy) {
          failed = true;
          return false;
        }
        if (VString* run = textRun(copy.get())) characters += static_cast<long>(run->length());
        items->add(copy.release());
        break;
      }
    }
    tooMuch = characters > kRangeTextLimit;
    return !tooMuch;
  });
  if (failed) return nullptr;
  if (tooMuch) {
    if (gErrorMgr) gErrorMgr->error(7525, VString());
    return nullptr;
  }
  return items;
}
