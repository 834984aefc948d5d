// Verifies the command-line client against a running frame with the real
// interpreter on a real database: requests, pokes from standard input and
// from a picture file, executes, the refusals and their messages (text that
// is no UTF-8 or blank among them), the choice of program when none, one or
// several run, what an execute may do for an ordinary user, and a runaway
// script sent by another program, stopped when its time is up while others
// hear that the program is busy.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/pictures/tbitmap.h"
#include "foundation/tstring.h"
#include "konferra/program.h"
#include "platform/views/core/vcollect.h"
#include "platform/views/core/vowned.h"
#include "platform/win/winstring.h"
#include "script/host/twindowscripthost.h"
#include "store/directory/tdirectory.h"
#include "store/directory/tuser.h"
#include "store/manager/confmanager.h"
#include "store/records/cuserdata.h"
#include "store/topics/cappend.h"
#include "store/topics/cinfo.h"
#include "frame/neighbours/ttopicwindow.h"
#include "store/topics/conference.h"
#include "tests/frame/framedoubles.h"
#include "tests/support/conversations.h"
#include "tests/support/watchdog.h"

extern char** environ;

namespace {

using namespace frame_test;

std::string text(std::uint16_t id) { return resString(id); }

struct ClientRun {
  int code = -1;
  std::string out, err;
};

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// The client with the words, standard input from the file "in" and its
// output in files named by `tag`, in the scratch directory; waited for.
ClientRun spawnClient(const TempDir& scratch, std::vector<std::string> words, const std::string& tag = "") {
  std::vector<char*> argv;
  std::string program = KONFERRA_DDE_CLIENT;
  argv.push_back(program.data());
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, scratch.file("in").c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, scratch.file("out" + tag).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, scratch.file("err" + tag).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  ClientRun run;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  run.out = fileText(scratch.file("out" + tag));
  run.err = fileText(scratch.file("err" + tag));
  return run;
}

// The client with the words, standard input from the text; run while this
// thread serves the frame.
ClientRun client(const TempDir& scratch, std::vector<std::string> words, const std::string& input = "") {
  std::ofstream(scratch.file("in"), std::ios::binary) << input;
  return serving([&] { return spawnClient(scratch, std::move(words)); });
}

class ProgramDdeTest : public FrameOnDatabase {
 protected:
  void SetUp() override {
    start();
    frame->frameTimer().start(500);
  }
  void TearDown() override {
    // The index jobs of poked comments run to their end.
    if (frame) {
      EXPECT_TRUE(finishJobs(*frame));
    }
    FrameOnDatabase::TearDown();
  }
  void beforeFrame() override {
    ConfManager& m = *server->manager();
    std::unique_ptr<Conference> root = m.getRootConf();
    std::unique_ptr<Conference> general = m.createConf(VString("General"), root.get(), VString("TESTER"));
    std::unique_ptr<Conference> secret = m.createConf(VString("Secret"), root.get(), VString("OTHER"));
    ASSERT_TRUE(general && secret);
    std::unique_ptr<CInfo> info = secret->getInfo();
    info->kind = CInfo::kPrivate;
    ASSERT_EQ(secret->putInfo(std::move(info)), 0);
  }
  // The real interpreter runs what other programs send.
  CTopView::Neighbours neighbours() override {
    CTopView::Neighbours n = FrameOnDatabase::neighbours();
    TProgramParts parts = programParts();
    n.scripts = parts.neighbours.scripts;
    n.headers = parts.neighbours.headers;
    n.topicWindows = parts.neighbours.topicWindows;
    return n;
  }
  ClientRun run(std::vector<std::string> words, const std::string& input = "") {
    return client(scratch, std::move(words), input);
  }
  std::unique_ptr<CAppend> lastComment(ConfManager& m) {
    std::unique_ptr<Conference> general = m.openConfByName(VString("General"));
    if (!general) return nullptr;
    std::int32_t last = general->lastAppendNumber();
    std::unique_ptr<VOrdCollect> read = general->getAppends(last, last);
    if (!read || read->isEmpty()) return nullptr;
    std::unique_ptr<CAppend> comment = takeObjectOf<CAppend>(read->removeAt(0));
    freeWithContents(read.release());
    return comment;
  }
  ConfManager& manager() { return *server->manager(); }

  UserDirs user{"dde-user"};
  RuntimeDir runtime;
  TempDir scratch{"dde-client"};
};

TEST_F(ProgramDdeTest, RequestsExecutesAndTheirRefusals) {
  struct Row {
    std::vector<std::string> words;
    int code;
    std::string out, err;
  };
  const std::vector<Row> rows = {
      {{"request", "System", "Topics"}, 0, "HOME\tSystem\n", ""},  // the root topic's window is open
      {{"request", "System", "Status"}, 0, "Ready\n", ""},
      {{"request", "general", "LastAppendNumber"}, 0, "0\n", ""},
      {{"request", "General", "5"}, 1, "", text(8106) + "\n"},
      {{"request", "Secret", "LastAppendNumber"}, 1, "", wsprintf(256, text(8105), "Secret") + "\n"},
      // A known first word runs the script, whatever it then does.
      {{"execute", "OpenTopic(\"General\")"}, 0, "", ""},
      {{"execute", "shown = 1"}, 0, "", ""},
      {{"execute", "Nonsense words"}, 1, "", text(8106) + "\n"},
      {{"--pid", std::to_string(::getpid()), "request", "System", "SysItems"},
       0,
       "SysItems\tTopics\tStatus\tCurrentTopic\tFirstAppendNumber\tLastAppendNumber\n",
       ""},
      {{"request", "System"}, 2, "", text(8101) + "\n"},
      {{"--pid", "x", "request", "System", "Topics"}, 2, "", text(8101) + "\n"},
      {{"poke", "General", "/nowhere/at/all"}, 1, "", wsprintf(256, text(8111), "/nowhere/at/all") + "\n"},
  };
  for (const Row& row : rows) {
    std::string name;
    for (const std::string& w : row.words) name += w + " ";
    SCOPED_TRACE(name);
    boxes.answer(IDOK);  // a script's own error box, should it show one
    ClientRun r = run(row.words);
    EXPECT_EQ(r.code, row.code);
    EXPECT_EQ(r.out, row.out);
    EXPECT_EQ(r.err, row.err);
  }
  // The executed OpenTopic opened the topic's window.
  bool general = false;
  for (TTopicWindow* window : frame->topicWindows()) {
    Conference* topic = window->getConference();
    general = general || (topic && topic->name().str() == "General");
  }
  EXPECT_TRUE(general) << "the topic window of General";
}

TEST_F(ProgramDdeTest, PokesFromStandardInputAndFromAPictureFile) {
  ClientRun r = run({"poke", "General", "-"}, "Hello\nworld\n");
  ASSERT_EQ(r.code, 0) << r.err;
  // Another workstation on the same database sees it.
  std::unique_ptr<ServerFunc> other = std::make_unique<ServerFunc>((dir / "QORVCT.CFG").string());
  ASSERT_EQ(other->status(), 0);
  std::unique_ptr<CAppend> comment = lastComment(*other->manager());
  ASSERT_TRUE(comment);
  EXPECT_EQ(comment->number(), 1);
  ASSERT_TRUE(comment->textPart(CAppend::kAuthor));
  EXPECT_EQ(comment->textPart(CAppend::kAuthor)->str(), "TESTER");
  auto* items = static_cast<VOrdCollect*>(comment->part(CAppend::kContent));
  ASSERT_TRUE(items && items->count() == 1 && items->at(0)->isKindOf(VString::classRecord()));
  EXPECT_EQ(static_cast<VString*>(items->at(0))->str(), "Hello\r\nworld\r\n") << "the program's line ends";
  // Read back with the header line the topic window shows.
  r = run({"request", "General", "1"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out.rfind("[ Tess, ", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("; #1" + text(480) + "TESTER ]\r\nHello\r\nworld\r\n\n"), std::string::npos) << r.out;

  QImage image(16, 8, QImage::Format_RGB32);
  image.fill(qRgb(0, 128, 0));
  ASSERT_TRUE(image.save(QString::fromStdString(scratch.file("picture.png")), "PNG"));
  r = run({"poke", "General", scratch.file("picture.png")});
  ASSERT_EQ(r.code, 0) << r.err;
  comment = lastComment(manager());
  ASSERT_TRUE(comment);
  items = static_cast<VOrdCollect*>(comment->part(CAppend::kContent));
  ASSERT_TRUE(items && items->count() == 1 && items->at(0)->isKindOf(TBitMap::classRecord()));

  // Too many bytes as a bitmap, or a side longer than any picture may
  // have (one bit deep, so few bytes): each is told it is too large.
  struct TooLarge {
    int width, height;
    QImage::Format format;
  };
  for (TooLarge big : {TooLarge{300, 300, QImage::Format_RGB32}, TooLarge{32768, 1, QImage::Format_RGB32},
                       TooLarge{1, 32768, QImage::Format_Mono}}) {
    SCOPED_TRACE(std::to_string(big.width) + " by " + std::to_string(big.height));
    QImage large(big.width, big.height, big.format);
    large.fill(Qt::white);
    ASSERT_TRUE(large.save(QString::fromStdString(scratch.file("large.png")), "PNG"));
    r = run({"poke", "General", scratch.file("large.png")});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, text(8108) + "\n");
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(lastComment(manager())->number(), 2) << "none of them was added";
}

// A poked file that is no UTF-8 text is refused before the program is
// asked; one that is nothing but blank lines the program refuses. Neither
// adds a comment.
TEST_F(ProgramDdeTest, PokesOfTextThatIsNoUtf8OrBlankAreRefused) {
  struct Row {
    const char* name;
    std::string input;
    std::string err;
  };
  const Row rows[] = {
      {"Latin-1 bytes", "caf\xE9\n", wsprintf(256, text(8112), "-") + "\n"},
      {"a cut sequence", "ok \xE2\x82", wsprintf(256, text(8112), "-") + "\n"},
      {"empty", "", text(8106) + "\n"},
      {"blank lines", "\n  \n\t\r\n", text(8106) + "\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ClientRun r = run({"poke", "General", "-"}, row.input);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, row.err);
    EXPECT_EQ(lastComment(manager()), nullptr) << "no comment added";
  }
}

TEST_F(ProgramDdeTest, TheProgramToTalkTo) {
  // Init stands for a second program of the user's: its process lives.
  std::string second = (runtime.path() / "konferra" / "1").string();
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, second.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
  ClientRun r = run({"request", "System", "Status"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, wsprintf(256, text(8103), "1, " + std::to_string(::getpid())) + "\n");
  r = run({"--pid", std::to_string(::getpid()), "request", "System", "Status"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "Ready\n");
  r = run({"--pid", "1", "request", "System", "Status"});
  EXPECT_EQ(r.code, 1) << "nobody listens there";
  EXPECT_EQ(r.err, wsprintf(256, text(8104), "1") + "\n");

  frame.reset();
  std::filesystem::remove(second);
  r = run({"request", "System", "Status"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, text(8102) + "\n") << "the frame's socket went with it";
}

// What other programs may do is what the user may do: an ordinary user's
// execute of a supervisor's or a moderator's command changes nothing.
// A loop another program sent runs only its time (a second here), then
// stops with a script error; the execute is still acknowledged, the script
// having run. Meanwhile another program's request is answered at once that
// the program is busy, and afterwards it is answered as always.
TEST_F(ProgramDdeTest, ARunawayScriptFromAnotherProgramStopsWhenItsTimeIsUp) {
  user.writeWinIni("[Konferra]\nDdeScriptSeconds=1\n");
  std::ofstream(scratch.file("in"), std::ios::binary) << "";
  boxes.answer(IDOK);  // the script error's box
  struct Both {
    ClientRun loop, status;
  };
  Watchdog watchdog(std::chrono::seconds(60), "the sent loop");
  Both both = serving([&] {
    Both b;
    std::atomic<bool> looping{true};
    std::thread asking([&] {
      // Asked until the answer is busy, while the loop is sent.
      while (looping) {
        b.status = spawnClient(scratch, {"request", "System", "Status"}, "-status");
        if (b.status.code != 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    });
    b.loop = spawnClient(scratch, {"execute", "n = 0\nWHILE 1\n  n = n + 1\nWEND"}, "-loop");
    looping = false;
    asking.join();
    return b;
  });
  EXPECT_EQ(both.loop.code, 0) << both.loop.err;
  EXPECT_EQ(both.status.code, 1);
  EXPECT_EQ(both.status.err, text(8113) + "\n");
  std::string log = fileText(TWindowScriptHost::errorLogPath());
  EXPECT_NE(log.find(" - " + std::string(text(8131))), std::string::npos) << log;
  EXPECT_EQ(run({"request", "System", "Status"}).out, "Ready\n");
}

TEST_F(ProgramDdeTest, AnOrdinaryUsersExecuteDoesNoMoreThanTheUserMay) {
  // The supervisor's execute reaches the command.
  ClientRun r = run({"execute", "SupervisorOptions"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(dialogs.supervisorRuns, 1);

  restart(false);
  std::unique_ptr<TUser> anna = server->directory()->getUser(VString("ANNA"));
  ASSERT_TRUE(anna);
  std::unique_ptr<CUserData> record = manager().addUser(*anna);
  ASSERT_TRUE(record);
  record->setAskPenName(false);
  ASSERT_EQ(manager().putUser(record.get(), 0), 0);
  dialogs.logins = {Dialogs::Login{"ANNA", ""}};
  {
    NetworkUser nobody{""};
    ASSERT_EQ(frame->login(1, 0), 1);
  }
  ASSERT_EQ(frame->isSupervisor(), 0);
  frame->frameTimer().start(500);
  for (const char* command : {"SupervisorOptions", "Delete"}) {
    SCOPED_TRACE(command);
    boxes.answer(IDOK);
    run({"execute", command});
    EXPECT_EQ(dialogs.supervisorRuns, 0);
    EXPECT_TRUE(manager().openConfByName(VString("General"))) << "the topic is still there";
  }
}

}  // namespace
