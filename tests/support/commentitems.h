// A comment's items as one line of text, for comparing what one place
// wrote with what another reads back: the class, text or size of each.
#pragma once

#include <string>

#include "foundation/pictures/tbitmap.h"
#include "platform/views/core/vstring.h"

// "text:<the text>;", "picture:<width>x<height>;" or "<class name>;".
inline std::string describeItem(const VObject* item) {
  if (auto* text = dynamic_cast<const VString*>(item)) return "text:" + text->str() + ";";
  if (auto* picture = dynamic_cast<const TBitMap*>(item)) {
    int w = 0, h = 0;
    picture->getSize(w, h);
    return "picture:" + std::to_string(w) + "x" + std::to_string(h) + ";";
  }
  return std::string(item->isA()->name()) + ";";
}
