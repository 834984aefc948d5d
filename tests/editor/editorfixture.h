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

  void supply(std::int32_t n, std::unique_ptr<TEditBlock>& block) {
    asked.push_back(n);
    if (recipe) block = recipe(n);
  }
  void topBlockChanged(std::int32_t n) { topBlocks.push_back(n); }
  void endVisible() { ++endVisibleCount; }

  TEditor::Callbacks callbacks() {
    TEditor::Callbacks c;
    c.blockSupply = TEditor::ownerMethod(&Owner::supply);
    c.topBlockChanged = TEditor::ownerMethod(&Owner::topBlockChanged);
    c.endVisible = TEditor::ownerMethod(&Owner::endVisible);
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
  void setCaret(const TEditPosition& p, bool atLineEnd = false) {
    caret_ = p;
    atLineEnd_ = atLineEnd;
  }
  void setTop(const TEditPosition& p, int offset = 0) {
    top_ = p;
    topLineOffset_ = offset;
  }
  void setBottom(const TEditPosition& p) { bottom_ = p; }
};

// A document of n gap blocks that the owner serves on demand.
inline void makeAllGaps(TEditor& editor, std::int32_t n) {
  editor.takeBlock(0);
  if (n > 1) editor.document().appendBlock(std::make_unique<TEditBlock>(n - 1));
}
