// Verifies the roads of writing a comment in the real program: typed into
// the comment editor key by key and sent with Ctrl+D, in a topic window
// filling the frame and in one beside the root topic's; and the question
// on closing a window with a comment not sent, answered Send while the
// store refuses and again once it takes it; and a comment sent found with
// Search Topics once its index job ran.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/konferra/desktop/desktoptest.h"

namespace {

using desktop::Workstation;
using desktop_test::DesktopTest;
namespace fs = std::filesystem;

// The database directory and its files made read-only for everybody but
// root, as a file server share that turned read-only; the modes come back
// as they were when it goes.
class ReadOnly {
 public:
  explicit ReadOnly(const fs::path& dir) {
    modes_[dir] = fs::status(dir).permissions();
    for (const auto& entry : fs::directory_iterator(dir)) modes_[entry.path()] = entry.status().permissions();
    for (const auto& [path, mode] : modes_) {
      fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                      fs::perm_options::remove);
    }
  }
  ~ReadOnly() {
    for (const auto& [path, mode] : modes_) fs::permissions(path, mode);
  }
  ReadOnly(const ReadOnly&) = delete;
  ReadOnly& operator=(const ReadOnly&) = delete;

 private:
  std::map<fs::path, fs::perms> modes_;
};

class WritingTest : public DesktopTest {
 protected:
  // Alt+C, the Comment button, opens the comment pane once the
  // conversation has the focus (F6 gives it from the topic pictures); the
  // text is typed there.
  void write(Workstation& alice, const std::string& frame, const std::vector<std::string>& keys,
             const std::string& text) {
    ASSERT_TRUE(alice.keys(frame, keys));
    ASSERT_TRUE(alice.type(frame, text));
  }
  // Ctrl+F4 closes the window: the question on the comment not sent,
  // titled as the frame is once no window fills it, answered Send.
  void closeAndSend(Workstation& alice, const std::string& frame) {
    ASSERT_TRUE(alice.keys(frame, {"ctrl+F4"}));
    std::string question = alice.otherWindow("^Konferra$", {frame});
    ASSERT_FALSE(question.empty()) << "no question; there are " << alice.shown() << "\n" << alice.said();
    alice.shot("not-sent");
    ASSERT_TRUE(alice.keys(question, {"alt+d"}));
    ASSERT_TRUE(alice.windowClosed(question));
  }

  // Return answers each box the refusal brings (the store's report of the
  // file it could not write, then the send's own) until General's window
  // shows alone again.
  void answerRefusals(Workstation& alice, const std::string& frame) {
    int answered = 0;
    bool settled = desktop::waitUntil(
        [&] {
          if (alice.titles() == std::vector<std::string>{kGeneral}) return true;
          std::string box = alice.otherWindow("^Konferra$", {frame}, 0);
          if (!box.empty()) {
            alice.shot("refused");
            alice.keys(box, {"Return"});
            alice.windowClosed(box);
            ++answered;
          }
          return !alice.running();
        },
        30000, 100);
    EXPECT_TRUE(settled && alice.running()) << alice.shown() << "\n" << alice.said();
    EXPECT_GE(answered, 1) << "the refusal was not told";
  }
};

// A comment typed into the comment pane and sent with Ctrl+D, first in
// General's window filling the frame, then, once Window Tile has put it
// beside the root topic's, in its window restored: each shows in the
// conversation and is in the store, the program running on.
TEST_F(WritingTest, ACommentTypedAndSentIsStoredAndShownInAMaximisedAndARestoredWindow) {
  ASSERT_NO_FATAL_FAILURE(installed("kfalice", {"General"}));
  std::unique_ptr<Workstation> alice = workstation("kfalice", "alice");
  ASSERT_TRUE(alice);
  ASSERT_NO_FATAL_FAILURE(openGeneral(*alice));
  std::string frame = alice->window(kFrameTitle);
  ASSERT_NO_FATAL_FAILURE(write(*alice, frame, {"F6", "alt+c"}, "Lunch at one"));
  alice->shot("typed-maximised");
  ASSERT_NO_FATAL_FAILURE(send(*alice, frame, "Konferra <updated> - [General]", "sent-maximised"));

  // Shift+F4, Window Tile: no window fills the frame any more.
  ASSERT_TRUE(alice->keys(frame, {"shift+F4"}));
  ASSERT_NO_FATAL_FAILURE(settles(*alice, {"Konferra <updated>"}));
  ASSERT_NO_FATAL_FAILURE(write(*alice, frame, {"alt+c"}, "Soup today"));
  alice->shot("typed-restored");
  ASSERT_NO_FATAL_FAILURE(send(*alice, frame, "Konferra <updated>", "sent-restored"));
  EXPECT_TRUE(alice->running()) << alice->said();
  ASSERT_NO_FATAL_FAILURE(exit(*alice));
  EXPECT_EQ(comments("General"), (std::vector<std::string>{"Alice: Lunch at one", "Alice: Soup today"}));
}

// Alice sends a comment and, through Search, Search Topics, types one of
// its words and presses Enter: the search window's title counts General
// among the topics matched, and Open opens General. Her index job runs
// while she leaves the keyboard alone, so until it has, the search finds
// nothing and she tries again a little later.
TEST_F(WritingTest, ACommentSentIsFoundWithSearchTopicsOnceItsIndexJobRan) {
  ASSERT_NO_FATAL_FAILURE(installed("kfalice", {"General"}));
  std::unique_ptr<Workstation> alice = workstation("kfalice", "alice");
  ASSERT_TRUE(alice);
  ASSERT_NO_FATAL_FAILURE(openGeneral(*alice));
  std::string frame = alice->window(kFrameTitle);
  ASSERT_NO_FATAL_FAILURE(write(*alice, frame, {"F6", "alt+c"}, "Lunch at the harbour tavern"));
  ASSERT_NO_FATAL_FAILURE(send(*alice, frame, "Konferra <updated> - [General]", "sent"));
  // General closed, so that only Open can bring it back.
  ASSERT_TRUE(alice->keys(frame, {"ctrl+F4"}));
  auto generalShown = [&] {
    std::vector<std::string> titles = alice->titles();
    return std::any_of(titles.begin(), titles.end(),
                       [](const std::string& t) { return t.find("[General]") != std::string::npos; });
  };
  ASSERT_TRUE(desktop::waitUntil([&] { return !generalShown(); }, 10000, 100)) << alice->shown();

  ASSERT_TRUE(alice->keys(frame, {"alt+s", "s"}));
  std::string search = alice->otherWindow("^Search", {frame});
  ASSERT_FALSE(search.empty()) << alice->shown() << "\n" << alice->said();
  ASSERT_TRUE(alice->type(search, "tavern"));
  alice->shot("search-typed");
  bool found = false;
  for (int attempt = 0; attempt < 6 && !found; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::seconds(3));
    ASSERT_TRUE(alice->keys(search, {"alt+x", "Return"}));
    found = !alice->window("^Search results: 1 of [0-9]+ topics matched$", 5000).empty();
  }
  std::string picture = alice->shot("search-found").string();
  ASSERT_TRUE(found) << "the search never matched General: " << alice->shown() << " " << picture << "\n"
                     << alice->said();
  ASSERT_TRUE(alice->keys(search, {"alt+o"}));
  EXPECT_TRUE(desktop::waitUntil(generalShown, 10000, 100)) << alice->shown();
  alice->shot("search-opened");
  ASSERT_NO_FATAL_FAILURE(exit(*alice));
}

// Alice closes General with a comment written and answers the question
// Send while the share refuses writes: the refusal is told, the window
// stays open with the comment and nothing is stored. Once the share takes
// writes again, closing and Send store the comment and the window goes,
// the root topic's window filling the frame as General's did.
TEST_F(WritingTest, SendOnClosingWhileTheStoreRefusesKeepsTheWindowAndTheComment) {
  ASSERT_NO_FATAL_FAILURE(installed("kfalice", {"General"}));
  std::unique_ptr<Workstation> alice = workstation("kfalice", "alice");
  ASSERT_TRUE(alice);
  ASSERT_NO_FATAL_FAILURE(openGeneral(*alice));
  std::string frame = alice->window(kFrameTitle);
  ASSERT_NO_FATAL_FAILURE(write(*alice, frame, {"F6", "alt+c"}, "Keep this"));
  {
    ReadOnly refusing(db());
    ASSERT_NO_FATAL_FAILURE(closeAndSend(*alice, frame));
    ASSERT_NO_FATAL_FAILURE(answerRefusals(*alice, frame));
    ASSERT_NO_FATAL_FAILURE(settles(*alice, {kGeneral}));
    alice->shot("kept");
  }
  ASSERT_NO_FATAL_FAILURE(closeAndSend(*alice, frame));
  // The root topic's window takes over filling the frame.
  ASSERT_NO_FATAL_FAILURE(settles(*alice, {kHome}));
  alice->shot("closed");
  EXPECT_TRUE(alice->running()) << alice->said();
  ASSERT_NO_FATAL_FAILURE(exit(*alice));
  EXPECT_EQ(comments("General"), (std::vector<std::string>{"Alice: Keep this"}));
}

}  // namespace
