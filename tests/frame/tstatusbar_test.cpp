// Verifies the status bar's box layout for several widths by probing the
// painted pixels, the clock's width rule and refresh, the boxes' text and
// percentage modes, and the bar as the messages the application interface
// shows for activated windows.
#include "frame/tstatusbar.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include "foundation/tapp.h"
#include "foundation/ttime.h"
#include "foundation/twindow.h"
#include "platform/views/kernel/vmdi.h"
#include "tests/support/tempdir.h"

namespace {

const QColor kFace(192, 192, 192), kShadow(110, 110, 110), kWhite(255, 255, 255);

// win.ini [intl] for the test, read again at once.
class Intl {
 public:
  explicit Intl(const std::string& keys) {
    dirs_.writeWinIni("[intl]\n" + keys);
    readIntlSettings();
  }
  ~Intl() {
    dirs_.restore();
    readIntlSettings();
  }

 private:
  UserDirs dirs_{"statusbar"};
};

constexpr const char* kShortClock = "iTime=1\niTLzero=1\ns1159=\ns2359=\n";  // "09:05"

struct Box {
  int x, width;
};

// The left edges of the sunken boxes along the bar's middle row.
std::vector<Box> paintedBoxes(const QImage& image) {
  std::vector<Box> boxes;
  int y = 13;
  for (int x = 1; x < image.width() - 1; ++x) {  // the last column is the bar's own edge
    if (image.pixelColor(x, y) == kShadow && image.pixelColor(x - 1, y) == kFace) {
      int right = x + 1;
      while (right < image.width() && image.pixelColor(right, y) != kWhite) ++right;
      boxes.push_back({x, right - x + 1});
    }
  }
  return boxes;
}

class StatusBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TStatusBar::setTimeSource([this] { return now_; });
  }
  void TearDown() override { TStatusBar::setTimeSource(nullptr); }
  std::unique_ptr<TStatusBar> makeBar(VView& host, int boxes, bool clock) {
    host.show();
    return std::make_unique<TStatusBar>(0, 0, &host, boxes, clock);
  }
  std::uint32_t now_ = 1700000000;
};

TEST_F(StatusBarTest, BoxesAreLaidOutByTheBarsWidth) {
  Intl intl(kShortClock);
  struct Case {
    int width;
    std::vector<Box> boxes;  // message, count, activity, clock as painted
  };
  const Case cases[] = {
      // 400 < 4 + 57 + 74 + 344: no count box; the message box takes 261.
      {400, {{4, 261}, {269, 70}, {343, 53}}},
      {800, {{4, 513}, {521, 144}, {669, 70}, {743, 53}}},
      {200, {{4, 61}, {69, 70}, {143, 53}}},
      // Too narrow for the activity box: it shrinks and the message box
      // has nothing left.
      {100, {{4, 35}, {43, 53}}},
  };
  for (const Case& c : cases) {
    VView host(nullptr, 0, 0, c.width, TStatusBar::kHeight);
    auto bar = makeBar(host, 3, true);
    EXPECT_EQ(bar->clockBox()->width(), 53) << c.width;
    EXPECT_EQ(bar->countBox()->isVisible(), c.boxes.size() == 4) << c.width;
    QImage image = bar->widget()->grab().toImage();
    ASSERT_EQ(image.width(), c.width);
    EXPECT_EQ(image.pixelColor(0, 12), kWhite) << "raised panel, light edge left";
    EXPECT_EQ(image.pixelColor(c.width - 1, 12), kShadow) << "raised panel, shadow right";
    std::vector<Box> painted = paintedBoxes(image);
    std::string seen;
    for (const Box& b : painted) seen += " " + std::to_string(b.x) + "+" + std::to_string(b.width);
    ASSERT_EQ(painted.size(), c.boxes.size()) << c.width << ":" << seen;
    for (std::size_t i = 0; i < painted.size(); ++i) {
      EXPECT_EQ(painted[i].x, c.boxes[i].x) << c.width << " box " << i;
      EXPECT_EQ(painted[i].width, c.boxes[i].width) << c.width << " box " << i;
      EXPECT_EQ(image.pixelColor(painted[i].x + 2, 3), kShadow) << "sunken: shadow on top";
      EXPECT_EQ(image.pixelColor(painted[i].x + 2, 22), kWhite) << "sunken: light below";
    }
  }
}

TEST_F(StatusBarTest, AWideTimeWidensTheClockAndMovesTheOtherBoxesAtOnce) {
  Intl shortClock(kShortClock);
  VView host(nullptr, 0, 0, 400, TStatusBar::kHeight);
  auto bar = makeBar(host, 3, true);
  ASSERT_EQ(bar->activityBox()->x(), 269);
  {
    Intl wide("iTime=0\ns1159=in the morning\ns2359=in the evening\n");
    bar->updateClock(true);
    int text = VCanvas::textWidth(&bar->font(), bar->clockBox()->text());
    ASSERT_GT(text, 45);
    EXPECT_EQ(bar->clockBox()->width(), text + 8);
    EXPECT_EQ(bar->clockBox()->x(), 400 - 4 - (text + 8));
    EXPECT_EQ(bar->activityBox()->x(), bar->clockBox()->x() - 4 - 70);
    EXPECT_EQ(bar->messageBox()->width(), bar->activityBox()->x() - 4 - 4);
  }
}

TEST_F(StatusBarTest, ClockChangesOnlyWithTheMinuteUnlessForced) {
  Intl intl(kShortClock);
  VView host(nullptr, 0, 0, 400, TStatusBar::kHeight);
  now_ = 60 * 1000;  // a whole minute
  auto bar = makeBar(host, 1, true);
  std::string first = bar->clockBox()->text().str();
  EXPECT_EQ(first, TTime(now_).timeString(TTime::kNoSeconds)->str());
  now_ += 59;
  bar->clockBox()->setText("stale");
  bar->updateClock(false);
  EXPECT_EQ(bar->clockBox()->text().str(), "stale") << "same minute: nothing";
  bar->updateClock(true);
  EXPECT_EQ(bar->clockBox()->text().str(), first);
  now_ += 1;
  bar->updateClock(false);
  EXPECT_EQ(bar->clockBox()->text().str(), TTime(now_).timeString(TTime::kNoSeconds)->str());
  EXPECT_NE(bar->clockBox()->text().str(), first);
}

TEST_F(StatusBarTest, BoxesThatAreMissingIgnoreTheirTexts) {
  VView host(nullptr, 0, 0, 400, TStatusBar::kHeight);
  auto bar = makeBar(host, 1, false);
  EXPECT_EQ(bar->countBox(), nullptr);
  EXPECT_EQ(bar->activityBox(), nullptr);
  EXPECT_EQ(bar->clockBox(), nullptr);
  bar->setCounts("3 updated");
  bar->setActivity("indexing");
  bar->updateClock(true);
  bar->setMessage("Konferra ready");
  EXPECT_EQ(bar->messageBox()->text().str(), "Konferra ready");
  EXPECT_EQ(bar->messageBox()->width(), 400 - 8);
  bar->clearMessage();
  EXPECT_TRUE(bar->messageBox()->text().isEmpty());
}

TEST(StatusBox, PercentageLabelReadsOverAndBesideTheBar) {
  VView host(nullptr, 0, 0, 120, 20);
  host.show();
  TStatusBox box(0, 0, 120, 20, &host, true, true);
  box.setForeground(vRgb(0, 0, 255));
  struct Case {
    int percent;
    bool white, face;
  };
  // 0 %: the label in blue on the face; 100 %: white on a full bar.
  for (Case c : {Case{0, false, true}, Case{100, true, false}, Case{50, true, true}}) {
    box.setPercent(c.percent);
    QImage image = box.widget()->grab().toImage();
    bool white = false, face = false, blue = false;
    for (int y = 1; y < 19; ++y) {
      for (int x = 1; x < 119; ++x) {
        QColor p = image.pixelColor(x, y);
        // Glyph edges are blended: near enough counts.
        white |= p.red() > 230 && p.green() > 230 && p.blue() > 230;
        face |= p == kFace;
        blue |= p.blue() > 200 && p.red() < 90 && p.green() < 90;
      }
    }
    EXPECT_EQ(white, c.white) << c.percent;
    EXPECT_EQ(face, c.face) << c.percent;
    EXPECT_TRUE(blue) << c.percent;
  }
  box.setText("back to text");
  EXPECT_EQ(box.percent(), -1);
  EXPECT_EQ(box.text().str(), "back to text");
}

// The frame side of the application interface with the real status bar,
// as the main frame gives it.
class FrameApp : public VMdiAppView, public TApp {
 public:
  FrameApp() : VMdiAppView(0.1, 0.1, 0.6, 0.6), bar(0, clientHeight() - 25, this, 3, true) {
    setStatusBar(&bar);
    gApp = this;
  }
  TStatusBar bar;
};

TEST(StatusBarMessages, WindowsReachTheStatusBarThroughTheApplicationInterface) {
  FrameApp app;
  app.show();
  TWindow window;
  window.setStatusText("Reading a topic");
  window.setHelpContext(40);
  window.activate();
  EXPECT_EQ(app.bar.messageBox()->text().str(), "Reading a topic");
  EXPECT_EQ(app.helpContext(), 40);
  app.clearStatusText();
  EXPECT_TRUE(app.bar.messageBox()->text().isEmpty());
}

}  // namespace
