// Verifies the roads users take in the real program on an X server, its
// own message boxes and dialogs answered by key events: the first start on
// a new database directory, with the installation questions and the pen
// name; a second workstation, as another system user without an account
// yet; a topic made at one workstation and opened at another once its
// poll found it; a comment added elsewhere, told by the poll and opened
// with Next Update; Validate Status; deleting a topic. Each step's screen
// lands beside the test as a picture, and the store is read afterwards.
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "tests/konferra/desktop/desktoptest.h"
#include "tests/store/support/conferencefixture.h"

namespace {

using desktop::Workstation;
using desktop_test::DesktopTest;

TEST_F(DesktopTest, TheFirstStartCreatesTheDatabaseAndLogsTheSupervisorIn) {
  std::unique_ptr<Workstation> alice = workstation("kfalice", "alice");
  ASSERT_TRUE(alice);
  ASSERT_NO_FATAL_FAILURE(firstStart(*alice, "kfalice", "Alice"));
  // The Stickers window's Close button, at its top left corner.
  std::string stickers = alice->window("^Stickers$");
  ASSERT_TRUE(alice->click(stickers, 18, 7));
  ASSERT_NO_FATAL_FAILURE(settles(*alice, {kHome}));
  alice->shot("no-stickers");
  ASSERT_NO_FATAL_FAILURE(exit(*alice));

  Stored now = stored({userOf("kfalice")});
  EXPECT_EQ(now.supervisor, userOf("kfalice"));
  EXPECT_EQ(now.company, "Acme Widgets");
  EXPECT_EQ(now.pens, (std::map<std::string, std::string>{{userOf("kfalice"), "Alice"}}));
}

// Bruno's workstation, as another system user, starts on the database
// Alice made at her first start while she still runs: he has no account
// yet, is asked whether to make one, answers Yes and takes the pen name
// proposed, his user name.
TEST_F(DesktopTest, ASecondWorkstationMakesAnAccountForItsUser) {
  if (!desktop::runningAsRoot()) GTEST_SKIP() << "the program takes its user from the system: another user needs root";
  std::unique_ptr<Workstation> alice = workstation("kfalice", "alice");
  std::unique_ptr<Workstation> bruno = workstation("kfbruno", "bruno");
  ASSERT_TRUE(alice && bruno);
  ASSERT_NO_FATAL_FAILURE(firstStart(*alice, "kfalice", "Alice"));

  ASSERT_TRUE(start(*bruno));
  ASSERT_NO_FATAL_FAILURE(answer(*bruno, "^Login to Konferra$", {"alt+y"}));
  ASSERT_NO_FATAL_FAILURE(loggedIn(*bruno, "kfbruno", ""));
  EXPECT_TRUE(alice->running()) << alice->said();
  ASSERT_NO_FATAL_FAILURE(exit(*bruno));
  ASSERT_NO_FATAL_FAILURE(exit(*alice));

  Stored now = stored({"KFALICE", "KFBRUNO"});
  EXPECT_EQ(now.supervisor, "KFALICE");
  EXPECT_EQ(now.pens, (std::map<std::string, std::string>{{"KFALICE", "Alice"}, {"KFBRUNO", "KFBRUNO"}}));
}

// Bruno, another system user, runs while Alice, the supervisor, makes
// Lunch with Topic, New and confirms its information; Bruno's poll finds
// the topic another workstation made, and he opens it from his list of
// all topics, where it comes last.
TEST_F(DesktopTest, ATopicMadeAtOneWorkstationIsOpenedAtAnotherAfterItsPoll) {
  if (!desktop::runningAsRoot()) GTEST_SKIP() << "the program takes its user from the system: another user needs root";
  ASSERT_NO_FATAL_FAILURE(installed("kfalice", {"General"}));
  std::unique_ptr<Workstation> alice = workstation("kfalice", "alice");
  std::unique_ptr<Workstation> bruno = workstation("kfbruno", "bruno");
  ASSERT_TRUE(alice && bruno);
  ASSERT_TRUE(start(*bruno));
  ASSERT_NO_FATAL_FAILURE(answer(*bruno, "^Login to Konferra$", {"alt+y"}));
  ASSERT_NO_FATAL_FAILURE(loggedIn(*bruno, "kfbruno", ""));
  ASSERT_TRUE(start(*alice));
  ASSERT_NO_FATAL_FAILURE(loggedIn(*alice, "kfalice", "Alice"));

  ASSERT_TRUE(alice->keys(alice->window(kHomeTitle), {"alt+t", "n"}));
  // The name proposed is selected; the typed one replaces it.
  ASSERT_NO_FATAL_FAILURE(answer(*alice, "^New$", {"Return"}, "Lunch"));
  ASSERT_NO_FATAL_FAILURE(answer(*alice, "^Lunch Information$", {"Return"}));
  ASSERT_NO_FATAL_FAILURE(settles(*alice, {"Konferra - [Lunch]", "Stickers"}));
  alice->shot("made");

  // He has joined nothing: his list is to hold all the topics open to
  // him, which it keeps from then on.
  ASSERT_TRUE(bruno->keys(bruno->window(kFrameTitle), {"ctrl+o"}));
  std::string box = bruno->window("^Directory$");
  ASSERT_FALSE(box.empty()) << bruno->shown();
  ASSERT_TRUE(bruno->keys(box, {"alt+v"}));
  // The radio button's mnemonic clicks it a moment later, as a press the
  // user sees; the picture takes longer than that.
  bruno->shot("all-available");
  ASSERT_TRUE(bruno->keys(box, {"Return"}));
  ASSERT_TRUE(bruno->windowClosed(box));
  // His workstation polls every 5 seconds while he is idle; the list is
  // alphabetical, Lunch last once it is there.
  bool found = false;
  for (int attempt = 0; attempt < 6 && !found; ++attempt) {
    std::this_thread::sleep_for(std::chrono::seconds(3));
    ASSERT_TRUE(bruno->keys(bruno->window(kFrameTitle), {"ctrl+o"}));
    ASSERT_NO_FATAL_FAILURE(answer(*bruno, "^Directory$", {"End", "Return"}));
    found = !bruno->window("^Konferra - \\[Lunch\\]$", 3000).empty();
  }
  std::string picture = bruno->shot("opened").string();
  EXPECT_TRUE(found) << "Bruno's list never held Lunch: " << bruno->shown() << " " << picture << "\n" << bruno->said();
  ASSERT_NO_FATAL_FAILURE(exit(*bruno));
  ASSERT_NO_FATAL_FAILURE(exit(*alice));
  EXPECT_TRUE(stored({}, "Lunch").topic);
}

// Another workstation adds a comment to General while Alice is in the
// root topic's window: her poll (every 5 seconds while she is idle) tells
// her in the caption, and Ctrl+T, Next Update, opens General with the
// comment shown as new.
TEST_F(DesktopTest, NextUpdateOpensTheTopicOfACommentAddedElsewhere) {
  ASSERT_NO_FATAL_FAILURE(installed("kfalice", {"General"}));
  std::unique_ptr<Workstation> alice = workstation("kfalice", "alice");
  ASSERT_TRUE(alice);
  ASSERT_TRUE(start(*alice));
  ASSERT_NO_FATAL_FAILURE(loggedIn(*alice, "kfalice", "Alice"));
  std::string frame = alice->window(kFrameTitle);
  {
    ScriptedMessageBoxes quiet;
    ServerFunc server(config());
    ASSERT_EQ(server.status(), 0);
    std::unique_ptr<Conference> general = server.manager()->openConfByName(VString("General"));
    ASSERT_TRUE(general);
    ASSERT_GT(general->addAppend(makeComment("BRUNO", "The boat leaves at noon")), 0);
  }
  std::string told = alice->window("^Konferra <updated> - \\[HOME\\]$", 30000);
  std::string picture = alice->shot("told").string();
  ASSERT_FALSE(told.empty()) << "no poll told her: " << alice->shown() << " " << picture << "\n" << alice->said();
  ASSERT_TRUE(alice->keys(frame, {"ctrl+t"}));
  ASSERT_FALSE(alice->window("\\[General\\]$", 10000).empty()) << alice->shown() << "\n" << alice->said();
  bool shownNew = desktop::waitUntil([&] { return pixelsOf(*alice, frame, kNewHeader) >= kHeaderPixels; }, 10000, 100);
  picture = alice->shot("next-update").string();
  EXPECT_TRUE(shownNew) << "no new comment's header in " << picture;
  ASSERT_NO_FATAL_FAILURE(exit(*alice));
}

// View, Environment, Gallery while she is in General's conversation:
// every topic window's picture is made anew, the root topic's behind too,
// and she stays in General, its picture part the bulletin board.
TEST_F(DesktopTest, TheGalleryChosenInATopicLeavesHerInIt) {
  ASSERT_NO_FATAL_FAILURE(installed("kfalice", {"General"}));
  std::unique_ptr<Workstation> alice = workstation("kfalice", "alice");
  ASSERT_TRUE(alice);
  ASSERT_NO_FATAL_FAILURE(openGeneral(*alice));
  std::string frame = alice->window(kFrameTitle);
  ASSERT_TRUE(alice->click(frame, 400, 400));
  ASSERT_TRUE(alice->keys(frame, {"alt+v", "e", "g"}));
  // The cork of the board, which only a topic's gallery shows.
  constexpr std::uint32_t kCork = 0xC08040;
  bool board = desktop::waitUntil([&] { return pixelsOf(*alice, frame, kCork) >= 1000; }, 10000, 100);
  std::string picture = alice->shot("gallery").string();
  EXPECT_TRUE(board) << "no bulletin board in " << picture;
  ASSERT_NO_FATAL_FAILURE(settles(*alice, {kGeneral}));
  ASSERT_NO_FATAL_FAILURE(exit(*alice));
}

// Options, Validate Status asks first; Yes rebuilds the topic list with
// its progress box, writes the user's record back and leaves the frame as
// it was.
TEST_F(DesktopTest, ValidateStatusAnsweredYesRebuildsAndCarriesOn) {
  ASSERT_NO_FATAL_FAILURE(installed("kfalice", {"General"}));
  std::unique_ptr<Workstation> alice = workstation("kfalice", "alice");
  ASSERT_TRUE(alice);
  ASSERT_TRUE(start(*alice));
  ASSERT_NO_FATAL_FAILURE(loggedIn(*alice, "kfalice", "Alice"));
  ASSERT_TRUE(alice->keys(alice->window(kHomeTitle), {"alt+o", "v"}));
  ASSERT_NO_FATAL_FAILURE(answer(*alice, "^Validate Status$", {"alt+y"}));
  ASSERT_NO_FATAL_FAILURE(settles(*alice, {kHome, "Stickers"}));
  alice->shot("validated");
  ASSERT_NO_FATAL_FAILURE(exit(*alice));
  // The record it wrote back reads whole.
  EXPECT_EQ(stored({userOf("kfalice")}).pens, (std::map<std::string, std::string>{{userOf("kfalice"), "Alice"}}));
}

// Alice, the supervisor, opens Lunch from the topic list, deletes it from
// the Moderator menu and answers the question Yes: its window closes, the
// topic is gone from the store, General is left.
TEST_F(DesktopTest, DeletingATopicAnsweredYesRemovesItFromTheStore) {
  ASSERT_NO_FATAL_FAILURE(installed("kfalice", {"General", "Lunch"}));
  std::unique_ptr<Workstation> alice = workstation("kfalice", "alice");
  ASSERT_TRUE(alice);
  ASSERT_TRUE(start(*alice));
  ASSERT_NO_FATAL_FAILURE(loggedIn(*alice, "kfalice", "Alice"));
  std::string frame = alice->window(kHomeTitle);
  ASSERT_TRUE(alice->keys(frame, {"ctrl+o"}));
  // The list is alphabetical, Lunch last.
  ASSERT_NO_FATAL_FAILURE(answer(*alice, "^Directory$", {"End", "Return"}));
  ASSERT_NO_FATAL_FAILURE(settles(*alice, {"Konferra - [Lunch]", "Stickers"}));
  alice->shot("lunch");
  ASSERT_TRUE(alice->keys(alice->window("^Konferra - \\[Lunch\\]$"), {"alt+m", "d"}));
  ASSERT_NO_FATAL_FAILURE(answer(*alice, "^Konferra$", {"alt+y"}));
  // Its window closes; the root topic's is left.
  EXPECT_TRUE(alice->windowGone("Lunch")) << alice->shown();
  EXPECT_FALSE(alice->window(kFrameTitle).empty()) << alice->shown() << "\n" << alice->said();
  alice->shot("deleted");
  ASSERT_NO_FATAL_FAILURE(exit(*alice));
  EXPECT_FALSE(stored({}, "Lunch").topic);
  EXPECT_TRUE(stored({}, "General").topic);
}

}  // namespace
