// Topic making against the number of siblings: two fresh databases side
// by side, one with 10 and one with 1,000 topics under the root, both set
// up first; then, in turn on each, times making one more through the topic
// manager as the New command does (the topic made, its maker made a
// member), and a logged-in frame's poll that finds a topic another
// workstation (a child process of this program) made meanwhile. Prints
// the ratios 1,000 : 10, whose goal is at most 1.5 each. The exit code is
// 1 when a topic is not made or a poll does not find it.
//
//   topics [--small N] [--large N] [--rounds N]    (defaults 10, 1000 and 20)
//   topics --make DIR NAME                         (the other workstation)
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/benchframe.h"
#include "frame/window/ctopview.h"
#include "platform/sound/vsound.h"
#include "platform/win/winmsgbox.h"
#include "platform/win/winnet.h"
#include "store/directory/tdirectory.h"
#include "store/directory/tuser.h"
#include "store/manager/confmanager.h"
#include "store/server/server.h"
#include "store/topics/conference.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Result {
  double make = 0, poll = 0;  // microseconds each
};

double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

bool failed(const char* why) {
  std::fprintf(stderr, "topics: %s\n", why);
  return false;
}

std::string topicName(int number) {
  char name[32];
  std::snprintf(name, sizeof name, "Topic %05d", number);
  return name;
}

// The other workstation: opens the database on its own and makes a topic
// under the root. 0 when it was made.
int makeElsewhere(const char* dir, const char* name) {
  ScriptedMessageBoxes quiet;
  quiet.answer(IDYES);
  auto server = std::make_unique<ServerFunc>((fs::path(dir) / "QORVCT.CFG").string());
  if (server->status() != 0) return 2;
  ConfManager& manager = *server->manager();
  std::unique_ptr<Conference> root = manager.getRootConf();
  return root && manager.createConf(VString(name), root.get(), VString("OTHER")) ? 0 : 1;
}

bool runChild(const fs::path& dir, const std::string& name) {
  std::string self = fs::read_symlink("/proc/self/exe").string();
  std::string dirText = dir.string();
  char* argv[] = {self.data(), const_cast<char*>("--make"), dirText.data(), const_cast<char*>(name.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One database of the comparison, with its own user and, for the polls,
// a logged-in frame.
struct Side {
  Side(const fs::path& parent, const char* name, int topics)
      : topics(topics), dir((parent / name).string(), KONFERRA_SOURCE_DIR) {}

  // The database set up with its topics; false when that failed.
  bool setUp() {
    ScriptedMessageBoxes quiet;  // the question whether to make the database
    quiet.answer(IDYES);
    bench::answerInputBoxes({"BENCH", "Bench"});
    server = std::make_unique<ServerFunc>(dir.config());
    if (server->status() != 0) return false;
    user = server->directory()->findEntry(VString("BENCH"));
    if (!user) user = server->directory()->getUser(VString("BENCH"));
    root = server->manager()->getRootConf();
    if (!user || !root) return false;
    for (; made < topics; ++made) {
      if (!server->manager()->createConf(VString(topicName(made)), root.get(), VString("BENCH"))) return false;
    }
    return true;
  }
  // One more topic made as New makes it: the topic, its maker a member.
  bool make() {
    Clock::time_point start = Clock::now();
    std::unique_ptr<Conference> topic =
        server->manager()->createConf(VString(topicName(made++)), root.get(), VString("BENCH"));
    if (!topic || topic->addMember(*user) != 0) return false;
    making += Clock::now() - start;
    return true;
  }
  bool logIn() {
    root.reset();
    user.reset();
    return loggedIn.start(std::move(server));
  }
  // A topic made by the other workstation, then the frame's poll.
  bool poll(bool& found) {
    std::string name = topicName(made++);
    if (!runChild(dir.path(), name)) return false;
    Clock::time_point start = Clock::now();
    loggedIn.frame.checkUpdates();
    polling += Clock::now() - start;
    found = found && loggedIn.frame.loadedTopics().findByName(VString(name));
    return true;
  }

  int topics;
  bench::Directory dir;
  std::unique_ptr<ServerFunc> server;
  std::unique_ptr<TUser> user;
  std::unique_ptr<Conference> root;
  bench::LoggedInFrame loggedIn;
  int made = 0;
  Clock::duration making{}, polling{};
};

// Both databases are set up first, in directories side by side, and their
// rounds taken in turn, so that both sides meet the same file system: the
// thousands of journals made and deleted while the large one was set up
// slow the making of new files for a while after, whichever side makes
// them.
bool measure(int small, int large, int rounds, Result& few, Result& many) {
  struct Parent {
    fs::path path;
    ~Parent() { fs::remove_all(path); }
  } parent{fs::temp_directory_path() / ("konferra-topics-" + std::to_string(::getpid()))};
  Side sides[] = {{parent.path, "small", small}, {parent.path, "large", large}};
  for (Side& side : sides) {
    if (!side.setUp()) return failed("the database could not be set up");
  }
  for (int r = 0; r < rounds; ++r) {
    for (Side& side : sides) {
      if (!side.make()) return failed("no topic made");
    }
  }
  for (Side& side : sides) {
    if (!side.logIn()) return failed("no login");
  }
  bool found = true;
  for (int r = 0; r < rounds; ++r) {
    for (Side& side : sides) {
      if (!side.poll(found)) return failed("the other workstation made no topic");
    }
  }
  Result* results[] = {&few, &many};
  for (int i = 0; i < 2; ++i) {
    results[i]->make = micros(sides[i].making) / rounds;
    results[i]->poll = micros(sides[i].polling) / rounds;
  }
  if (!found) return failed("a poll did not find the topic made elsewhere");
  return true;
}

int number(int argc, char** argv, const char* name, int otherwise) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], name) == 0) return std::atoi(argv[i + 1]);
  }
  return otherwise;
}

void report(const char* what, int small, double few, int large, double many) {
  std::printf("%-34s %5d topics %9.1f us, %5d topics %9.1f us, ratio %.2f (goal 1.5)\n", what, small, few, large, many,
              few > 0 ? many / few : 0);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setNetworkUserSource([] { return std::string("bench"); });
  if (argc == 4 && std::strcmp(argv[1], "--make") == 0) return makeElsewhere(argv[2], argv[3]);
  QApplication app(argc, argv);
  int small = number(argc, argv, "--small", 10), large = number(argc, argv, "--large", 1000);
  int rounds = number(argc, argv, "--rounds", 20);
  BufferSoundDevice sound;
  ScriptedMessageBoxes quiet;
  Result few, many;
  if (!measure(small, large, rounds, few, many)) {
    std::printf("a topic was not made or a poll did not find it\n");
    return 1;
  }
  report("making a topic:", small, few.make, large, many.make);
  report("poll finding a topic made elsewhere:", small, few.poll, large, many.poll);
  return 0;
}
