// Verifies the whole road between two workstations: two processes, each
// the program itself for its own user with its own home directory, over
// one database directory set up through the store. Alice writes a comment
// with a picture and sends it; Bruno is told within two poll intervals
// (status counts and caption), Next Update opens the topic at it, he reads
// it with its picture and replies; Alice is told and reads the reply. Then
// Alice writes in a second topic; Bruno holds the first, and Next Update
// opens the other topic first and the held one last. Both leave an unsent
// comment and are asked about it as they exit. Afterwards the store holds
// exactly the comments sent, whole, and each user's reading positions are
// what that user saw. Pictures of both frames when Bruno is told and when
// he reads the comment land beside the test.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/pictures/tbitmap.h"
#include "platform/views/core/vcollect.h"
#include "platform/views/core/vowned.h"
#include "store/directory/tdirectory.h"
#include "store/directory/tuser.h"
#include "store/manager/confmanager.h"
#include "store/records/cuserdata.h"
#include "store/records/cuserquick.h"
#include "store/server/server.h"
#include "store/topics/cappend.h"
#include "store/topics/confdata.h"
#include "store/topics/conference.h"
#include "tests/frame/framedoubles.h"
#include "tests/konferra/road/roadpicture.h"
#include "tests/support/commentitems.h"
#include "tests/support/tempdir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The poll interval both users have chosen, in seconds.
constexpr int kPollSeconds = 1;
constexpr int kTwoPolls = 2 * kPollSeconds * 1000;
// Alice's first comment as a workstation reads it back, its line end
// written out.
const std::string kMapCommentRead = "text:Lunch at one? Here is the way:\\r\\n;picture:64x40;text:See you there.;";

bool ok(const std::string& reply) { return reply.rfind("ok", 0) == 0; }

// The fields of a workstation's state line: key=value, tab-separated.
std::map<std::string, std::string> fields(const std::string& reply) {
  std::map<std::string, std::string> out;
  std::istringstream in(reply);
  std::string field;
  while (std::getline(in, field, '\t')) {
    std::size_t equals = field.find('=');
    if (equals == std::string::npos) continue;
    std::string key = field.substr(0, equals);
    if (std::size_t space = key.rfind(' '); space != std::string::npos) key = key.substr(space + 1);
    out[key] = field.substr(equals + 1);
  }
  return out;
}

// One workstation's process, spoken to a line at a time.
class Workstation {
 public:
  Workstation(const std::string& user, const fs::path& database, const fs::path& home) {
    fs::create_directories(home / "runtime");
    fs::permissions(home / "runtime", fs::perms::owner_all);
    std::vector<std::string> env;
    const std::map<std::string, std::string> own = {
        {"HOME", home.string()},
        {"XDG_CONFIG_HOME", (home / "config").string()},
        {"XDG_STATE_HOME", (home / "state").string()},
        {"XDG_DATA_HOME", (home / "data").string()},
        {"XDG_RUNTIME_DIR", (home / "runtime").string()},
        {"QT_QPA_PLATFORM", "offscreen"},
    };
    for (char** e = environ; *e; ++e) {
      std::string entry = *e;
      if (!own.count(entry.substr(0, entry.find('=')))) env.push_back(entry);
    }
    for (const auto& [key, value] : own) env.push_back(key + "=" + value);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = ROAD_WORKSTATION, name = user, dir = database.string();
    std::vector<char*> argv = {program.data(), name.data(), dir.data(), nullptr};

    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "no pipes";
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    toChild_ = in[1];
    fromChild_ = out[0];
    if (pid_ < 0) ADD_FAILURE() << "the workstation did not start";
  }
  ~Workstation() {
    if (toChild_ >= 0) ::close(toChild_);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (fromChild_ >= 0) ::close(fromChild_);
  }
  Workstation(const Workstation&) = delete;
  Workstation& operator=(const Workstation&) = delete;

  // The next line the workstation says; empty when it says nothing in time.
  std::string reply(int timeoutMs = 30000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      if (std::size_t end = buffer_.find('\n'); end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return line;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return "";
      pollfd wanted{fromChild_, POLLIN, 0};
      if (::poll(&wanted, 1, static_cast<int>(left.count())) <= 0) continue;
      char chunk[4096];
      ssize_t n = ::read(fromChild_, chunk, sizeof chunk);
      if (n <= 0) return "";
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }
  std::string step(const std::string& line) {
    std::string out = line + "\n";
    if (::write(toChild_, out.data(), out.size()) != static_cast<ssize_t>(out.size())) return "";
    return reply();
  }
  std::map<std::string, std::string> state() { return fields(step("state")); }
  // Opens the comment editor when it is closed and types the text: "ok",
  // or the first step's failure.
  std::string write(const std::string& text) {
    std::string opened = step("comment");
    return ok(opened) ? step("type " + text) : opened;
  }
  // The exit code once the process ended.
  int wait() {
    int status = 0;
    if (pid_ <= 0 || waitpid(pid_, &status, 0) != pid_) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
  int toChild_ = -1, fromChild_ = -1;
  std::string buffer_;
};

// Class, text and size of each item of a comment's content.
std::string describe(const CAppend& comment) {
  std::string out;
  auto* items = dynamic_cast<VOrdCollect*>(comment.part(CAppend::kContent));
  for (std::size_t i = 0; items && i < items->count(); ++i) out += describeItem(items->at(i));
  return out;
}

std::string textPart(const CAppend& comment, int part) {
  const VString* text = comment.textPart(part);
  return text ? text->str() : "";
}

class RoadTest : public ::testing::Test {
 protected:
  // The supervisor's database with Alice and Bruno, each with a pen name
  // and the short poll interval, and two topics they both belong to.
  void SetUp() override {
    std::unique_ptr<ServerFunc> server = frame_test::installServer(db.path(), "SUPER");
    ASSERT_EQ(server->status(), 0);
    ConfManager& m = *server->manager();
    std::unique_ptr<Conference> root = m.getRootConf();
    std::vector<std::unique_ptr<Conference>> topics;
    for (const char* name : {"General", "Lunch"})
      topics.push_back(m.createConf(VString(name), root.get(), VString("SUPER")));
    for (const auto& [login, pen] : {std::pair{"ALICE", "Alice"}, std::pair{"BRUNO", "Bruno"}}) {
      std::unique_ptr<TUser> entry = server->directory()->getUser(VString(login));
      ASSERT_TRUE(entry) << login;
      std::unique_ptr<CUserData> record = m.addUser(*entry);
      ASSERT_TRUE(record && record->quickPart()) << login;
      record->quickPart()->setPenName(VString(pen));
      record->setAskPenName(false);
      record->setPollSeconds(kPollSeconds);
      record->setStickersShown(false);
      record->setFrameRect({16, 16, 720, 480});
      ASSERT_EQ(m.putUser(record.get(), kPartQuick), 0) << login;
      for (const auto& topic : topics) {
        ASSERT_TRUE(topic);
        ASSERT_EQ(topic->addMember(*entry), 0);
      }
      ids[login] = entry->id();
    }
  }
  fs::path shot(const std::string& name) const { return fs::path(KONFERRA_SHOTS_DIR) / name; }

  DatabaseDir db{"road-db"};
  TempDir homes{"road-homes"};
  std::map<std::string, THandle> ids;
};

TEST_F(RoadTest, TwoWorkstationsWriteReadAndReplyThroughOneDatabase) {
  Workstation alice("alice", db.path(), homes / "alice");
  Workstation bruno("bruno", db.path(), homes / "bruno");
  ASSERT_EQ(alice.reply(), "ready");
  ASSERT_EQ(bruno.reply(), "ready");
  EXPECT_EQ(bruno.state()["counts"], "") << "nothing new yet";

  // Bruno has been away from his keyboard long enough for his polls to run.
  ASSERT_TRUE(ok(bruno.step("idle")));
  // Alice writes to General: a line, the map, a line.
  ASSERT_EQ(alice.step("open General"), "ok General");
  ASSERT_EQ(alice.write("Lunch at one? Here is the way:"), "ok");
  ASSERT_EQ(alice.step("enter"), "ok");
  ASSERT_EQ(alice.step("picture"), "ok");
  ASSERT_EQ(alice.step("type See you there."), "ok");
  ASSERT_EQ(alice.step("send"), "ok 1 1");

  // Bruno is told: the count of updated topics, the caption, the chime.
  std::string told = bruno.step("wait " + std::to_string(kTwoPolls) + " counts=1 updated");
  ASSERT_TRUE(ok(told)) << told;
  auto seen = fields(told);
  EXPECT_EQ(seen["caption"], "Konferra <updated> - [HOME]") << "the root topic's window is maximised";
  EXPECT_EQ(seen["chimes"], "1");
  EXPECT_EQ(bruno.step("shot " + shot("road-bruno-told.png").string()), "ok");
  EXPECT_EQ(alice.step("shot " + shot("road-alice-when-bruno-told.png").string()), "ok");

  // Next Update opens General at the new comment, marked new, map and all.
  ASSERT_EQ(bruno.step("next"), "ok 1 General");
  EXPECT_EQ(bruno.step("read"), "ok 1|Alice|new|" + kMapCommentRead);
  EXPECT_EQ(bruno.step("shot " + shot("road-bruno-reads.png").string()), "ok");
  EXPECT_EQ(alice.step("shot " + shot("road-alice-when-bruno-reads.png").string()), "ok");
  ASSERT_EQ(bruno.write("Yes, one o'clock."), "ok");
  ASSERT_EQ(bruno.step("send"), "ok 1 2");

  // Alice is told in her open window and reads the reply at its end.
  // Her own comment counts as new to her until she leaves the topic: what
  // tells her of the reply is a second chime.
  told = alice.step("wait " + std::to_string(kTwoPolls) + " chimes=2");
  ASSERT_TRUE(ok(told)) << told;
  seen = fields(told);
  // The window's own mark comes and goes as the reply scrolls into view.
  EXPECT_EQ(seen["caption"].substr(0, 29), "Konferra <updated> - [General");
  EXPECT_EQ(seen["counts"], "1 updated");
  ASSERT_EQ(alice.step("end"), "ok");
  std::string reply = alice.step("read");
  EXPECT_EQ(reply.substr(0, 10), "ok 2|Bruno") << reply;
  EXPECT_EQ(reply.substr(reply.rfind('|') + 1), "text:Yes, one o'clock.;") << reply;

  // Bruno holds General and leaves it: with nothing else new, Next Update
  // only closes the window he read.
  ASSERT_EQ(bruno.step("hold"), "ok 1 General <on hold>");
  ASSERT_EQ(bruno.step("next"), "ok 1 HOME");
  auto now = bruno.state();
  EXPECT_EQ(now["windows"], "HOME");
  EXPECT_EQ(now["counts"], "1 updated, 1 on hold") << "held, General keeps its new comments";
  EXPECT_EQ(now["beeps"], "0");

  // Alice writes in Lunch too. Next Update opens Lunch first, though General
  // comes before it, and the held General last.
  ASSERT_EQ(alice.step("open Lunch"), "ok Lunch");
  ASSERT_EQ(alice.write("Soup today."), "ok");
  ASSERT_EQ(alice.step("send"), "ok 1 1");
  told = bruno.step("wait " + std::to_string(kTwoPolls) + " counts=2 updated, 1 on hold");
  ASSERT_TRUE(ok(told)) << told;
  ASSERT_EQ(bruno.step("next"), "ok 1 Lunch");
  EXPECT_EQ(bruno.step("read"), "ok 1|Alice|new|text:Soup today.;");
  ASSERT_EQ(bruno.step("next"), "ok 1 General <on hold>");
  EXPECT_EQ(bruno.step("read"), "ok 1|Alice|new|" + kMapCommentRead) << "a held topic keeps its comments new";
  now = bruno.state();
  EXPECT_EQ(now["windows"], "HOME,General <on hold>") << "Lunch closed behind";
  EXPECT_EQ(now["counts"], "1 updated, 1 on hold") << "Lunch was read";
  ASSERT_EQ(bruno.step("end"), "ok");
  ASSERT_EQ(bruno.step("release"), "ok 1 General");

  // Each leaves a comment unwritten: Alice saves hers, Bruno lets his go.
  ASSERT_EQ(alice.write("Bring bread."), "ok");
  ASSERT_EQ(bruno.write("Thanks!"), "ok");
  ASSERT_EQ(alice.step("answer save"), "ok");
  ASSERT_EQ(bruno.step("answer close"), "ok");
  std::string aliceEnd = alice.step("exit"), brunoEnd = bruno.step("exit");
  const std::string question = " update not sent - do you wish to close without saving or sending it?";
  EXPECT_EQ(aliceEnd, "ok exit 0\tboxes=\tasked=[Lunch" + question + "]\tunanswered=0");
  EXPECT_EQ(brunoEnd, "ok exit 0\tboxes=\tasked=[General" + question + "]\tunanswered=0");
  EXPECT_EQ(alice.wait(), 0);
  EXPECT_EQ(bruno.wait(), 0);

  // The store: exactly the three comments, whole, and what each user read.
  ScriptedMessageBoxes quiet;
  ServerFunc server(db.config());
  ASSERT_EQ(server.status(), 0);
  ConfManager& m = *server.manager();
  struct Expected {
    const char* author;
    const char* pen;
    const char* items;
  };
  const std::map<std::string, std::vector<Expected>> comments = {
      {"General",
       {{"ALICE", "Alice", "text:Lunch at one? Here is the way:\r\n;picture:64x40;text:See you there.;"},
        {"BRUNO", "Bruno", "text:Yes, one o'clock.;"}}},
      {"Lunch", {{"ALICE", "Alice", "text:Soup today.;"}}},
  };
  EXPECT_EQ(m.getRootConf()->lastAppendNumber(), 0) << "nothing landed in the root topic";
  std::unique_ptr<TBitMap> map = road_test::mapPicture();
  for (const auto& [name, expected] : comments) {
    SCOPED_TRACE(name);
    std::unique_ptr<Conference> topic = m.openConfByName(VString(name));
    ASSERT_TRUE(topic);
    ASSERT_EQ(topic->lastAppendNumber(), static_cast<std::int32_t>(expected.size()));
    std::unique_ptr<VOrdCollect> read = topic->getAppends(1, topic->lastAppendNumber());
    ASSERT_TRUE(read);
    ASSERT_EQ(read->count(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      auto* comment = static_cast<CAppend*>(read->at(i));
      EXPECT_EQ(comment->number(), static_cast<std::int32_t>(i + 1));
      EXPECT_EQ(textPart(*comment, CAppend::kAuthor), expected[i].author);
      EXPECT_EQ(textPart(*comment, CAppend::kPenName), expected[i].pen);
      EXPECT_EQ(describe(*comment), expected[i].items);
      auto* items = static_cast<VOrdCollect*>(comment->part(CAppend::kContent));
      for (std::size_t k = 0; items && k < items->count(); ++k) {
        if (auto* picture = dynamic_cast<TBitMap*>(items->at(k))) {
          std::span<const std::uint8_t> stored = picture->getDIB(), drawn = map->getDIB();
          EXPECT_TRUE(std::equal(stored.begin(), stored.end(), drawn.begin(), drawn.end()))
              << "the map, pixel for pixel";
        }
      }
    }
    freeWithContents(read.release());
  }
  struct Position {
    const char* user;
    const char* topic;
    std::int32_t lastRead;
    const char* unsent;  // the comment kept for later, "" for none
  };
  const Position positions[] = {
      {"ALICE", "General", 2, ""},
      {"ALICE", "Lunch", 1, "text:Bring bread.;"},
      {"BRUNO", "General", 2, ""},
      {"BRUNO", "Lunch", 1, ""},
  };
  for (const Position& p : positions) {
    SCOPED_TRACE(std::string(p.user) + " in " + p.topic);
    std::unique_ptr<Conference> topic = m.openConfByName(VString(p.topic));
    ASSERT_TRUE(topic);
    std::unique_ptr<ConfData> state = m.getConfUserRec(topic->handle(), ids[p.user], true);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->lastRead, p.lastRead);
    EXPECT_EQ(state->holdFlags & ConfData::kHeld, 0) << "released before the end";
    std::unique_ptr<CAppend> kept = state->appendCopy();
    EXPECT_EQ(kept ? describe(*kept) : "", p.unsent);
  }
}

}  // namespace
