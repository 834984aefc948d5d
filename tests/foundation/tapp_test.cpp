// Verifies the application interface: an activated window hands it its
// status text and help context, the help requests name the help file, the
// current editor is forgotten only by its own window, and the zoom test
// asks the frame's window.
#include "foundation/tapp.h"

#include <gtest/gtest.h>

#include <iterator>
#include <optional>

#include "foundation/twindow.h"
#include "platform/help/helprecorder.h"
#include "platform/views/kernel/vmdi.h"

namespace {

class StatusBar : public TStatusMessages {
 public:
  void showMessage(const VString& text) override { shown = text.str(); }
  void clearMessage() override { shown = "<cleared>"; }
  std::optional<std::string> shown;
};

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_.setStatusBar(&bar_);
    gApp = &app_;
  }
  void TearDown() override { gApp = nullptr; }
  TApp app_;
  StatusBar bar_;
  HelpRecorder help_;
};

TEST_F(AppTest, ActivationShowsTheStatusTextEvenWhenEmpty) {
  TWindow window;
  window.activate();
  EXPECT_EQ(bar_.shown, std::string());
  window.setStatusText(VString("Writing a comment"));
  window.setHelpContext(1234);
  window.activate();
  EXPECT_EQ(bar_.shown, std::string("Writing a comment"));
  EXPECT_EQ(app_.helpContext(), 1234);
  app_.clearStatusText();
  EXPECT_EQ(bar_.shown, std::string("<cleared>"));
}

TEST_F(AppTest, ReleaseCurrentForgetsOnlyTheCurrentEditor) {
  int editor = 0, other = 0;
  app_.setCurrentEditor(&editor);
  EXPECT_EQ(app_.releaseCurrent(&other), 0);
  EXPECT_EQ(app_.releaseCurrent(nullptr), 0);
  EXPECT_EQ(app_.currentEditor(), &editor);
  EXPECT_EQ(app_.releaseCurrent(&editor), 1);
  EXPECT_EQ(app_.currentEditor(), nullptr);
  EXPECT_EQ(app_.releaseCurrent(&editor), 0) << "already forgotten";
}

TEST_F(AppTest, HelpGoesToTheSetFileButQuitAlwaysNamesConfhelp) {
  app_.setHelpFile(nullptr, "kfhelp.hlp");
  app_.setHelpContext(77);
  app_.showContextHelp();
  app_.helpSearch();
  app_.helpOnHelp();
  app_.quitHelp();
  struct Expected {
    const char* file;
    unsigned command;
  };
  const Expected expected[] = {{"kfhelp.hlp", HELP_CONTEXT},
                               {"kfhelp.hlp", HELP_PARTIALKEY},
                               {"", HELP_HELPONHELP},
                               {"confhelp.hlp", HELP_QUIT}};
  ASSERT_EQ(help_.requests.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(help_.requests[i].file, expected[i].file) << i;
    EXPECT_EQ(help_.requests[i].command, expected[i].command) << i;
  }
  EXPECT_EQ(help_.requests[0].context, 77u);
}

// The frame side of the zoom test: the frame's window, as windowHandle
// gives it.
class FramedApp : public TApp {
 public:
  void* windowHandle() override { return static_cast<VWindow*>(&frame); }
  VMdiAppView frame{0.1, 0.1, 0.6, 0.6};
};

TEST(TApp, IsZoomedWhenTheFramesWindowIsMaximised) {
  FramedApp app;
  app.frame.show();
  EXPECT_FALSE(app.isZoomed());
  app.frame.showMaximized();
  EXPECT_TRUE(app.isZoomed());
  TApp plain;
  EXPECT_FALSE(plain.isZoomed()) << "no window: not zoomed";
}

}  // namespace
