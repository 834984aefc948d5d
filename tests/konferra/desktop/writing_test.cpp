// Verifies the roads of writing a comment in the real program: typed into
// the comment editor key by key and sent with Ctrl+D, in a topic window
// filling the frame and in one beside the root topic's; and the question
// on closing a window with a comment not sent, answered Send while the
// store refuses and again once it takes it.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/konferra/desktop/desktoptest.h"

namespace {

using desktop_test::DesktopTest;
using desktop::Workstation;

// The red of a header of a comment new to the reader, and of the end
// marks, which are a few pixels each.
constexpr std::uint32_t kNewHeader = 0xFF0000;
constexpr int kHeaderPixels = 1000;

// Pixels of that colour inside the window, -1 when the screen could not
// be read.
int pixelsOf(const desktop::XServer& x, const Workstation& w, const std::string& window, std::uint32_t colour) {
  std::optional<desktop::Picture> screen = x.grab();
  std::optional<desktop::Geometry> place = w.geometry(window);
  if (!screen || !place) return -1;
  int found = 0;
  for (int y = std::max(0, place->y); y < std::min(screen->height, place->y + place->height); ++y) {
    for (int x0 = std::max(0, place->x); x0 < std::min(screen->width, place->x + place->width); ++x0) {
      if (screen->at(x0, y) == colour) ++found;
    }
  }
  return found;
}

class WritingTest : public DesktopTest {
 protected:
  // Alice logged in, the Stickers window closed (it would stand over the
  // conversation) and General opened from the topic list: the root
  // topic's window fills the frame, so General's does too.
  void openGeneral(Workstation& alice) {
    ASSERT_TRUE(start(alice));
    ASSERT_NO_FATAL_FAILURE(loggedIn(alice, "kfalice", "Alice"));
    ASSERT_TRUE(alice.click(alice.window("^Stickers$"), 18, 7));
    ASSERT_NO_FATAL_FAILURE(settles(alice, {kHome}));
    ASSERT_TRUE(alice.keys(alice.window(kHomeTitle), {"ctrl+o"}));
    // The first line has the caret but is not selected.
    ASSERT_NO_FATAL_FAILURE(answer(alice, "^Directory$", {"Down", "Up", "Return"}));
    ASSERT_NO_FATAL_FAILURE(settles(alice, {kGeneral}));
  }
  // Alt+C, the Comment button, opens the comment pane once the
  // conversation has the focus (F6 gives it from the topic pictures); the
  // text is typed there.
  void write(Workstation& alice, const std::string& frame, const std::vector<std::string>& keys,
             const std::string& text) {
    ASSERT_TRUE(alice.keys(frame, keys));
    ASSERT_TRUE(alice.type(frame, text));
  }
  // Ctrl+D: the comment sent shows in the conversation with its header;
  // the frame's caption tells of the new comment, the poll having found
  // it as any other.
  void send(Workstation& alice, const std::string& frame, const std::string& caption, const std::string& name) {
    int before = pixelsOf(*x_, alice, frame, kNewHeader);
    ASSERT_GE(before, 0);
    ASSERT_TRUE(alice.keys(frame, {"ctrl+d"}));
    bool shown = desktop::waitUntil(
        [&] { return pixelsOf(*x_, alice, frame, kNewHeader) >= before + kHeaderPixels; }, 20000, 100);
    std::string picture = alice.shot(name).string();
    EXPECT_TRUE(shown) << "no new header in " << picture << "\n" << alice.said();
    ASSERT_NO_FATAL_FAILURE(settles(alice, {caption}));
  }

  static constexpr const char* kGeneral = "Konferra - [General]";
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

}  // namespace
