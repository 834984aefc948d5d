// Verifies that each code of the error managers shows its exact message,
// captioned Konferra, after a beep, in a task-modal box.
#include "foundation/terrormgr.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win/winmsgbox.h"

namespace {

TEST(ErrorManager, EveryKindOfCodeShowsItsMessage) {
  struct Case {
    int code;
    std::string text, expected;
  } cases[] = {
      {2503, "x.txt", "Could not open file `x.txt`."},
      {2548, "", "Error number: 2548.  "},
      {2521, "905", "Operation failed: Konferra manager error number 1.1-905."},
      {1234, "abc", "Error number: 1234.  abc"},
      {2501, "ignored", "Clipboard busy or out of memory."},
      {7503, "", "The characters ~ and ` cannot be used in a search."},
      {7510, "", "A search word may not begin with a wildcard character (? or *)."},
      {7501, "just this", "just this"},
      {5085, "x",
       "Unable to update database. Database directory access rights must include read, write, create, and delete."},
      {7520, "oops", "Internal error: oops.\nCall Qorv technical support."},
      {7512, "",
       "A Konferra file could not be opened.\nFile may be missing or corrupted, or there\nmay be too few file handles "
       "available."},
  };
  for (const auto& c : cases) {
    // A fresh recorder per case, so the single box and the single beep checked below belong to
    // this code alone.
    ScriptedMessageBoxes boxes;
    gErrorMgr->error(c.code, VString(c.text));
    ASSERT_EQ(boxes.boxes.size(), 1u) << c.code;
    EXPECT_EQ(boxes.boxes[0].text, c.expected) << c.code;
    EXPECT_EQ(boxes.boxes[0].caption, "Konferra");
    EXPECT_EQ(boxes.boxes[0].style, unsigned(MB_OK | MB_TASKMODAL));
    EXPECT_EQ(boxes.beeps, std::vector<unsigned>{MB_ICONHAND});
    EXPECT_EQ(gErrorMgr->lastCode(), c.code);
    EXPECT_FALSE(gErrorMgr->isShowing());
  }
}

TEST(ErrorManager, NumbersAreFormattedLikeTexts) {
  ScriptedMessageBoxes boxes;
  // Only the equality of the two texts is checked here; the table above pins the wording, ending
  // in 1.1-905.
  gErrorMgr->error(2521, 905L);
  gErrorMgr->error(2521, VString("905"));
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[0].text, boxes.boxes[1].text);
}

TEST(ErrorManager, AnEmptyMessageShowsThePreloadedLostConnectionText) {
  // Blanks count as an empty message: under code 7501 "just this" is shown as given, but three
  // spaces bring up the text that preload() fetched beforehand.
  gErrorMgr->preload();
  ScriptedMessageBoxes boxes;
  gErrorMgr->error(7501, VString("   "));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(
      boxes.boxes[0].text,
      "Konferra has lost connection with its file server.  Please shut down Konferra and restart it when the server "
      "becomes available again.");
}

class BoxWatcher : public MessageBoxService {
 public:
  // Runs in the middle of error(), the only point where isShowing() can be seen true.
  int show(VWindow*, const std::string&, const std::string&, unsigned) override {
    showingDuringBox = gErrorMgr->isShowing();
    return IDOK;
  }
  void beep(unsigned) override {}
  bool showingDuringBox = false;
};

TEST(ErrorManager, IsShowingOnlyWhileTheBoxIsUp) {
  BoxWatcher watcher;
  MessageBoxService* old = setMessageBoxService(&watcher);
  gErrorMgr->error(2501, VString());
  // The watcher is a local object, so the previous service must be back before it goes out of
  // scope.
  setMessageBoxService(old);
  EXPECT_TRUE(watcher.showingDuringBox);
  EXPECT_FALSE(gErrorMgr->isShowing());
}

}  // namespace
