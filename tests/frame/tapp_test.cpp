// Verifies the application interface against the real status bar and
// frame: status texts from activated windows, the zoom test, and the help
// requests through the recording sink.
#include <gtest/gtest.h>

#include "foundation/tapp.h"
#include "foundation/twindow.h"
#include "frame/tstatusbar.h"
#include "platform/help/helprecorder.h"
#include "platform/views/kernel/vmdi.h"

namespace {

// The frame side of the interface, as the main frame gives it.
class FrameApp : public VMdiAppView, public TApp {
 public:
  // The bar is a member, so the base window already exists when its initializer asks for
  // clientHeight(); setStatusBar() waits for the body, when the bar itself is built.
  FrameApp() : VMdiAppView(0.1, 0.1, 0.6, 0.6), bar(0, clientHeight() - 25, this, 3, true) {
    setStatusBar(&bar);
    setHelpFile(this, "kfhelp.hlp");
    // A TWindow is built without a reference to its application, so this global is what links its
    // activation to this frame.
    gApp = this;
  }
  // Converting to VWindow* first fixes which base's address the void* holds; with two bases, code
  // that casts it back to VWindow* depends on exactly that address.
  void* windowHandle() override { return static_cast<VWindow*>(this); }
  TStatusBar bar;
};

TEST(TApp, WindowsReachTheStatusBarAndTheFrameThroughTheInterface) {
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

  EXPECT_FALSE(app.TApp::isZoomed());
  app.showMaximized();
  EXPECT_TRUE(app.TApp::isZoomed());
  TApp plain;
  EXPECT_FALSE(plain.isZoomed()) << "no window: not zoomed";
}

TEST(TApp, HelpGoesToTheSetFileButQuitAlwaysNamesConfhelp) {
  FrameApp app;
  HelpRecorder recorder;
  app.setHelpContext(2);
  app.showContextHelp();
  app.helpSearch();
  app.helpOnHelp();
  app.quitHelp();
  struct Expected {
    const char* file;
    unsigned command;
  };
  const Expected expected[] = {
      {"kfhelp.hlp", HELP_CONTEXT}, {"kfhelp.hlp", HELP_PARTIALKEY}, {"", HELP_HELPONHELP}, {"confhelp.hlp", HELP_QUIT}};
  // The loop below indexes requests by the table's size, so a short recording has to stop the test
  // here.
  ASSERT_EQ(recorder.requests.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(recorder.requests[i].file, expected[i].file) << i;
    EXPECT_EQ(recorder.requests[i].command, expected[i].command) << i;
  }
  EXPECT_EQ(recorder.requests[0].context, 2u);
}

TEST(TApp, ReleaseCurrentLeavesAnotherWindowsEditorAlone) {
  TApp app;
  int editor = 0, other = 0;
  // Only the addresses matter, so plain ints stand in for editors: the release answers 1 and
  // forgets the editor just when it is given the current pointer.
  app.setCurrentEditor(&editor);
  EXPECT_EQ(app.releaseCurrent(&other), 0);
  EXPECT_EQ(app.releaseCurrent(nullptr), 0);
  EXPECT_EQ(app.currentEditor(), &editor);
  EXPECT_EQ(app.releaseCurrent(&editor), 1);
  EXPECT_EQ(app.releaseCurrent(&editor), 0) << "already forgotten";
}

}  // namespace
