// Verifies the splitter bar: the band it drags over its parent (and over
// the parent's children) between its limits, leaving no trace; the handler
// given the mouse's place less the grab; its faces at rest and dragging,
// its caption and cursor; a check box it carries; its status text and help
// context, and its help page.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <string>
#include <vector>

#include "tests/windows/windowshots.h"
#include "tests/support/recordingapp.h"
#include "platform/help/helpwindow.h"
#include "platform/views/kernel/vcheckbox.h"
#include "platform/views/drag/vbox.h"
#include "windows/controls/resizeview.h"

namespace {

using namespace windows_test;

// A window split at y 140: a white view above the bar, the grey face of
// the window below.
class Split : public VView {
 public:
  Split()
      : VView(nullptr, 100, 100, 300, 300),
        upper(this, 0, 0, 300, 140),
        bar({0, 140, 300, 20}, this, std::bind_front(&Split::split, this), "Drag to size the two parts") {
    upper.setBackground(vRgb(255, 255, 255));
  }
  void split(int screenY) { handed.push_back(screenY); }
  int screenTop() {
    int x = 0, y = 0;
    vClientToScreen(this, x, y);
    return y;
  }
  QWidget* barWidget() { return bar.widget(); }

  VView upper;
  ResizeView bar;
  std::vector<int> handed;
};

TEST(ResizeView, TheBandKeepsToItsLimitsAndTheHandlerGetsTheMouseLessTheGrab) {
  struct Case {
    const char* name;
    int toY;   // where the mouse goes, in the bar's coordinates
    int band;  // the band's top in the window
  };
  const Case cases[] = {
      {"a little up", -40, 100 - 5},
      {"far above the window stops at the lower limit", -900, 30},
      {"far below stops a bar's height above the upper limit", 900, 250 - 20},
      {"down inside the limits", 60, 140 + 55},
  };
  for (const Case& c : cases) {
    Split split;
    split.bar.setLimits(30, 250);
    showExposed(split.widget());
    QWidget* bar = split.barWidget();
    mouse(bar, QEvent::MouseButtonPress, QPoint(50, 5));
    EXPECT_TRUE(split.bar.isDragging()) << c.name;
    EXPECT_EQ(split.bar.bandPosition(), 140) << "the band starts at the bar's own place: " << c.name;
    mouse(bar, QEvent::MouseMove, QPoint(80, c.toY));
    EXPECT_EQ(split.bar.bandPosition(), c.band) << c.name;
    mouse(bar, QEvent::MouseButtonRelease, QPoint(80, c.toY));
    EXPECT_FALSE(split.bar.isDragging()) << c.name;
    ASSERT_EQ(split.handed.size(), 1u) << c.name;
    EXPECT_EQ(split.handed[0], split.screenTop() + 140 + c.toY - 5) << "not limited: " << c.name;
  }
}

TEST(ResizeView, TheInvertedBandShowsOverTheChildrenAndLeavesNoTrace) {
  RecordingApp app;
  Split split;
  split.bar.setCaption("Comment", kTextCentre | kTextVCentre, nullptr);
  VCheckBox anonymous({4, 2, 90, 16}, &split.bar, "&Anonymous");
  showExposed(split.widget());
  split.setFocus();  // where the focus goes back after the drag
  QImage before = shot(split);
  save(before, "splitter.png");
  QWidget* bar = split.barWidget();
  EXPECT_EQ(pixel(before, 200, 150), QColor(192, 192, 192)) << "the face at rest";
  EXPECT_EQ(bar->cursor().shape(), Qt::BitmapCursor) << "the resize cursor over the bar";

  mouse(bar, QEvent::MouseButtonPress, QPoint(150, 10));
  EXPECT_EQ(pixel(shot(split.bar), 200, 10), QColor(0, 255, 0)) << "green while dragging";
  ASSERT_FALSE(app.status.shown.empty());
  EXPECT_EQ(app.status.shown.back(), "Drag to size the two parts");
  EXPECT_EQ(app.helpContext(), 1);
  installHelpWindow();
  app.showContextHelp();
  EXPECT_EQ(helpPage(), "1.html") << "F1 over the bar shows its page";
  helpWindow()->hide();
  for (int y : {0, -30, -80, -60}) mouse(bar, QEvent::MouseMove, QPoint(150, y));
  QImage during = shot(split);
  int band = split.bar.bandPosition();
  EXPECT_EQ(band, 140 - 60 - 10);
  EXPECT_EQ(pixel(during, 150, band + 5), QColor(255, 255, 0)) << "white inverted by the band's blue";
  EXPECT_EQ(pixel(during, 150, band + 25), QColor(255, 255, 255)) << "one band only";
  EXPECT_EQ(pixel(during, 150, 130), QColor(255, 255, 255)) << "the earlier bands are gone";
  mouse(bar, QEvent::MouseButtonRelease, QPoint(150, -60));
  QImage after = shot(split);
  EXPECT_EQ(after, before) << "nothing of the band is left";
}

TEST(ResizeView, AReleaseWithoutAPressDoesNothingAndTheCheckBoxIsItsOwn) {
  Split split;
  VCheckBox anonymous({4, 2, 90, 16}, &split.bar, "&Anonymous");
  showExposed(split.widget());
  mouse(split.barWidget(), QEvent::MouseButtonRelease, QPoint(50, 5));
  EXPECT_TRUE(split.handed.empty());
  auto* box = static_cast<QCheckBox*>(anonymous.widget());
  QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(6, box->height() / 2));
  EXPECT_TRUE(anonymous.isChecked());
  EXPECT_FALSE(split.bar.isDragging()) << "a click on the box is no drag";
  EXPECT_TRUE(split.handed.empty());
}

}  // namespace
