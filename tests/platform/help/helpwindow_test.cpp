// Verifies that help requests show the right compiled page by context
// number or keyword, that quitting closes the window, and that the
// recording sink takes the requests in its place for its lifetime.
#include "platform/help/helpwindow.h"

#include <gtest/gtest.h>

#include <QTextBrowser>
#include <QWidget>

#include "platform/help/helprecorder.h"
#include "platform/win/winhelp.h"

namespace {

TEST(HelpWindow, ShowsThePageOfEachRequest) {
  installHelpWindow();
  struct Case {
    const char* name;
    unsigned command;
    std::uint32_t context;
    const char* key;
    const char* page;
  };
  const Case cases[] = {
      {"contents", HELP_CONTEXT, 1, "", "1.html"},
      {"a context without a page of its own", HELP_CONTEXT, 0, "", "missing.html"},
      {"the frame's context", HELP_CONTEXT, 2, "", "2.html"},
      {"a number without a page", HELP_CONTEXT, 4711, "", "missing.html"},
      {"the object dialogs' context", HELP_CONTEXT, 19, "", "19.html"},
      {"the object dialogs by a keyword", HELP_KEY, 0, "Paste Special", "19.html"},
      {"a keyword, without case", HELP_KEY, 0, "Status Bar", "2.html"},
      {"an unknown keyword", HELP_KEY, 0, "zebra", "index.html"},
      {"a part of the topic window", HELP_KEY, 0, "water cooler", "1.html"},
      {"the search", HELP_PARTIALKEY, 0, "", "index.html"},
      {"help on help", HELP_HELPONHELP, 0, "", "usinghelp.html"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(WinHelp(nullptr, "kfhelp.hlp", c.command, c.context, c.key)) << c.name;
    EXPECT_EQ(helpPage(), c.page) << c.name;
    ASSERT_NE(helpWindow(), nullptr) << c.name;
    EXPECT_TRUE(helpWindow()->isVisible()) << c.name;
  }
  // Help's Contents asks for the context that the split bar, the fixed
  // pictures and the decorations share: that page is the contents.
  EXPECT_TRUE(WinHelp(nullptr, "kfhelp.hlp", HELP_CONTEXT, 1));
  EXPECT_EQ(helpWindow()->windowTitle(), "Konferra Help Contents");
  // Whatever help file the quit names, the one window closes.
  EXPECT_TRUE(WinHelp(nullptr, "confhelp.hlp", HELP_QUIT, 0));
  EXPECT_TRUE(!helpWindow() || !helpWindow()->isVisible());
  EXPECT_EQ(helpPage(), "");
}

TEST(HelpWindow, ContentsNameEveryMenuAndTheSearchListsEveryKeyword) {
  installHelpWindow();
  WinHelp(nullptr, "kfhelp.hlp", HELP_CONTEXT, 1);
  QString contents = static_cast<QTextBrowser*>(helpWindow())->toPlainText();
  for (const char* menu : {"Topic", "Edit", "Search", "View", "Options", "Moderator", "Supervisor", "Window", "Help",
                           "Cascade", "Tile", "Arrange Icons"})
    EXPECT_TRUE(contents.contains(menu)) << menu;
  WinHelp(nullptr, "kfhelp.hlp", HELP_PARTIALKEY, 0, "");
  QString index = static_cast<QTextBrowser*>(helpWindow())->toPlainText();
  ASSERT_FALSE(helpKeywords().empty());
  for (const HelpKeyword& k : helpKeywords())
    EXPECT_TRUE(index.contains(QString::fromStdString(k.keyword))) << k.keyword;
  WinHelp(nullptr, "", HELP_QUIT, 0);
}

TEST(HelpRecorder, RecordsInPlaceOfTheWindowAndGivesItBack) {
  installHelpWindow();
  {
    HelpRecorder recorder;
    WinHelp(nullptr, "kfhelp.hlp", HELP_KEY, 0, "members");
    WinHelp(nullptr, "confhelp.hlp", HELP_QUIT, 0);
    ASSERT_EQ(recorder.requests.size(), 2u);
    EXPECT_EQ(recorder.requests[0].file, "kfhelp.hlp");
    EXPECT_EQ(recorder.requests[0].command, unsigned(HELP_KEY));
    EXPECT_EQ(recorder.requests[0].key, "members");
    EXPECT_EQ(recorder.requests[1].command, unsigned(HELP_QUIT));
    EXPECT_EQ(helpWindow() && helpWindow()->isVisible(), false) << "nothing reached the window";
  }
  WinHelp(nullptr, "kfhelp.hlp", HELP_CONTEXT, 2);
  EXPECT_EQ(helpPage(), "2.html") << "the window serves again";
  WinHelp(nullptr, "", HELP_QUIT, 0);
}

}  // namespace
