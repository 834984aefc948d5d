// Verifies the progress box: shown at once, its message, percentage bar,
// icon and "Stop" button; Stop, Alt+S, Escape and the close box raise the
// caller's flag and leave the box open; the mouse held for Stop and let go
// with the box; no Stop and no capture without a flag; waiting messages let
// through as the text changes.
#include <gtest/gtest.h>

#include <QPushButton>
#include <functional>
#include <memory>

#include "tests/windows/windowshots.h"
#include "foundation/tstring.h"
#include "platform/views/kernel/vnotifier.h"
#include "windows/progress/cprogdlg.h"

namespace {

using namespace windows_test;

QPushButton* stopOf(CProgDlg& box) { return box.widget()->findChild<QPushButton*>("stop"); }

TEST(Progress, EveryWayToStopRaisesTheFlagAndTheBoxStays) {
  struct Case {
    const char* name;
    std::function<void(QWidget* box, QPushButton* stop)> act;
  };
  const Case cases[] = {
      {"a click on Stop", [](QWidget*, QPushButton* stop) { QTest::mouseClick(stop, Qt::LeftButton); }},
      {"Alt+S", [](QWidget* box, QPushButton*) { QTest::keyClick(box, Qt::Key_S, Qt::AltModifier); }},
      {"Enter presses the default Stop", [](QWidget* box, QPushButton*) { QTest::keyClick(box, Qt::Key_Return); }},
      {"Escape", [](QWidget* box, QPushButton*) { QTest::keyClick(box, Qt::Key_Escape); }},
      {"the close box", [](QWidget* box, QPushButton*) { box->close(); }},
  };
  for (const Case& c : cases) {
    std::int16_t stop = 0;
    {
      CProgDlg box(nullptr, "Checking for updates...", &stop, true);
      ASSERT_TRUE(box.isVisible()) << "shown at once: " << c.name;
      activate(box.widget());
      EXPECT_TRUE(box.isControlShown("stop")) << c.name;
      EXPECT_EQ(box.focusedControl(), "stop") << c.name;
      EXPECT_EQ(QWidget::mouseGrabber(), stopOf(box)) << "the mouse goes to Stop: " << c.name;
      c.act(box.widget(), stopOf(box));
      // A button's letter clicks it a moment later, as a press shows.
      for (int i = 0; i < 100 && stop == 0; ++i) QTest::qWait(5);
      EXPECT_EQ(stop, 1) << c.name;
      EXPECT_TRUE(box.isVisible()) << "the caller decides when to stop: " << c.name;
    }
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr) << "let go with the box: " << c.name;
  }
}

TEST(Progress, WithoutAFlagThereIsNoStopAndNoCapture) {
  CProgDlg box(nullptr, "Restoring your topics...", nullptr, false);
  EXPECT_TRUE(box.isVisible());
  EXPECT_FALSE(box.isControlShown("stop"));
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  EXPECT_EQ(box.percentBox(), nullptr);
  box.setPercent(50);  // nothing to set
  box.cancel();        // nothing to raise
  EXPECT_TRUE(box.isVisible());
}

// Counts the messages that reach it.
class Counter : public VMessageTarget {
 public:
  void postedMessage(unsigned, std::uintptr_t, std::intptr_t) override { ++arrived; }
  int arrived = 0;
};

TEST(Progress, TheTextAndPercentageAndTheirLookLetWaitingMessagesThrough) {
  std::int16_t stop = 0;
  CProgDlg box(nullptr, "Opening `General`...", &stop, true);
  EXPECT_EQ(box.windowWidth(), 2 * 163);
  EXPECT_EQ(box.windowHeight(), 2 * 109);
  EXPECT_EQ(box.windowX(), VDialog::screenWidth() / 2 - box.windowWidth() / 2);
  EXPECT_EQ(box.widget()->windowTitle().toStdString(), "Konferra");
  ASSERT_NE(box.percentBox(), nullptr);
  EXPECT_EQ(box.percentBox()->percent(), 0);
  showExposed(box.widget());
  save(framed(box), "cprogdlg.png");

  Counter counter;
  VNotifier::instance().post(&counter, 1);
  box.setText("Opening `Product ideas`...");
  EXPECT_EQ(counter.arrived, 1) << "the message got through while the text changed";
  EXPECT_EQ(box.text("message").str(), "Opening `Product ideas`...");
  box.setPercent(40);
  EXPECT_EQ(box.percentBox()->percent(), 40);
  QImage picture = shot(box);
  int x, y, w, h;
  ASSERT_TRUE(box.controlRect("percent", x, y, w, h));
  EXPECT_EQ(pixel(picture, x + w / 4, y + h / 2), QColor(0, 0, 128)) << "the bar's filled part";
  EXPECT_EQ(pixel(picture, x - 2, y + h / 2), QColor(128, 128, 128)) << "the sunken edge round the bar";
  EXPECT_EQ(pixel(picture, x - 1, y + h / 2), QColor(0, 0, 0)) << "its dark inner line";
  EXPECT_NE(pixel(picture, 25 + 16, 30 + 16), QColor(192, 192, 192)) << "the icon at 25, 30";
}

}  // namespace
