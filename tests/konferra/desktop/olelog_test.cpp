// Verifies the OLE event log switch in the real program: Ctrl+Alt+O opens
// the log file in the user's state directory with its START line, a
// second press closes it with its END line, each press answered by its
// box; after -o the log is open from the start and the first press
// closes it.
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "tests/konferra/desktop/desktoptest.h"

namespace {

using desktop::Workstation;
using desktop_test::DesktopTest;
namespace fs = std::filesystem;

class OleLogDesktopTest : public DesktopTest {
 protected:
  static std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
  }
  static int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
  // Ctrl+Alt+O on the main window, and Return on the box it shows, titled
  // as the main window is.
  void pressOleLog(Workstation& w, const std::string& frame, const std::string& shot) {
    ASSERT_TRUE(w.keys(frame, {"ctrl+alt+o"}));
    std::string box = w.otherWindow("^Konferra$", {frame});
    ASSERT_FALSE(box.empty()) << "no box; there are " << w.shown() << "\n" << w.said();
    w.shot(shot);
    ASSERT_TRUE(w.keys(box, {"Return"}));
    ASSERT_TRUE(w.windowClosed(box));
  }
};

TEST_F(OleLogDesktopTest, CtrlAltOOpensTheOleLogAndASecondPressClosesIt) {
  ASSERT_NO_FATAL_FAILURE(installed("kfalice", {"General"}));
  std::unique_ptr<Workstation> alice = workstation("kfalice", "alice");
  ASSERT_TRUE(alice);
  ASSERT_TRUE(start(*alice));
  ASSERT_NO_FATAL_FAILURE(loggedIn(*alice, "kfalice", "Alice"));
  fs::path log = alice->home() / "state" / "konferra" / "tolelog.log";
  EXPECT_FALSE(fs::exists(log)) << "no log without -o";
  std::string frame = alice->window(kHomeTitle);
  ASSERT_FALSE(frame.empty()) << alice->shown();

  ASSERT_NO_FATAL_FAILURE(pressOleLog(*alice, frame, "starting"));
  ASSERT_TRUE(fs::exists(log)) << alice->said();
  std::string text = fileText(log);
  EXPECT_EQ(text.rfind("START OLE LOG AT ", 0), 0u) << text;
  EXPECT_EQ(count(text, "END OLE LOG AT "), 0) << text;

  ASSERT_NO_FATAL_FAILURE(pressOleLog(*alice, frame, "ending"));
  text = fileText(log);
  EXPECT_EQ(count(text, "START OLE LOG AT "), 1) << text;
  EXPECT_EQ(count(text, "END OLE LOG AT "), 1) << text;
  EXPECT_EQ(text.substr(text.size() - 4), "\r\n\r\n") << text;
  ASSERT_NO_FATAL_FAILURE(exit(*alice));

  // Started with -o, the log is open from the start: the first press
  // closes it.
  ASSERT_TRUE(alice->start({KONFERRA_PROGRAM, "-d" + db().string(), "-o"}));
  ASSERT_NO_FATAL_FAILURE(settles(*alice, {kHome, "Stickers"}));  // the pen name is known now
  text = fileText(log);
  EXPECT_EQ(count(text, "START OLE LOG AT "), 2) << text;
  EXPECT_EQ(count(text, "END OLE LOG AT "), 1) << text;
  EXPECT_NE(text.find("TOleApp creating root storage\r\n"), std::string::npos) << text;
  frame = alice->window(kHomeTitle);
  ASSERT_FALSE(frame.empty()) << alice->shown();
  ASSERT_NO_FATAL_FAILURE(pressOleLog(*alice, frame, "ending-after-o"));
  text = fileText(log);
  EXPECT_EQ(count(text, "START OLE LOG AT "), 2) << text;
  EXPECT_EQ(count(text, "END OLE LOG AT "), 2) << text;
  ASSERT_NO_FATAL_FAILURE(exit(*alice));
}

}  // namespace
