// Verifies the program's host of the interpreter: error entries appended
// to the user's valdrop.err with their date and the end-of-file mark rule,
// the warning box with the support number from win.ini, the user's script
// directory, and the trace window inside a frame, offscreen: where it
// opens, what it shows, and a window the user closes while the script goes
// on; runaway loops stopped by Ctrl+Break or when their time is up. Saves a
// screenshot of the frame with its trace window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/views/kernel/vmdi.h"
#include "platform/win/winkeys.h"
#include "platform/win/winmsgbox.h"
#include "platform/win/winstring.h"
#include "tests/script/recordinghost.h"
#include "script/host/twindowscripthost.h"
#include "script/subs/tscriptfiles.h"
#include "script/trace/ttraceview.h"
#include "tests/support/tempdir.h"
#include "tests/support/watchdog.h"

namespace fs = std::filesystem;

namespace {

class WindowHost : public ::testing::Test {
 protected:
  int run(TScriptHost& host, const std::string& text) {
    TBConfFuncs basic(&host);
    basic.setText(text);
    return basic.runMain();
  }
  std::string errorLog() const {
    std::ifstream in(TWindowScriptHost::errorLogPath(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  UserDirs dirs_{"windowhost"};
};

TEST_F(WindowHost, ErrorEntriesAreAppendedAndAnnounced) {
  dirs_.writeWinIni("[Konferra]\nSupportPhone=555-0100\n");
  ScriptedMessageBoxes boxes;
  TWindowScriptHost host(nullptr);
  EXPECT_NE(run(host, "FOO"), 0);
  EXPECT_EQ(TWindowScriptHost::errorLogPath(), (dirs_.state() / "konferra" / "valdrop.err").string());
  std::regex entry(R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d - Error in statement:  FOO\r\n)");
  EXPECT_TRUE(std::regex_match(errorLog(), entry)) << errorLog();
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, "Data Interpretation Problem");
  EXPECT_EQ(boxes.boxes[0].text, "Internal program error.  Please contact Qorvix for assistance at 555-0100");
  EXPECT_EQ(boxes.boxes[0].style, static_cast<unsigned>(MB_OK | MB_ICONEXCLAMATION));

  // A second run appends.
  EXPECT_NE(run(host, "BAR"), 0);
  std::regex two(R"((\d\d/\d\d/\d\d \d\d:\d\d:\d\d - Error in statement:  (FOO|BAR)\r\n){2})");
  EXPECT_TRUE(std::regex_match(errorLog(), two)) << errorLog();
}

// Without a support number the box names none.
TEST_F(WindowHost, TheWarningOffersThePhoneOnlyWhenThereIsOne) {
  struct Case {
    const char* ini;  // nullptr: no win.ini at all
    const char* text;
  };
  const Case cases[] = {
      {"[Konferra]\nSupportPhone=555-0100\n",
       "Internal program error.  Please contact Qorvix for assistance at 555-0100"},
      {nullptr, "Internal program error."},
      {"[Konferra]\nSupportPhone=\n", "Internal program error."},
      {"[Konferra]\nSupportPhone=   \n", "Internal program error."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini ? c.ini : "no win.ini");
    if (c.ini) dirs_.writeWinIni(c.ini);
    else fs::remove(dirs_.config() / "konferra" / "win.ini");
    ScriptedMessageBoxes boxes;
    TWindowScriptHost host(nullptr);
    EXPECT_NE(run(host, "FOO"), 0);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, c.text);
  }
}

TEST_F(WindowHost, AnEndOfFileMarkIsReplacedByTheNextEntry) {
  ScriptedMessageBoxes boxes;
  TWindowScriptHost host(nullptr);
  for (std::string old : {std::string("old entry\r\n\x1a"), std::string("old entry\r\n")}) {
    SCOPED_TRACE(old.size());
    std::ofstream(TWindowScriptHost::errorLogPath(), std::ios::binary) << old;
    run(host, "GOTO nowhere");
    std::regex log(R"(old entry\r\n\d\d/\d\d/\d\d \d\d:\d\d:\d\d - \nGoto label could not be found nowhere \r\n)"
                   R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d - Error in statement:  GOTO nowhere\r\n)");
    EXPECT_TRUE(std::regex_match(errorLog(), log)) << errorLog();
  }
}

// A loop that never ends by itself stops when the user presses Ctrl+Break
// (the keyboard as it is at that moment, nothing read from the event
// queue) or when the time the run was given is up: one entry at the
// statement it stopped at, and the run ends stopped.
TEST_F(WindowHost, ARunawayLoopStopsAtCtrlBreakOrWhenItsTimeIsUp) {
  struct Case {
    const char* script;
    int breakAtLook;  // the key is down from that look at the keyboard on; 0: never
    bool limited;
    const char* entry;
  };
  const Case cases[] = {
      {"n = 0\nWHILE 1\n  n = n + 1\nWEND", 3, false, "Stopped by Ctrl\\+Break:  (WHILE 1|n = n \\+ 1|WEND)"},
      {"n = 0\nagain:\nn = n + 1\nGOTO again", 3, false, "Stopped by Ctrl\\+Break:  (again:|n = n \\+ 1|GOTO again)"},
      {"n = 0\nWHILE 1\n  n = n + 1\nWEND", 0, true,
       "Another program's script ran too long:  (WHILE 1|n = n \\+ 1|WEND)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    fs::remove(TWindowScriptHost::errorLogPath());
    int looks = 0;
    auto before = setAsyncKeyStateSource([&](int key) -> short {
      if (key != VK_CANCEL) return 0;
      ++looks;
      return c.breakAtLook != 0 && looks >= c.breakAtLook ? static_cast<short>(0x8000) : static_cast<short>(0);
    });
    ScriptedMessageBoxes boxes;
    TWindowScriptHost host(nullptr);
    if (c.limited) host.setTimeLimit(std::chrono::milliseconds(100));
    TBConfFuncs basic(&host);
    basic.setText(c.script);
    {
      Watchdog watchdog(std::chrono::seconds(30), "the loop");
      EXPECT_NE(basic.runMain(), 0);
    }
    setAsyncKeyStateSource(before);
    const TScriptValue* n = basic.variable("n");
    ASSERT_TRUE(n);
    EXPECT_GT(n->number, 0) << "the loop ran";
    std::regex entry(std::string(R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d - )") + c.entry + "\r\n");
    EXPECT_TRUE(std::regex_match(errorLog(), entry)) << errorLog();
    EXPECT_EQ(boxes.boxes.size(), 1u);
    if (c.breakAtLook != 0) {
      EXPECT_EQ(looks, c.breakAtLook) << "looked at until the key was down, then stopped";
    }
  }
}

TEST_F(WindowHost, ScriptFilesComeFromTheUsersDirectoryThenTheProgram) {
  ScriptedMessageBoxes boxes;
  TWindowScriptHost host(nullptr);
  fs::path scripts = host.scriptDirectory();
  EXPECT_EQ(scripts, dirs_.data() / "konferra" / "scripts");
  EXPECT_TRUE(fs::is_directory(scripts)) << "made on first use";
  std::ofstream(scripts / "Mine.Mac") << "SUB MAIN(x)\n  x = 3\nEND SUB\n";
  TBConfFuncs basic(&host);
  basic.setText("r = 0\nSUB MAIN\n  CALL MINE(r)\nEND SUB");
  EXPECT_EQ(basic.runMain(), 0);
  EXPECT_EQ(valueOf(basic, "r"), "3");

  // The program's own scripts come after the user's, and no name leaves
  // the user's directory.
  static const unsigned char text[] = "SUB MAIN(x$)\n  x$ = \"program\"\nEND SUB\n";
  static const KScriptEntry shipped[] = {{"shared.mac", text, sizeof text - 1}, {"ours.mac", text, sizeof text - 1}};
  auto program = [](const char* name) -> const KScriptEntry* {
    for (const KScriptEntry& e : shipped)
      if (lstrcmpi(e.name, name) == 0) return &e;
    return nullptr;
  };
  std::ofstream(scripts / "SHARED.MAC") << "user's";
  std::ofstream(dirs_.data() / "konferra" / "outside.mac") << "outside";
  TScriptFiles files(scripts.string(), program);
  std::string loaded;
  struct Case {
    const char* name;
    bool found;
    const char* text;
  } cases[] = {
      {"shared.mac", true, "user's"},
      {"OURS.mac", true, reinterpret_cast<const char*>(text)},
      {"../outside.mac", false, ""},
      {"nosuch.mac", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    loaded.clear();
    EXPECT_EQ(files.load(c.name, loaded), c.found);
    EXPECT_EQ(loaded, c.text);
  }
  EXPECT_EQ(kFindScript("nosuch.mac"), nullptr);
}

// Closes the trace window while a box is up, as the user may.
class ClosingBoxes : public ScriptedMessageBoxes {
 public:
  explicit ClosingBoxes(VMdiAppView& frame) : frame_(frame) {}
  int show(VWindow* owner, const std::string& text, const std::string& caption, unsigned style) override {
    // The newest trace window is this run's.
    const auto& children = frame_.client()->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      if (auto* view = dynamic_cast<TTraceView*>(*it)) {
        seen = view->text()->text().str();
        view->widget()->close();
        break;
      }
    }
    QApplication::processEvents();
    return ScriptedMessageBoxes::show(owner, text, caption, style);
  }
  std::string seen;

 private:
  VMdiAppView& frame_;
};

std::vector<TTraceView*> traceViews(VMdiAppView& frame) {
  std::vector<TTraceView*> views;
  for (VMdiView* child : frame.client()->children())
    if (auto* view = dynamic_cast<TTraceView*>(child)) views.push_back(view);
  return views;
}

TEST_F(WindowHost, TheTraceWindowOpensInTheFrameAndMayBeClosedMidRun) {
  QFont font("DejaVu Sans");
  font.setPixelSize(12);
  QApplication::setFont(font);
  VMdiAppView frame(0.05, 0.05, 0.8, 0.8);
  frame.setTitle("Konferra");
  frame.showNormal();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.widget()));
  TWindowScriptHost host(&frame);

  EXPECT_EQ(run(host, "TRACE(-3)\nx = 1 + 2\nSUB MAIN\n  CALL SHOW(x)\nEND SUB\nSUB SHOW(n)\n  n = n * 2\nEND SUB"), 0);
  std::vector<TTraceView*> views = traceViews(frame);
  ASSERT_EQ(views.size(), 1u) << "the window outlives its run";
  TTraceView& view = *views[0];
  EXPECT_EQ(view.title().str(), "Trace - (Untitled)");
  VMdiClient& client = *frame.client();
  EXPECT_EQ(view.x(), client.width() / 2);
  EXPECT_EQ(view.y(), client.height() / 2);
  EXPECT_EQ(view.width(), client.width() / 2);
  EXPECT_EQ(view.height(), client.height() / 2);
  std::string text = view.text()->text().str();
  EXPECT_EQ(text.rfind(" x = 1 + 2\r\n   >>>  1 + 2  ==>  3 \r\n SUB MAIN\r\n   CALL SHOW(x)\r\n", 0), 0u) << text;
  EXPECT_NE(text.find("   >>>  Calling internal subroutine:  SHOW\r\n"), std::string::npos) << text;
  QTest::qWait(50);
  QImage shot = frame.widget()->grab().toImage();
  EXPECT_TRUE(shot.save(QString(KONFERRA_SHOTS_DIR) + "/trace-window.png", "PNG"));

  // A second run opens a window of its own. The user closes it while a box
  // is up; the lines after that go nowhere until the script asks for a
  // trace again.
  {
    ClosingBoxes boxes(frame);
    EXPECT_EQ(run(host, "TRACE(-1)\nx = 1\nmyStr = 1\ny = 2\nTRACE(-1)\nz = 3"), 0);
    EXPECT_EQ(boxes.seen, " x = 1\r\n myStr = 1\r\n");
    ASSERT_EQ(boxes.boxes.size(), 1u);
  }
  QApplication::processEvents();
  views = traceViews(frame);
  ASSERT_EQ(views.size(), 2u) << "the first run's window and the one opened after the close";
  EXPECT_EQ(views[0], &view);
  EXPECT_EQ(views[1]->text()->text().str(), " z = 3\r\n");
}

}  // namespace
