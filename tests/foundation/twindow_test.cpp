// Verifies that an activated window hands its status text and help context
// to the application interface, and the interface's own help requests.
#include "foundation/twindow.h"

#include <gtest/gtest.h>

#include <optional>

#include "foundation/tapp.h"
#include "platform/win/winhelp.h"

namespace {

// Records what the application interface sends to the status bar and to the help system, so both
// can be checked without a real one. The windows under test are given no application; they reach
// app_ through gApp, which SetUp must set before a window is activated. Help requests arrive in
// calls_ through a handler shared by the process. TearDown puts the earlier handler back and
// clears gApp, since both would otherwise outlive the fixture they point into.
class StatusBar : public TStatusMessages {
 public:
  void showMessage(const VString& text) override { shown = text.str(); }
  void clearMessage() override { shown = "<cleared>"; }
  // Empty until the first message, so a test can tell an empty text that was shown from no call at
  // all.
  std::optional<std::string> shown;
};

struct HelpCall {
  std::string file;
  unsigned command;
  std::uint32_t context;
};

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_.setStatusBar(&bar_);
    gApp = &app_;
    old_ = setWinHelpHandler([this](void*, const std::string& file, unsigned command, std::uint32_t context, const std::string&) {
      calls_.push_back({file, command, context});
      return true;
    });
  }
  void TearDown() override {
    setWinHelpHandler(old_);
    gApp = nullptr;
  }
  TApp app_;
  StatusBar bar_;
  std::vector<HelpCall> calls_;
  WinHelpHandler old_;
};

TEST_F(AppTest, ActivationShowsTheStatusTextEvenWhenEmpty) {
  TWindow window;
  window.activate();
  // An optional without a value doesn't equal an empty string, so this passes only if activation
  // really sent the empty text.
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
  // A different editor's release answers 0 and leaves the current one in place, so an editor that
  // closes late can't clear its successor.
  EXPECT_EQ(app_.releaseCurrent(&other), 0);
  EXPECT_EQ(app_.currentEditor(), &editor);
  EXPECT_EQ(app_.releaseCurrent(&editor), 1);
  EXPECT_EQ(app_.currentEditor(), nullptr);
}

TEST_F(AppTest, HelpRequestsNameTheHelpFile) {
  app_.setHelpFile(nullptr, "kfhelp.hlp");
  app_.setHelpContext(77);
  app_.showContextHelp();
  app_.quitHelp();
  ASSERT_EQ(calls_.size(), 2u);
  EXPECT_EQ(calls_[0].file, "kfhelp.hlp");
  EXPECT_EQ(calls_[0].command, unsigned(HELP_CONTEXT));
  EXPECT_EQ(calls_[0].context, 77u);
  EXPECT_EQ(calls_[1].file, "confhelp.hlp");
  EXPECT_EQ(calls_[1].command, unsigned(HELP_QUIT));
}

}  // namespace
