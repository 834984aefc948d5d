// Verifies the program's start: the switches, every server status row with
// its message from real database directories (a second process holding the
// server record for the lock row), a -d directory that cannot be entered,
// the OLE rows, the start mode, the message loop's exit code and the
// closing steps.
#include <gtest/gtest.h>

#include <QTimer>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "foundation/database/tdbctree.h"
#include "foundation/tstring.h"
#include "frame/startup/startup.h"
#include "platform/win/winstring.h"
#include "tests/frame/framedoubles.h"
#include "tests/platform/isam/storedfiles.h"

namespace {

using namespace frame_test;

std::string text(std::uint16_t id) { return resString(id); }

// The level starts at 60 and changes only when something readable follows -t: 75 gives 75 and a
// letter gives 0, while a blank or a byte above 0x7F leaves 60. Both start modes may be set
// together here; which one wins is settled later, when the program starts.
TEST(Switches, AreReadAsTheProgramReadsThem) {
  struct Case {
    const char* name;
    std::vector<std::string> words;
    bool ole, trace;
    int level;
    bool maximised, minimised;
    std::string directory;
  } cases[] = {
      {"none", {}, false, false, 60, false, false, ""},
      {"upper case and a slash", {"/X", "-O"}, true, false, 60, true, false, ""},
      {"trace without a level", {"-t"}, false, true, 60, false, false, ""},
      {"trace with a level", {"-t75"}, false, true, 75, false, false, ""},
      {"trace with a letter", {"-tq"}, false, true, 0, false, false, ""},
      {"trace with a byte above 0x7F", {"-t\xC3\xA9"}, false, true, 60, false, false, ""},
      {"trace with a blank", {"-t 5"}, false, true, 60, false, false, ""},
      {"directory", {"-d/srv/konf"}, false, false, 60, false, false, "/srv/konf"},
      {"empty directory", {"-d"}, false, false, 60, false, false, ""},
      {"both start modes", {"-n", "-x"}, false, false, 60, true, true, ""},
      {"not a switch, an empty word, an unknown letter", {"x", "", "-q", "-"}, false, false, 60, false, false, ""},
  };
  for (const Case& c : cases) {
    TStartSwitches s = readSwitches(c.words);
    EXPECT_EQ(s.oleLog, c.ole) << c.name;
    EXPECT_EQ(s.trace, c.trace) << c.name;
    EXPECT_EQ(s.traceLevel, c.level) << c.name;
    EXPECT_EQ(s.maximised, c.maximised) << c.name;
    EXPECT_EQ(s.minimised, c.minimised) << c.name;
    EXPECT_EQ(s.directory, c.directory) << c.name;
  }
  // Only the first 19 words are seen.
  std::vector<std::string> many(19, "w");
  // This -x is the twentieth word, at index 19, so it is ignored. Written over index 18 below, it
  // becomes the nineteenth and last word that is read.
  many.push_back("-x");
  EXPECT_FALSE(readSwitches(many).maximised);
  many[18] = "-x";
  EXPECT_TRUE(readSwitches(many).maximised);
}

// A server whose start ended in the status; no database behind it.
class StatusServer : public Server {
 public:
  // Puts the status straight into the base class's field, so a start sees a finished result
  // without any store being opened. The overrides hand out null or 0 because these starts stop
  // before the login.
  explicit StatusServer(int status) { status_ = status; }
  std::unique_ptr<CHandle> newCHandle() override { return nullptr; }
  std::unique_ptr<THandle> newTHandle() override { return nullptr; }
  std::unique_ptr<TSHandle> newTSHandle() override { return nullptr; }
  int setSupervisorId(const VString&) override { return 0; }
  int setCompanyName(const VString&) override { return 0; }
  std::int32_t currentObjectId() override { return 0; }
  int reconnect() override { return 0; }
};

// Runs the whole program in this process through start(), with scripted dialogs and message boxes
// in place of real ones. Tests with several cases call TearDown() and SetUp() themselves between
// cases, so both must work repeatedly on the same object.
class StartupTest : public ::testing::Test {
 protected:
  // A start with -d changes the current directory of the whole test process, so the old one is
  // remembered here for TearDown() to restore.
  void SetUp() override {
    char here[4096];
    ASSERT_NE(::getcwd(here, sizeof here), nullptr);
    cwd = here;
    parts.neighbours.dialogs = &dialogs;
  }
  void TearDown() override {
    // The process may still be standing in the database directory, so it steps out before that
    // directory is deleted.
    ASSERT_EQ(::chdir(cwd.c_str()), 0);
    // One case takes the write permission away from its directory. It has to come back first, or
    // the entries inside could not be removed. With an empty dir there is nothing to delete.
    if (!dir.empty()) {
      ::chmod(dir.c_str(), 0755);
      fs::remove_all(dir);
    }
  }
  // Starts on the directory; the frame is closed as soon as the loop runs.
  TStartResult start(std::vector<std::string> words = {}) {
    // words is a copy, so the caller's table is not changed. While dir is empty no -d is passed
    // and the program starts in the current directory.
    if (!dir.empty()) words.insert(words.begin(), "-d" + dir.string());
    // Once the main loop runs, not inside a yield of the login.
    QTimer inLoop;
    inLoop.setInterval(5);
    QObject::connect(&inLoop, &QTimer::timeout, [&] {
      VNotifier& notifier = VNotifier::instance();
      // Before the frame exists or the main loop runs the tick does nothing, and a depth other
      // than 1 means the timer fired inside a nested dispatch. The next tick, 5 ms later, tries
      // again. A start that fails early never gets past this line, and the timer ends with this
      // function.
      if (!gFrame || !notifier.isRunning() || notifier.dispatchDepth() != 1) return;
      // Stopped before exit() is called, so that events handled while closing cannot run this
      // block a second time.
      inLoop.stop();
      // The frame is gone once konferraMain() returns, so its state is copied into the fixture
      // while it still exists.
      frameOle = gFrame->neighbours().ole;
      minimised = gFrame->isIconic();
      // The qualified name calls the base window's own version, whatever a derived class may
      // override.
      maximised = gFrame->VWindow::isZoomed();
      gFrame->exit();
    });
    inLoop.start();
    return konferraMain(words, parts);
  }
  std::vector<std::string> boxTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : boxes.boxes) texts.push_back(box.text);
    return texts;
  }

  NetworkUser network{"tester"};
  ScriptedMessageBoxes boxes;
  // Declared before parts, which keeps its address, so it is destroyed after parts.
  Dialogs dialogs;
  TProgramParts parts;
  std::string cwd;
  fs::path dir;
  bool minimised = false, maximised = false;
  TFrameOle* frameOle = nullptr;  // the frame's OLE object while the loop ran
};

// A database directory in each state the server reports.
TEST_F(StartupTest, EveryServerStatusFromARealDirectoryShowsItsMessage) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> prepare;
    std::vector<int> boxAnswers;
    std::string message;  // "": none
  } cases[] = {
      {"no parameter file", [](const fs::path& d) { fs::remove(d / "QORVCT.CFG"); }, {}, text(5086)},
      {"a later version",
       [](const fs::path& d) {
         // Only the files are wanted: the returned server is dropped at once, so that the store
         // can be opened again on the next line to raise its version by one.
         installServer(d, "TESTER").reset();
         TDbCtree store(VString((d / "QORVCT.CFG").string()), nullptr);
         store.setVersion(kDbVersion + 1);
       },
       {},
       text(2505)},
      {"a database to convert",
       [](const fs::path& d) {
         installServer(d, "TESTER").reset();
         storedfiles::remove(d, "KFDIR.DB");
       },
       {},
       text(2524)},
      {"no rights in the directory",
       [](const fs::path& d) {
         // Root ignores the mode: a directory where the write probe goes
         // stands in the way as well.
         fs::create_directory(d / "cttest.fil");
         ::chmod(d.c_str(), 0555);
       },
       {},
       text(5085)},
      {"creation declined", [](const fs::path&) {}, {IDNO}, ""},
  };
  for (const Case& c : cases) {
    // Each case needs its own directory, and the cleanup also brings back the current directory
    // that the previous start changed.
    TearDown();
    SetUp();
    dir = freshDirectory("status");
    c.prepare(dir);
    boxes.boxes.clear();
    for (int answer : c.boxAnswers) boxes.answer(answer);
    TStartResult result = start();
    // None of these rows gets as far as the login, yet the exit code stays 0, unlike a -d
    // directory that cannot be entered.
    EXPECT_FALSE(result.reachedLogin) << c.name;
    EXPECT_EQ(result.exitCode, 0) << c.name;
    std::vector<std::string> texts = boxTexts();
    if (!c.boxAnswers.empty()) texts.erase(texts.begin());  // the creation question
    EXPECT_EQ(texts, c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message}) << c.name;
    EXPECT_EQ(dialogs.log.startupViews, 0) << c.name << ": the start-up box is deleted";
    EXPECT_EQ(gFrame, nullptr) << c.name;
  }
}

// Statuses 906, 908 and 3 share text 2525 with the number added at its end, so 3 ends in "1.1-3.";
// the others have a text of their own.
TEST_F(StartupTest, StatusesWithoutADirectoryOfTheirOwn) {
  struct Case {
    int status;
    std::string message;
  } cases[] = {
      {52, text(2528)},
      {53, text(2527)},
      {904, text(2523)},
      {906, text(2525) + "1.1-906."},
      {908, text(2525) + "1.1-908."},
      {3, text(2525) + "1.1-3."},
  };
  for (const Case& c : cases) {
    boxes.boxes.clear();
    parts.makeServer = [&] { return std::make_unique<StatusServer>(c.status); };
    TStartResult result = start();
    EXPECT_FALSE(result.reachedLogin) << c.status;
    EXPECT_EQ(boxTexts(), std::vector<std::string>{c.message}) << c.status;
  }
}

// Another workstation holds the server record while this one starts: the
// lock wait asks, and giving up shows the file-lock message.
TEST_F(StartupTest, ASecondProcessHoldingTheServerRecordShowsTheLockPath) {
  dir = freshDirectory("locked");
  installServer(dir, "TESTER").reset();
  int ready[2];
  // The pipe tells this process when the record is held; starting earlier could find it still
  // free.
  ASSERT_EQ(::pipe(ready), 0);
  pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    ::close(ready[0]);
    TDbCtree store(VString((dir / "QORVCT.CFG").string()), nullptr);
    std::string key = "Q.SERVER_DATA";
    // The key is compared at its full width of 40 bytes: the 13 characters of the name are
    // followed by 27 blanks.
    key.resize(40, ' ');
    VObject* held = store.getUpdate(2, 1, key, 40, nullptr, 0);
    char byte = held ? 1 : 0;
    (void)!::write(ready[1], &byte, 1);
    // The child keeps its store open, and so the record held, until it is killed. It must never
    // return from here, or it would go on running the tests as a second copy.
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char byte = 0;
  // Blocks until the child has tried to take the record. This process has closed its own writing
  // end, so a child that dies early makes the read return 0 instead of hanging.
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  ASSERT_EQ(byte, 1) << "the other process holds the record";
  std::uint32_t now = 1000;
  // A false clock: each wait moves the time on by 1, so the lock wait reaches its question without
  // real time passing.
  TDbCtree::setLockWait([&] { return now; }, [&] { now += 1; });
  boxes.answer(IDNO);  // stop waiting
  TStartResult result = start();
  // Both functions refer to the local variable now, so they are taken out before it goes out of
  // scope.
  TDbCtree::setLockWait(nullptr, nullptr);
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  EXPECT_FALSE(result.reachedLogin);
  // The first box is the question answered with No, the second the message for the start that then
  // failed.
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[0].caption, "Database Lock Error");
  EXPECT_EQ(boxes.boxes[1].text, text(2523));
}

// A -d directory that cannot be entered stops at once, naming it; no
// database of another directory is opened.
TEST_F(StartupTest, ADirectoryThatCannotBeEnteredStopsTheStart) {
  bool opened = false;
  // The flag shows whether a server was asked for at all. Status 0 would let the start go on, so a
  // missed directory error could not hide behind a server failure.
  parts.makeServer = [&] {
    opened = true;
    return std::make_unique<StatusServer>(0);
  };
  std::string missing = (fs::temp_directory_path() / "no-such-konferra-dir").string();
  TStartResult result = start({"-d" + missing});
  EXPECT_FALSE(result.reachedLogin);
  EXPECT_NE(result.exitCode, 0);
  EXPECT_FALSE(opened);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_NE(boxes.boxes[0].text.find(missing), std::string::npos) << boxes.boxes[0].text;
}

TEST_F(StartupTest, EveryOleFailureEndsTheStartWithItsMessage) {
  dir = freshDirectory("ole");
  installServer(dir, "TESTER").reset();
  // Answer 9 has no message of its own: the start still ends before the login, but without a box.
  struct Case {
    int answer;
    std::string message;
  } cases[] = {{1, text(2537)}, {2, text(2538)}, {3, text(2523)}, {4, text(2553)}, {5, text(2554)}, {9, ""}};
  for (const Case& c : cases) {
    boxes.boxes.clear();
    parts.makeOle = [&] { return std::unique_ptr<TFrameOle>(std::make_unique<Ole>(c.answer)); };
    TStartResult result = start({"-o"});
    EXPECT_FALSE(result.reachedLogin) << c.answer;
    EXPECT_EQ(boxTexts(), c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message})
        << c.answer;
  }
}

// A start that gets through: the login, the loop until the frame closes,
// its exit code and the closing steps.
TEST_F(StartupTest, AStartThroughTheLoginRunsTheLoopAndClosesDown) {
  struct Case {
    const char* name;
    std::vector<std::string> words;
    bool minimised, maximised;
  } cases[] = {
      {"plain", {}, false, false},
      {"-x", {"-x"}, false, true},
      {"-n outranks -x", {"-n", "-x"}, true, false},
  };
  for (const Case& c : cases) {
    TearDown();
    // The assignment keeps the object's address, so the pointer in parts stays valid while the log
    // and the answers of the previous case are cleared.
    dialogs = Dialogs();
    SetUp();
    dir = freshDirectory("through");
    installServer(dir, "TESTER").reset();
    // The login takes this answer and succeeds; the test below gives it an empty optional instead,
    // and the login fails.
    dialogs.answers = {std::string("Pen")};
    boxes.boxes.clear();
    TStartResult result = start(c.words);
    EXPECT_TRUE(result.reachedLogin) << c.name;
    EXPECT_EQ(result.exitCode, 0) << c.name;
    EXPECT_EQ(minimised, c.minimised) << c.name;
    EXPECT_EQ(maximised, c.maximised) << c.name;
    EXPECT_TRUE(boxes.boxes.empty()) << c.name;
    ASSERT_EQ(dialogs.log.serversShown.size(), 1u) << c.name;
    EXPECT_EQ(dialogs.log.serversShown[0], "Acme") << c.name;
    EXPECT_EQ(dialogs.log.startupViews, 0) << c.name;
    EXPECT_EQ(gFrame, nullptr) << c.name;
    EXPECT_EQ(gApp, nullptr) << c.name;
    EXPECT_EQ(gTopicPicture, nullptr) << c.name << ": the shared pictures are deleted";
    char here[4096];
    ASSERT_NE(::getcwd(here, sizeof here), nullptr);
    // getcwd() returns a path with symbolic links resolved, so the expected directory is resolved
    // the same way before comparing.
    EXPECT_EQ(fs::path(here), fs::canonical(dir)) << c.name << ": -d makes the directory current";
  }
}

TEST_F(StartupTest, AFailedLoginEndsWithoutAFurtherMessage) {
  dir = freshDirectory("nologin");
  installServer(dir, "TESTER").reset();
  dialogs.answers = {std::nullopt};
  TStartResult result = start();
  // The flag says that the login was begun, not that it succeeded: here it is true although no
  // frame remains.
  EXPECT_TRUE(result.reachedLogin);
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(gFrame, nullptr);
}

// The OLE object reaches the frame once OLE started, and the frame lets
// go of it before the object is deleted; a start that fails never hands
// it over.
TEST_F(StartupTest, TheFrameHasTheOleObjectWhileTheProgramRuns) {
  dir = freshDirectory("oleframe");
  installServer(dir, "TESTER").reset();
  // Answer 0 lets OLE start and the program run; answer 2 ends the start before the loop, so
  // frameOle keeps the null set below.
  for (int answer : {0, 2}) {
    dialogs.answers = {std::string("Pen")};
    boxes.boxes.clear();
    frameOle = nullptr;
    Ole* made = nullptr;
    // Both begin as true, so the checks also fail if a callback never ran.
    bool heldAtStart = true, heldAtEnd = true;
    parts.makeOle = [&] {
      auto ole = std::make_unique<Ole>(answer);
      // The plain pointer is taken before ownership moves to the program. After start() the object
      // is deleted, so only its address is compared.
      made = ole.get();
      ole->onStart = [&] { heldAtStart = gFrame && gFrame->neighbours().ole != nullptr; };
      ole->onDestroy = [&] { heldAtEnd = gFrame && gFrame->neighbours().ole != nullptr; };
      return std::unique_ptr<TFrameOle>(std::move(ole));
    };
    TStartResult result = start();
    EXPECT_EQ(result.reachedLogin, answer == 0) << answer;
    EXPECT_FALSE(heldAtStart) << answer;
    EXPECT_FALSE(heldAtEnd) << answer;
    EXPECT_EQ(frameOle, answer == 0 ? static_cast<TFrameOle*>(made) : nullptr) << answer;
  }
}

}  // namespace
