// The update poll's cost against the size of the user's topic list: a
// logged-in frame over a fresh database, its user a member of 10 and then
// of 1,000 topics, times a poll that finds nothing and a poll that finds
// one new comment (the comment itself is added outside the timing), and
// prints the ratios 1,000 : 10, whose goal is at most 1.5 each. The exit
// code is 1 when a poll finds other than what was added.
//
//   poll [--small N] [--large N] [--rounds N]    (defaults 10, 1000 and 50)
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
#include <string>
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
#include "store/topics/cappend.h"
#include "store/topics/conference.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Result {
  double nothing = 0, one = 0;  // microseconds a poll
  bool right = true;
};

double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

Result failed(const char* why) {
  std::fprintf(stderr, "poll: %s\n", why);
  return {0, 0, false};
}

Result measure(int topics, int rounds) {
  bench::Directory dir("konferra-poll-" + std::to_string(::getpid()) + "-" + std::to_string(topics),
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
    std::unique_ptr<Conference> last;
    for (int i = 0; i < topics; ++i) {
      last = manager.createConf(VString("Topic " + std::to_string(i)), root.get(), VString("BENCH"));
      if (!last || last->addMember(*user) != 0) return failed("no topic");
    }
    bench::LoggedInFrame loggedIn;
    if (!loggedIn.start(std::move(server))) return failed("no login");
    CTopViewSub& frame = loggedIn.frame;

    Clock::duration nothing{}, one{};
    for (int r = 0; r < rounds; ++r) {
      Clock::time_point start = Clock::now();
      result.right = frame.checkUpdates() == 0 && result.right;
      nothing += Clock::now() - start;

      auto comment = std::make_unique<CAppend>();
      comment->insertPart(CAppend::kAuthor, std::make_unique<VString>("OTHER"));
      if (last->addAppend(std::move(comment)) <= 0) result.right = false;
      start = Clock::now();
      result.right = frame.checkUpdates() == 1 && result.right;
      one += Clock::now() - start;
    }
    result.nothing = micros(nothing) / rounds;
    result.one = micros(one) / rounds;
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
  std::printf("%-26s %5d topics %9.1f us, %5d topics %9.1f us, ratio %.2f (goal 1.5)\n", what, small, few, large, many,
              few > 0 ? many / few : 0);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  int small = number(argc, argv, "--small", 10), large = number(argc, argv, "--large", 1000);
  int rounds = number(argc, argv, "--rounds", 50);
  setNetworkUserSource([] { return std::string("bench"); });
  // The chime of each found comment goes to a buffer, not the speaker.
  BufferSoundDevice sound;
  Result few = measure(small, rounds), many = measure(large, rounds);
  report("poll finding nothing:", small, few.nothing, large, many.nothing);
  report("poll finding one comment:", small, few.one, large, many.one);
  if (!few.right || !many.right) {
    std::printf("a poll found other than what was added\n");
    return 1;
  }
  return 0;
}
