// Verifies that scripts another program sends through konferra-dde cannot
// hold the real program: an expression of calls nested 20,000 deep ends in its
// script error, a loop without end stops at Ctrl+Break held on the
// keyboard and when its time is up, and the program answers other programs
// all along (busy while the loop runs) and goes on running.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/tstring.h"
#include "tests/konferra/desktop/desktoptest.h"

namespace {

using desktop::Workstation;
using desktop_test::DesktopTest;
using desktop_test::fileText;
namespace fs = std::filesystem;

class DdeDesktopTest : public DesktopTest {
 protected:
  // konferra-dde with the words, as the workstation's user in its
  // environment, started; its output goes to a log of the test's.
  std::unique_ptr<desktop::Helper> client(Workstation& w, const std::vector<std::string>& words,
                                          const std::string& tag) {
    std::vector<std::string> argv = {KONFERRA_DDE_CLIENT};
    argv.insert(argv.end(), words.begin(), words.end());
    fs::path log = top_ / ("dde-" + tag + ".log");
    fs::remove(log);
    logs_[tag] = log;
    return std::make_unique<desktop::Helper>(argv, w.ownEnvironment(), w.account(), w.home(), log);
  }
  std::string said(const std::string& tag) { return fileText(logs_[tag]); }
  // Asks for the program's status and waits for the answer: the client's
  // exit status.
  std::optional<int> status(Workstation& w, const std::string& tag) {
    return client(w, {"request", "System", "Status"}, tag)->waitExit(20000);
  }
  // Answers the script error boxes until the client has ended: how many
  // there were.
  int answerErrorBoxes(Workstation& w, desktop::Helper& sent) {
    int boxes = 0;
    while (!sent.waitExit(0) && boxes < 5) {
      std::string box = w.window("^Data Interpretation Problem$", 2000);
      if (box.empty()) continue;
      w.shot("script-error");
      if (!w.keys(box, {"Return"}) || !w.windowClosed(box)) break;
      ++boxes;
    }
    return boxes;
  }
  // The workstation's win.ini, its own user's file.
  void winIni(Workstation& w, const std::string& text) {
    fs::path dir = w.home() / "config" / "konferra";
    fs::create_directories(dir);
    std::ofstream(dir / "win.ini") << text;
    if (w.account()) {
      for (const fs::path& p : {w.home() / "config", dir, dir / "win.ini"}) {
        ASSERT_EQ(::chown(p.c_str(), w.account()->uid, w.account()->gid), 0) << p;
      }
    }
  }
  std::map<std::string, fs::path> logs_;
};

TEST_F(DdeDesktopTest, ScriptsSentByAnotherProgramCannotHoldTheProgram) {
  ASSERT_NO_FATAL_FAILURE(installed("kfalice", {"General"}));
  std::unique_ptr<Workstation> alice = workstation("kfalice", "alice");
  ASSERT_TRUE(alice);
  // A sent script runs a minute here, time enough to press Ctrl+Break.
  ASSERT_NO_FATAL_FAILURE(winIni(*alice, "[Konferra]\nDdeScriptSeconds=60\n"));
  ASSERT_TRUE(start(*alice));
  ASSERT_NO_FATAL_FAILURE(loggedIn(*alice, "kfalice", "Alice"));
  fs::path errors = alice->home() / "state" / "konferra" / "valdrop.err";

  // An expression of calls nested 20,000 deep.
  std::string deep = "x = ";
  for (int i = 0; i < 20000; ++i) deep += "ABS(";
  deep += "-1" + std::string(20000, ')');
  std::unique_ptr<desktop::Helper> sent = client(*alice, {"execute", deep}, "deep");
  EXPECT_GE(answerErrorBoxes(*alice, *sent), 1);
  EXPECT_EQ(sent->waitExit(20000), std::optional<int>(0)) << said("deep");
  EXPECT_NE(fileText(errors).find(" - Expression too complex\r\n"), std::string::npos) << fileText(errors);
  ASSERT_TRUE(alice->running()) << alice->said();
  EXPECT_EQ(status(*alice, "after-deep"), std::optional<int>(0)) << said("after-deep");
  EXPECT_EQ(said("after-deep"), "Ready\n");

  // A loop without end, stopped by Ctrl+Break held down a moment as a
  // user does, while the program reads no input events.
  sent = client(*alice, {"execute", "WHILE 1\nWEND"}, "break");
  ASSERT_TRUE(desktop::waitUntil([&] { return status(*alice, "while-break") == std::optional<int>(1); }, 20000, 100))
      << "the loop does not run";
  ASSERT_EQ(x_->xdotool({"keydown", "ctrl+Pause"}).status, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(x_->xdotool({"keyup", "ctrl+Pause"}).status, 0);
  EXPECT_EQ(answerErrorBoxes(*alice, *sent), 1);
  EXPECT_EQ(sent->waitExit(20000), std::optional<int>(0)) << said("break");
  EXPECT_NE(fileText(errors).find(" - " + std::string(resString(8130)) + "W"), std::string::npos) << fileText(errors);

  // The same loop goes on until its time is up, two seconds now; the
  // program tells others it is busy meanwhile.
  ASSERT_NO_FATAL_FAILURE(winIni(*alice, "[Konferra]\nDdeScriptSeconds=2\n"));
  sent = client(*alice, {"execute", "WHILE 1\nWEND"}, "loop");
  bool busy = desktop::waitUntil(
      [&] { return status(*alice, "while-loop") == std::optional<int>(1) || !sent->running(); }, 20000, 100);
  EXPECT_TRUE(busy && sent->running()) << "no busy answer while the loop ran";
  EXPECT_EQ(said("while-loop"), std::string(resString(8113)) + "\n");
  EXPECT_EQ(answerErrorBoxes(*alice, *sent), 1);
  EXPECT_EQ(sent->waitExit(20000), std::optional<int>(0)) << said("loop");
  EXPECT_NE(fileText(errors).find(" - " + std::string(resString(8131))), std::string::npos) << fileText(errors);
  ASSERT_TRUE(alice->running()) << alice->said();
  EXPECT_EQ(status(*alice, "after-loop"), std::optional<int>(0)) << said("after-loop");
  EXPECT_EQ(said("after-loop"), "Ready\n");
  ASSERT_NO_FATAL_FAILURE(settles(*alice, {kHome, "Stickers"}));
  alice->shot("still-running");
  ASSERT_NO_FATAL_FAILURE(exit(*alice));
}

}  // namespace
