// Edit items: their kinds, deep copies, and UTF-8 stepping.
#include "editor/edititems.h"

#include <algorithm>

void DeleteItems::operator()(VOrdCollect* items) const {
  if (!items) return;
  items->deleteAll();
  delete items;
}

TLiveGraphic* liveObjectItem(VObject* item) {
  if (!item || !item->isKindOf(TLiveGraphic::classRecord())) return nullptr;
  auto* live = static_cast<TLiveGraphic*>(item);
  return live->isLive() ? live : nullptr;
}

bool isHeaderItem(const VObject* item) {
  // The header's class lives in a folder above this one; it is known here
  // by its registered name.
  const VClass* header = item ? VClass::find("CAppendHeader") : nullptr;
  return header && item->isKindOf(*header);
}

std::string headerText(const VObject* header) {
  if (!header || !header->isKindOf(TBitMap::classRecord())) return {};
  return static_cast<const TBitMap*>(header)->name().str();
}

std::unique_ptr<VObject> cloneItem(const VObject* item) {
  if (!item) return nullptr;
  std::unique_ptr<VObject> copy(item->isA()->make());
  if (!copy || !copy->copyFrom(item)) return nullptr;
  return copy;
}

bool isLineBreakAt(std::string_view text, std::size_t at) {
  return at + 1 < text.size() && text[at] == '\r' && text[at + 1] == '\n';
}

std::size_t nextCharOffset(std::string_view text, std::size_t at) {
  if (at >= text.size()) return text.size();
  if (isLineBreakAt(text, at)) return at + 2;
  auto c = static_cast<unsigned char>(text[at]);
  std::size_t n = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF8 ? 4 : 1;
  std::size_t q = at + 1;
  for (std::size_t i = 1; i < n && q < text.size() && (static_cast<unsigned char>(text[q]) & 0xC0) == 0x80; ++i) ++q;
  return q;
}

std::size_t prevCharOffset(std::string_view text, std::size_t at) {
  if (at == 0) return 0;
  at = std::min(at, text.size());
  if (at >= 2 && isLineBreakAt(text, at - 2)) return at - 2;
  std::size_t q = at - 1;
  for (int i = 0; i < 3 && q > 0 && (static_cast<unsigned char>(text[q]) & 0xC0) == 0x80; ++i) --q;
  // A lead byte that does not reach `at` was no sequence: one byte back.
  return nextCharOffset(text, q) == at ? q : at - 1;
}
