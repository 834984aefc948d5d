// The kinds of edit items a block holds (text runs, format changes,
// pictures, live objects, comment headers), telling them apart, copying
// them, and stepping through the UTF-8 characters of a run.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/pictures/tlivegraphic.h"
#include "foundation/tedittextformat.h"
#include "platform/views/core/vcollect.h"
#include "platform/views/core/vstring.h"

// A collection of items that deletes them with itself.
struct DeleteItems {
  void operator()(VOrdCollect* items) const;
};
using TEditItems = std::unique_ptr<VOrdCollect, DeleteItems>;

inline VString* textRun(VObject* item) {
  return item && item->isKindOf(VString::classRecord()) ? static_cast<VString*>(item) : nullptr;
}
inline bool isFormatItem(const VObject* item) { return item && item->isKindOf(TEditTextFormat::classRecord()); }
// A live object whose live display is wanted: selected and activated as a
// whole, unlike a plain picture.
TLiveGraphic* liveObjectItem(VObject* item);
// A comment header (a picture whose text is the header line); they exist
// only in blocks the conversation builds.
bool isHeaderItem(const VObject* item);
// The header's text as one line of text.
std::string headerText(const VObject* header);

// A deep copy of an item, made by its own class; null when the class cannot
// copy itself.
std::unique_ptr<VObject> cloneItem(const VObject* item);

// Characters of UTF-8 text as the layout shows them (grapheme clusters):
// the offset after the character at `at`, and the offset of the character
// before `at`; a CR LF counts as one step.
std::size_t nextCharOffset(std::string_view text, std::size_t at);
std::size_t prevCharOffset(std::string_view text, std::size_t at);
bool isLineBreakAt(std::string_view text, std::size_t at);
