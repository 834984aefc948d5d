// Verifies the start-up view, a frameless picture in the middle of the
// screen that first says the program starts and then names the company,
// and the About box: its size from the picture (an even width), the
// picture at 5, 5, the company of the server, and OK, Enter and the close
// box ending it.
#include <gtest/gtest.h>

#include <functional>

#include "tests/store/support/installed.h"
#include "tests/support/modal.h"
#include "tests/windows/windowshots.h"
#include "foundation/pictures/tbitmap.h"
#include "windows/startup/cinitview.h"

namespace {

using namespace windows_test;

class StartUp : public InstalledServer {};

TEST_F(StartUp, TheStartUpFormSaysItStartsThenNamesTheCompany) {
  // Loaded separately, so that the expected sizes follow the picture and are not fixed numbers.
  TBitMap logo("logo");
  int w = 0, h = 0;
  logo.getSize(w, h);
  // Built without a server, so there is no company to name yet. The last argument picks the
  // start-up form over the About box.
  CInitView view(nullptr, nullptr, false);
  EXPECT_TRUE(view.isVisible()) << "shown, and the call returned";
  EXPECT_EQ(VDialog::borderWidth(view.style()) + VDialog::captionHeight(view.style()), 0) << "no frame, no caption";
  EXPECT_TRUE(view.widget()->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(view.clientWidth(), w);
  EXPECT_EQ(view.clientHeight(), h);
  // Both halves are rounded down on their own. With a screen 1024 wide and a picture 401 wide this
  // gives 512 - 200 = 312, where halving the difference would give 311.
  EXPECT_EQ(view.windowX(), VDialog::screenWidth() / 2 - w / 2);
  EXPECT_EQ(view.windowY(), VDialog::screenHeight() / 2 - h / 2);
  EXPECT_EQ(view.text("text").str(), "Initializing Konferra. Please wait...");
  int x, y, tw, th;
  ASSERT_TRUE(view.controlRect("text", x, y, tw, th));
  EXPECT_EQ(QRect(x, y, tw, th), QRect(160, 108, 256, 12)) << "a fixed place on the picture";
  showExposed(view.widget());
  QImage first = shot(view);
  save(first, "cinitview-startup.png");
  // Images of different formats never compare equal, hence the conversion. The 100 by 100 corner
  // ends before the text, which starts at 160, 108.
  EXPECT_EQ(first.copy(0, 0, 100, 100), logo.image()->convertToFormat(QImage::Format_RGB32).copy(0, 0, 100, 100))
      << "the picture unscaled at 0, 0";
  view.showServer(server_.get());
  EXPECT_EQ(view.text("text").str(), "Acme");
}

TEST_F(StartUp, TheAboutBoxShowsTheCompanyAndEndsByOkEnterOrTheCloseBox) {
  struct Case {
    const char* name;
    std::function<void(QWidget*)> act;
  };
  const Case cases[] = {
      {"OK", [](QWidget* d) { clickButton(d, "ok"); }},
      {"Enter",
       [](QWidget* d) {
         activate(d);
         QTest::keyClick(d, Qt::Key_Return);
       }},
      {"the close box", [](QWidget* d) { d->close(); }},
  };
  TBitMap logo("logo");
  int w = 0, h = 0;
  logo.getSize(w, h);
  ASSERT_EQ(w % 2, 1) << "the picture's odd width shows the rounding";
  bool saved = false;
  for (const Case& c : cases) {
    bool ran = false;
    // Has to be set up before the box is built, because the constructor of the About box returns
    // only after the box has ended.
    whenModal([&](QWidget* d) {
      ran = true;
      // The variable about is still being constructed at this point, so the box is reached through
      // the running dialog.
      auto* about = static_cast<CInitView*>(VDialog::running());
      EXPECT_EQ(d->windowTitle().toStdString(), "About Konferra") << c.name;
      EXPECT_EQ(about->text("text").str(), "Acme") << c.name;
      EXPECT_EQ(about->clientWidth(), w + 11) << "W + 10 rounded up to an even number: " << c.name;
      // The button starts at h + 10 and is 28 high, which leaves 5 below it.
      EXPECT_EQ(about->clientHeight(), h + 43) << c.name;
      int x, y, bw, bh;
      ASSERT_TRUE(about->controlRect("ok", x, y, bw, bh));
      EXPECT_EQ(QRect(x, y, bw, bh), QRect(about->clientWidth() / 2 - 32, h + 10, 64, 28)) << c.name;
      ASSERT_TRUE(about->controlRect("text", x, y, bw, bh));
      // The start-up form's place for the text, 160, 108, moved by the 5 that the picture is
      // moved.
      EXPECT_EQ(QPoint(x, y), QPoint(165, 113)) << c.name;
      if (!saved) {
        saved = true;
        QImage picture = shot(*about);
        EXPECT_EQ(pixel(picture, 5, 5), QColor(255, 255, 255)) << "the picture's edge at 5, 5";
        EXPECT_EQ(pixel(picture, 4, 4), QColor(192, 192, 192));
        save(framed(*about), "cinitview-about.png");
      }
      // Comes last, since it ends the box that the checks above look at.
      c.act(d);
    });
    CInitView about(nullptr, server_.get(), true);
    // Without this a box that never ran modally would pass with none of its checks made.
    EXPECT_TRUE(ran) << c.name;
    EXPECT_FALSE(about.isVisible()) << c.name;
  }
}

}  // namespace
