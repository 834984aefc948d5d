// What the editor tests share: a measurer of fixed widths, an owner window
// that hands out blocks, and builders for blocks of items.
#pragma once

#include <QImage>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "editor/teditor.h"
#include "foundation/pictures/tbitmap.h"
#include "foundation/pictures/tlivegraphic.h"
#include "foundation/tedittextformat.h"
#include "platform/views/text/vtextmeasure.h"
#include "platform/views/kernel/vwindow.h"

// Every character 8 pixels wide (a tab excepted, which the layout
// measures itself), 16 high with the baseline at 12, whatever the font.
class FixedMeasure : public VTextMeasure {
 public:
  static constexpr int kChar = 8, kHeight = 16, kAscent = 12;
  void setFont(const VFont*) override { ++fontsSet; }
  int textHeight() const override { return kHeight; }
  int aveCharWidth() const override { return kChar; }
  int ascent() const override { return kAscent; }
  int overhang() const override { return 0; }
  int lineHeight() const override { return kHeight; }
  int extent(std::string_view text) const override {
    int n = 0;
    for (unsigned char c : text)
      if ((c & 0xC0) != 0x80) ++n;  // characters, not bytes
    return n * kChar;
  }
  void wrappedBounds(std::string_view text, int width, int& w, int& h) const override {
    int chars = extent(text) / kChar, perLine = std::max(1, width / kChar);
    w = std::min(chars, perLine) * kChar;
    h = (chars + perLine - 1) / perLine * kHeight;
  }
  int dpiX() const override { return 96; }
  int dpiY() const override { return 96; }
  Device device() const override { return Device::kScreen; }
  int fontsSet = 0;
};

// An item list of texts (runs), formats and pictures.
struct Item {
  Item(const char* text) : object(new VString(text)) {}
  Item(std::string text) : object(new VString(text)) {}
  Item(VObject* object) : object(object) {}
  VObject* object;
};

inline std::unique_ptr<TEditBlock> makeBlock(std::initializer_list<Item> items) {
  auto b = std::make_unique<TEditBlock>();
  for (const Item& i : items) b->add(i.object);
  return b;
}

inline TBitMap* picture(int width, int height, QRgb colour = qRgb(0, 0, 255)) {
  auto* p = new TBitMap(width, height, false);
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  p->setImage(image, 32);
  return p;
}

inline TEditTextFormat* format(std::function<void(TEditTextFormat&)> change) {
  auto* f = new TEditTextFormat;
  change(*f);
  return f;
}

// The editor's parent: it serves blocks from a recipe by number and counts
// what it was asked and told.
class Owner : public VWindow {
 public:
  std::function<std::unique_ptr<TEditBlock>(std::int32_t)> recipe;
  std::vector<std::int32_t> asked;
  std::vector<std::int32_t> topBlocks;
  int endVisibleCount = 0;
  int copyFailures = 0;

  void supply(std::int32_t n, std::unique_ptr<TEditBlock>& block) {
    asked.push_back(n);
    if (recipe) block = recipe(n);
  }
  void topBlockChanged(std::int32_t n) { topBlocks.push_back(n); }
  void endVisible() { ++endVisibleCount; }
  void copyFailed() { ++copyFailures; }

  TEditor::Callbacks callbacks() {
    TEditor::Callbacks c;
    c.blockSupply = std::bind_front(&Owner::supply, this);
    c.topBlockChanged = std::bind_front(&Owner::topBlockChanged, this);
    c.endVisible = std::bind_front(&Owner::endVisible, this);
    c.copyFailed = std::bind_front(&Owner::copyFailed, this);
    return c;
  }
};

// An editor that lets tests set what input would set.
class TestEditor : public TEditor {
 public:
  using TEditor::TEditor;
  void select(const TEditPosition& from, const TEditPosition& to) {
    selectionStart_ = from;
    selectionEnd_ = to;
    anchor_ = from;
  }
  // The selection collapses at the caret, as after a click.
  void setCaret(const TEditPosition& p, bool atLineEnd = false) {
    caret_ = selectionStart_ = selectionEnd_ = anchor_ = p;
    atLineEnd_ = atLineEnd;
  }
  void setTop(const TEditPosition& p, int offset = 0) {
    top_ = p;
    topLineOffset_ = offset;
  }
  void setBottom(const TEditPosition& p) { bottom_ = p; }
  void setAnchor(const TEditPosition& p) { anchor_ = p; }
};

// Documents written as text: blocks separated by '|', items by '/'; '#'
// is a picture (16 × 16), '%' a format change, '@' a live object (16 × 16),
// anything else a text run.
inline std::unique_ptr<TEditBlock> blockOf(const std::string& items) {
  auto b = std::make_unique<TEditBlock>();
  if (items.empty()) return b;
  std::size_t from = 0;
  while (true) {
    std::size_t to = items.find('/', from);
    std::string item = items.substr(from, to == std::string::npos ? std::string::npos : to - from);
    if (item == "#") {
      b->add(picture(16, 16));
    } else if (item == "%") {
      b->add(new TEditTextFormat);
    } else if (item == "@") {
      auto* live = new TLiveGraphic;
      QImage image(16, 16, QImage::Format_RGB32);
      image.fill(qRgb(0, 160, 0));
      live->setImage(image, 32);
      b->add(live);
    } else {
      b->add(new VString(item));
    }
    if (to == std::string::npos) break;
    from = to + 1;
  }
  return b;
}

inline void setDocument(TEditor& editor, const std::string& text) {
  std::size_t from = 0;
  for (std::int32_t n = 0;; ++n) {
    std::size_t to = text.find('|', from);
    editor.setBlock(n, blockOf(text.substr(from, to == std::string::npos ? std::string::npos : to - from)));
    if (to == std::string::npos) break;
    from = to + 1;
  }
  editor.setModified(false);
}

inline std::string describeItem(const VObject* item) {
  if (!item) return "null";
  if (item->isKindOf(VString::classRecord())) return static_cast<const VString*>(item)->str();
  if (item->isKindOf(TEditTextFormat::classRecord())) return "%";
  if (item->isKindOf(TLiveGraphic::classRecord())) return "@";
  if (item->isKindOf(TBitMap::classRecord())) return "#";
  return "?";
}

inline std::string describeItems(const VOrdCollect& items) {
  std::string s;
  for (std::size_t i = 0; i < items.count(); ++i) s += (i ? "/" : "") + describeItem(items.at(i));
  return s;
}

// The loaded blocks in that notation; a gap shows as '~'.
inline std::string describeDocument(TEditor& editor) {
  std::string s;
  for (std::int32_t n = 0; n < editor.document().blockCount(); ++n) {
    TEditBlock* b = editor.document().blockAt(n);
    s += (n ? "|" : "") + (b->isGap() ? std::string("~") : describeItems(*b));
  }
  return s;
}

inline std::string describe(const TEditPosition& p) {
  return "(" + std::to_string(p.block) + "," + std::to_string(p.item) + "," + std::to_string(p.offset) + ")";
}

// A document of n gap blocks that the owner serves on demand.
inline void makeAllGaps(TEditor& editor, std::int32_t n) {
  editor.takeBlock(0);
  if (n > 1) editor.document().appendBlock(std::make_unique<TEditBlock>(n - 1));
}
