// Verifies the frame's own commands on a logged-in frame over a real
// database: the View switches, the About box and help, the network data
// box, the OLE event log switch, and the supervisor's commands refused to
// anyone else however they are reached.
#include <gtest/gtest.h>

#include "foundation/tstring.h"
#include "frame/toolbar/ttoolbar.h"
#include "frame/tstatusbar.h"
#include "store/records/cuserdata.h"
#include "store/server/server.h"
#include "tests/frame/framedoubles.h"

namespace {

using namespace frame_test;

// Calls the frame's commands as CTopView member functions and judges them by their answer, the
// user's record, the layout and what the doubles noted. A command answers 1 when it has run and 0
// when it is refused, and a refusal also beeps. SetUp gives the frame a fixed size, so that client
// positions can be compared, and clears the boxes and beeps left by the start, so that a test
// counts just its own. The mount table test needs no frame, because mountOf works on the text it
// is given.
class FrameCommands : public FrameOnDatabase {
 protected:
  void SetUp() override {
    start();
    frame->showNormal();
    frame->setGeometry(10, 10, 640, 480);
    boxes.boxes.clear();
    boxes.beeps.clear();
  }
  int clientTop() { return frame->client()->y(); }
  int clientHeight() { return frame->client()->height(); }
};

TEST_F(FrameCommands, TheViewSwitchesFlipTheirOptionsAndTheLayout) {
  CUserData* record = frame->userRecord();
  ASSERT_TRUE(record->getToolbarShown() && record->getStatusBarShown());
  int top = clientTop(), height = clientHeight();
  // The toolbar must take up room at first, or the later check that the client moves to 0 would
  // prove nothing.
  ASSERT_GT(top, 0);

  // Each bar is switched twice: the first press hides it and gives its room to the client, the
  // second must bring back the exact starting layout.
  EXPECT_EQ(frame->viewToolbar(), 1);
  EXPECT_FALSE(record->getToolbarShown());
  EXPECT_FALSE(frame->toolbarView()->isVisible());
  EXPECT_EQ(clientTop(), 0);
  EXPECT_EQ(frame->viewToolbar(), 1);
  EXPECT_TRUE(record->getToolbarShown());
  EXPECT_EQ(clientTop(), top);

  EXPECT_EQ(frame->viewStatusBar(), 1);
  EXPECT_FALSE(record->getStatusBarShown());
  EXPECT_EQ(clientHeight(), height + CTopView::kStatusHeight);
  EXPECT_EQ(frame->viewStatusBar(), 1);
  EXPECT_EQ(clientHeight(), height);

  bool stickers = record->getStickersShown();
  // Drops what the start may have noted, so the list holds just the two presses: the opposite of
  // the stored option, then the option itself.
  dialogs.log.stickersShown.clear();
  EXPECT_EQ(frame->viewStickers(), 1);
  EXPECT_EQ(frame->viewStickers(), 1);
  EXPECT_EQ(dialogs.log.stickersShown, (std::vector<bool>{!stickers, stickers}));
  EXPECT_EQ(record->getStickersShown(), stickers);

  std::string caption = frame->widget()->windowTitle().toStdString();
  // These two commands set the option instead of flipping it, so each runs twice in a row and the
  // second run must leave it unchanged.
  for (auto [command, joined] :
       {std::pair{&CTopView::viewJoinedOnly, true}, std::pair{&CTopView::viewJoinedOnly, true},
        std::pair{&CTopView::viewAllTopics, false}, std::pair{&CTopView::viewAllTopics, false}}) {
    EXPECT_EQ((frame.get()->*command)(), 1);
    EXPECT_EQ(record->getFrameOption(), joined);
    EXPECT_EQ(frame->widget()->windowTitle().toStdString(), caption) << "the caption is back after the wait";
  }
  EXPECT_TRUE(boxes.beeps.empty());
}

TEST_F(FrameCommands, AboutAndHelp) {
  EXPECT_EQ(frame->about(), 1);
  ASSERT_EQ(dialogs.aboutBoxes.size(), 1u);
  EXPECT_EQ(dialogs.aboutBoxes[0], frame->server());
  EXPECT_EQ(frame->help(), 1);
  EXPECT_EQ(static_cast<TApp*>(frame.get())->helpContext(), 1);
}

TEST(MountInfo, TheLongestMountPointHoldingThePath) {
  // The lines follow Linux's mountinfo format, where the mount point is the fifth field. The
  // number of optional fields before the lone hyphen varies, here from none to two, so the type
  // and source can only be found by looking after the hyphen. The malformed last line must not
  // disturb the others.
  const std::string lines =
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "30 22 0:40 / /srv rw shared:5 - tmpfs tmpfs rw\n"
      "31 30 0:41 /share /srv/konferra rw,nosuid shared:6 master:2 - nfs4 files:/export/konferra rw\n"
      "32 22 0:42 / /srvx rw - cifs //box/x rw\n"
      "broken line\n";
  // /srv/konferra/db lies under /, /srv and /srv/konferra, and the longest wins. /srvx/db begins
  // with the letters of /srv but isn't inside it, so a match has to end at a whole path component.
  struct Case {
    const char* path;
    const char* source;
    const char* type;
  } cases[] = {
      {"/srv/konferra/db", "files:/export/konferra", "nfs4"},
      {"/srv/konferra", "files:/export/konferra", "nfs4"},
      {"/srv/other", "tmpfs", "tmpfs"},
      {"/srvx/db", "//box/x", "cifs"},
      {"/home/anna", "/dev/sda1", "ext4"},
  };
  for (const Case& c : cases) {
    CTopView::MountInfo found = CTopView::mountOf(c.path, lines);
    EXPECT_EQ(found.source, c.source) << c.path;
    EXPECT_EQ(found.type, c.type) << c.path;
  }
  EXPECT_TRUE(CTopView::mountOf("/x", "").type.empty());
}

TEST_F(FrameCommands, TheNetworkDataBoxNamesTheUserAndTheDatabase) {
  EXPECT_EQ(frame->showNetworkData(), 1);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, "Konferra Network Data");
  const std::string& text = boxes.boxes[0].text;
  EXPECT_NE(text.find("User = TESTER.\r"), std::string::npos) << text;
  EXPECT_NE(text.find("Database directory = "), std::string::npos) << text;
  // Just the label is compared, since the file system named after it depends on the machine
  // running the test.
  EXPECT_NE(text.find(", file system "), std::string::npos) << text;
}

TEST_F(FrameCommands, TheOleLogSwitchTurnsTheLogOnAndOff) {
  EXPECT_EQ(frame->toggleOleLog(), 1);
  EXPECT_EQ(frame->toggleOleLog(), 1);
  // One log opened and one closed over two presses: the second press ended the log and didn't open
  // another.
  ASSERT_EQ(ole.logs.size(), 1u);
  EXPECT_NE(ole.logs[0].find("tolelog.log"), std::string::npos);
  EXPECT_EQ(ole.closes, 1);
  EXPECT_EQ(boxTexts(), (std::vector<std::string>{"Starting OLE event log", "Ending OLE event log"}));

  // A log the start opened (-o) is what the first press ends.
  boxes.boxes.clear();
  ole.logOpen = true;
  EXPECT_EQ(frame->toggleOleLog(), 1);
  EXPECT_FALSE(ole.logOpen);
  // Still the single log of the first part, so this press opened none.
  EXPECT_EQ(ole.logs.size(), 1u);
  EXPECT_EQ(boxTexts(), std::vector<std::string>{"Ending OLE event log"});

  // Without OLE the switch only beeps.
  CTopView::Neighbours n = frame->neighbours();
  n.ole = nullptr;
  frame->setNeighbours(n);
  boxes.boxes.clear();
  EXPECT_EQ(frame->toggleOleLog(), 0);
  EXPECT_EQ(boxes.beeps, (std::vector<unsigned>{MB_ICONHAND}));
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(FrameCommands, SupervisorCommandsAreRefusedToOthersHoweverReached) {
  struct Case {
    const char* name;
    int (CTopView::*command)();
  } cases[] = {
      {"delete expired appends", &CTopView::deleteExpiredAppends},
      {"supervisor options", &CTopView::supervisorOptions},
  };
  for (bool supervisor : {true, false}) {
    // The logged-in user stays TESTER; changing the supervisor named on the server is what gives
    // or takes the right.
    ASSERT_EQ(server->setSupervisorId(VString(supervisor ? "TESTER" : "SOMEONE")), 0);
    ASSERT_EQ(frame->isSupervisor(), supervisor ? 1 : 0);
    for (const Case& c : cases) {
      boxes.beeps.clear();
      dialogs.expiryRuns.clear();
      dialogs.supervisorRuns = 0;
      // The call goes straight to the member function, past any menu, so the refusal has to come
      // from the command itself.
      EXPECT_EQ((frame.get()->*c.command)(), supervisor ? 1 : 0) << c.name << supervisor;
      EXPECT_EQ(boxes.beeps.size(), supervisor ? 0u : 1u) << c.name << supervisor;
      // Each command feeds one of the two counters, both reset above. The sum is therefore 1 when
      // the command reached its dialog and 0 when it was refused, whichever command ran.
      EXPECT_EQ(dialogs.expiryRuns.size() + static_cast<std::size_t>(dialogs.supervisorRuns), supervisor ? 1u : 0u)
          << c.name << supervisor;
    }
  }
}

}  // namespace
