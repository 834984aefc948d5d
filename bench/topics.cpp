// Topic making against the number of siblings: a fresh database with 10
// and then 1,000 topics under the root, times making one more through the
// topic manager as the New command does (the topic made, its maker made a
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
  bool right = true;
};

double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

Result failed(const char* why) {
  std::fprintf(stderr, "topics: %s\n", why);
  return {0, 0, false};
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

Result measure(int topics, int rounds) {
  bench::Directory dir("konferra-topics-" + std::to_string(::getpid()) + "-" + std::to_string(topics),
                       KONFERRA_SOURCE_DIR);
  Result result;
  {
    ScriptedMessageBoxes quiet;
    quiet.answer(IDYES);
    bench::answerInputBoxes({"BENCH", "Bench"});
    auto server = std::make_unique<ServerFunc>(dir.config());
    if (server->status() != 0) return failed("the database could not be set up");
    ConfManager& manager = *server->manager();
    std::unique_ptr<TUser> user = server->directory()->findEntry(VString("BENCH"));
    if (!user) user = server->directory()->getUser(VString("BENCH"));
    if (!user) return failed("no user");
    std::unique_ptr<Conference> root = manager.getRootConf();
    int made = 0;
    for (; made < topics; ++made) {
      if (!manager.createConf(VString(topicName(made)), root.get(), VString("BENCH"))) return failed("no topic");
    }

    Clock::duration making{};
    for (int r = 0; r < rounds; ++r, ++made) {
      Clock::time_point start = Clock::now();
      std::unique_ptr<Conference> topic = manager.createConf(VString(topicName(made)), root.get(), VString("BENCH"));
      if (!topic || topic->addMember(*user) != 0) return failed("no topic made");
      making += Clock::now() - start;
    }

    bench::LoggedInFrame loggedIn;
    if (!loggedIn.start(std::move(server))) return failed("no login");
    CTopViewSub& frame = loggedIn.frame;

    Clock::duration polling{};
    for (int r = 0; r < rounds; ++r, ++made) {
      std::string name = topicName(made);
      if (!runChild(dir.path(), name)) return failed("the other workstation made no topic");
      Clock::time_point start = Clock::now();
      frame.checkUpdates();
      polling += Clock::now() - start;
      if (!frame.loadedTopics().findByName(VString(name))) result.right = false;
    }
    result.make = micros(making) / rounds;
    result.poll = micros(polling) / rounds;
  }
  return result;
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
  Result few = measure(small, rounds), many = measure(large, rounds);
  report("making a topic:", small, few.make, large, many.make);
  report("poll finding a topic made elsewhere:", small, few.poll, large, many.poll);
  if (!few.right || !many.right) {
    std::printf("a topic was not made or a poll did not find it\n");
    return 1;
  }
  return 0;
}
