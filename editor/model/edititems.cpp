// Edit items: their kinds, deep copies, and UTF-8 stepping.
#include "editor/model/edititems.h"

#include "platform/views/text/vgraphemes.h"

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

// A character is what the text layout shows as one (a letter with its
// accents, an emoji sequence, CR LF), so the caret never stands inside one.
std::size_t nextCharOffset(std::string_view text, std::size_t at) { return vNextGrapheme(text, at); }

std::size_t prevCharOffset(std::string_view text, std::size_t at) { return vPrevGrapheme(text, at); }
