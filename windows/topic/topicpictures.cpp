// The topic pictures' shared drawing: picture, colour, name and count.
#include "windows/topic/detail/topicpictures.h"

#include <sstream>
#include <string>

#include "foundation/pictures/tbitmap.h"
#include "platform/views/drag/vbox.h"
#include "platform/views/pictures/vdrawtools.h"
#include "platform/views/pictures/vport.h"
#include "store/topics/cinfo.h"
#include "store/topics/confdata.h"
#include "store/topics/conference.h"

// Supplies what gets drawn for a topic: a picture, a colour and text in a bitmap. Picture and
// colour are looked up first in the user's record, then in the topic, then in a built-in fallback,
// so a null record is fine. The name is measured and shrunk until it fits, while a count has one
// fixed size. Font sizes are rounded from points at 96 pixels to 72 points: 7 points give 708 /
// 72, which is 9 pixels.
int arialPixels(int points) { return (points * 96 + 36) / 72; }

std::unique_ptr<TBitMap> topicPicture(Conference& topic, const ConfData* record) {
  if (record && record->picture() && record->picture()->hasBitmap()) {
    // The record keeps its picture and the caller owns the result, hence a copy. If copying fails,
    // the topic's own picture is tried next.
    auto copy = std::make_unique<TBitMap>();
    if (copy->copyFrom(record->picture())) return copy;
  }
  if (std::unique_ptr<TBitMap> own = topic.getPicture(); own && own->hasBitmap()) return own;
  return std::make_unique<TBitMap>("topic");
}

VColorRef topicColour(Conference& topic, const ConfData* record) {
  // The test against kNoColour needs the whole value, so it comes before the mask that drops the
  // top byte.
  if (record && record->colour != ConfData::kNoColour) return record->colour & 0x00FFFFFF;
  if (std::unique_ptr<CInfo> info = topic.getInfo()) return info->colour & 0x00FFFFFF;
  return vRgb(192, 192, 192);
}

namespace {

int widestWord(const VFont& font, const std::string& text, VPort& port) {
  std::istringstream words(text);
  std::string word;
  int widest = 0;
  VFont copy = font;
  VFont* old = port.font(&copy);
  while (words >> word) {
    int w = 0, h = 0;
    port.textExtent(word, w, h);
    widest = std::max(widest, w);
  }
  // The old font goes back before the local copy selected above goes out of scope.
  port.font(old);
  return widest;
}

}  // namespace

void drawTopicName(TBitMap& into, const VString& name, int x, int y, int width, int height) {
  VPort port(&into);
  int points = 7;
  VFont font("Arial", arialPixels(points));
  for (; points >= 3; --points) {
    font.pixelHeight = arialPixels(points);
    int h = vTextBoxHeight(&font, width, name.view(), kTextCentre | kTextWordBreak | kTextNoPrefix);
    // Height alone is not enough: a single word wider than the box has no blank to break at, so
    // the widest word is checked too.
    if (h <= height && widestWord(font, name.str(), port) <= width) break;
  }
  // If no size fitted, the font stays at 3 points and the text starts at y. Otherwise it is
  // centred: a text 18 high in a box of 40 starts 11 lower and keeps 29 for drawing.
  int h = vTextBoxHeight(&font, width, name.view(), kTextCentre | kTextWordBreak | kTextNoPrefix);
  int top = y + std::max(0, (height - h) / 2);
  vDrawTextBox(&into, x, top, width, height - (top - y), name.view(), &font, vRgb(0, 0, 0),
               kTextCentre | kTextWordBreak | kTextNoPrefix);
}

void drawCount(TBitMap& into, const std::string& text, int x, int y, int width, int height) {
  VFont font("Arial", arialPixels(7));
  vDrawTextBox(&into, x, y, width, height, text, &font, vRgb(0, 0, 255), kTextCentre | kTextNoPrefix);
}
