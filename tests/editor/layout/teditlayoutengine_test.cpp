// Verifies that the layout engine lays out and draws on a layout of its
// own with no editor view, asking a stand-in host for the blocks, the
// objects' loading and binding, and telling it of the pictures and the
// lines drawn (none when printing).
#include "editor/layout/teditlayoutengine.h"

#include <gtest/gtest.h>

#include <QImage>
#include <memory>
#include <string>
#include <vector>

#include "tests/editor/editorfixture.h"
#include "platform/views/pictures/vdisplay.h"
#include "platform/views/pictures/vport.h"

namespace {

class ImageDisplay : public VDisplay {
 public:
  ImageDisplay() : image(200, 200, QImage::Format_RGB32) { image.fill(Qt::white); }
  QPaintDevice* beginPaint() override { return &image; }
  const QPaintDevice* device() const override { return &image; }
  QImage image;
};

class StandInHost : public TEditLayoutHost {
 public:
  TEditBlock* layoutBlock(std::int32_t n) override {
    return n >= 0 && n < static_cast<std::int32_t>(blocks.size()) ? blocks[static_cast<std::size_t>(n)].get() : nullptr;
  }
  void loadObjectsForLayout() override { ++loads; }
  void bindLiveObject(TLiveGraphic&, std::int32_t n) override { bound.push_back(n); }
  void pictureDrawn(const TEditLayout&, TBitMap&, int x, int y, int width, int height) override {
    pictures.push_back(std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(width) + "x" +
                       std::to_string(height));
  }
  bool wrapsAtFormatWidth() const override { return false; }
  bool isScrolling() const override { return false; }
  void lineDrawn(const TEditPosition& start, const TEditPosition& end, const TEditTextFormat*, int y, int,
                 int) override {
    lines.push_back(describe(start) + "-" + describe(end) + "@" + std::to_string(y));
  }

  std::vector<std::unique_ptr<TEditBlock>> blocks;
  int loads = 0;
  std::vector<std::int32_t> bound;
  std::vector<std::string> pictures;
  std::vector<std::string> lines;
};

TEST(TEditLayoutEngine, LaysOutAndDrawsWithoutAViewAskingItsHost) {
  StandInHost host;
  host.blocks.push_back(blockOf("aaaa bbbb cccc /@/#"));  // 15 characters, then two pictures
  host.blocks.push_back(blockOf("dd"));
  ImageDisplay display;
  VPort port(&display);
  FixedMeasure measure;
  TEditTextFormat defaultFormat;
  TEditLayout layout(port, measure, defaultFormat);
  layout.width = 100 + 2 * TEditLayoutEngine::kLeftMargin;  // 12 characters a line
  TEditLayoutEngine engine(host);

  VOrdCollect* lines = engine.parseBlock(layout, host.blocks[0].get(), 0, nullptr, nullptr);
  ASSERT_NE(lines, nullptr);
  EXPECT_EQ(host.loads, 1) << "objects are loaded before the block is laid out";
  ASSERT_EQ(lines->count(), 2u);
  EXPECT_EQ(describe(layout.lineAt(host.blocks[0].get(), 1)->start), describe({0, 0, 10}));
  EXPECT_TRUE(layout.isComplete(host.blocks[0].get()));

  port.open();
  TEditPosition start(0, 0, 0);
  int topHeight = 0, widest = 0;
  bool endReached = false;
  int y = engine.drawLines(layout, 0, start, nullptr, 0, 200, topHeight, widest, endReached, true, false);
  port.close();
  EXPECT_TRUE(endReached);
  EXPECT_EQ(describe(start), describe({1, 1, 0}));
  // The second line is raised by the pictures on its baseline (and their
  // border).
  EXPECT_EQ(host.lines, (std::vector<std::string>{"(0,0,0)-(0,0,10)@0", "(0,0,10)-(0,3,0)@16", "(1,0,0)-(1,1,0)@38"}));
  EXPECT_EQ(y, 54);
  EXPECT_EQ(host.bound, (std::vector<std::int32_t>{0, 0, 0})) << "bound whenever it is measured or drawn";
  // A live object shows at its display size: 96 % of its pixels on the
  // screen.
  EXPECT_EQ(host.pictures, (std::vector<std::string>{"45,19 15x15", "64,18 16x16"}));

  host.lines.clear();
  start.set(0, 0, 0);
  port.open();
  engine.drawLines(layout, 0, start, nullptr, 0, 200, topHeight, widest, endReached, true, true);
  port.close();
  EXPECT_TRUE(host.lines.empty()) << "a page shows no selection";
}

}  // namespace
