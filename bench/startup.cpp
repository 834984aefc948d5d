// The program's start against the size of its database: a database of 10
// topics and one of 1,000 topics with 10,000 comments, the user a member
// of every topic; each start is the program itself (its own parts, as
// main makes them) in a child process of this one, timed from its main to
// the first painting of the logged-in frame's root window, and its peak
// resident memory taken when it ends. Prints both ratios large : small,
// whose goals are at most 1.5 for the time and 2 for the memory. The exit
// code is 1 when a start does not reach the root window.
//
//   startup [--small-topics N] [--large-topics N] [--comments N] [--runs N]
//           (defaults 10, 1000, 10000 and 3)
//   startup --setup DIR TOPICS COMMENTS    (makes a database)
//   startup --run DIR                      (one start, prints milliseconds)
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench/benchframe.h"
#include "frame/startup/startup.h"
#include "konferra/program.h"
#include "platform/sound/vsound.h"
#include "platform/views/core/vcollect.h"
#include "platform/views/kernel/vapplication.h"
#include "platform/views/kernel/vlook.h"
#include "platform/views/kernel/vnotifier.h"
#include "platform/win/winmsgbox.h"
#include "platform/win/winnet.h"
#include "store/directory/tdirectory.h"
#include "store/directory/tuser.h"
#include "store/manager/confmanager.h"
#include "store/server/server.h"
#include "store/topics/cappend.h"
#include "store/topics/conference.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kRootTitle = "HOME";

int setUp(const fs::path& dir, int topics, int comments) {
  fs::create_directories(dir);
  fs::copy_file(fs::path(KONFERRA_SOURCE_DIR) / "resources" / "QORVCT.CFG", dir / "QORVCT.CFG",
                fs::copy_options::overwrite_existing);
  ScriptedMessageBoxes quiet;
  quiet.answer(IDYES);
  bench::answerInputBoxes({"BENCH", "Bench"});
  auto server = std::make_unique<ServerFunc>((dir / "QORVCT.CFG").string());
  if (server->status() != 0) return 2;
  ConfManager& manager = *server->manager();
  std::unique_ptr<TUser> user = server->directory()->findEntry(VString("BENCH"));
  if (!user) return 2;
  std::unique_ptr<Conference> root = manager.getRootConf();
  std::vector<std::unique_ptr<Conference>> made;
  for (int i = 0; i < topics; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Topic %05d", i);
    std::unique_ptr<Conference> topic = manager.createConf(VString(name), root.get(), VString("BENCH"));
    if (!topic || topic->addMember(*user) != 0) return 1;
    made.push_back(std::move(topic));
  }
  for (int i = 0; i < comments && !made.empty(); ++i) {
    auto comment = std::make_unique<CAppend>();
    comment->insertPart(CAppend::kAuthor, std::make_unique<VString>("OTHER"));
    auto content = std::make_unique<VOrdCollect>();
    content->add(new VString("A comment of the start-up bench, number " + std::to_string(i) + "."));
    comment->insertPart(CAppend::kContent, std::move(content));
    if (made[static_cast<std::size_t>(i) % made.size()]->addAppend(std::move(comment)) <= 0) return 1;
  }
  return 0;
}

// One start of the program; prints the milliseconds from main to the root
// window's first painting, then ends the program as the user would.
int runOnce(int argc, char** argv, const fs::path& dir) {
  Clock::time_point started = Clock::now();
  setNetworkUserSource([] { return std::string("bench"); });
  VApplication application(argc, argv);
  vApplyClassicLook("logo1icon");
  bench::answerInputBoxes({"Bench"});
  bool drawn = false;
  struct Painted : QObject {
    std::function<void(QObject*)> onPaint;
    bool eventFilter(QObject* object, QEvent* event) override {
      if (event->type() == QEvent::Paint) onPaint(object);
      return false;
    }
  } painted;
  painted.onPaint = [&](QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (drawn || !widget) return;
    for (QWidget* up = widget; up; up = up->parentWidget()) {
      if (up->windowTitle() == kRootTitle) {
        drawn = true;
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
        std::printf("%.1f\n", ms);
        std::fflush(stdout);
        QTimer::singleShot(0, [] { VNotifier::instance().quit(0); });
        return;
      }
    }
  };
  qApp->installEventFilter(&painted);
  QTimer::singleShot(120000, [] {
    std::fprintf(stderr, "startup: no root window within two minutes\n");
    std::_Exit(3);
  });
  BufferSoundDevice sound;
  konferraProgram({"-d" + dir.string()});
  return drawn ? 0 : 1;
}

struct Run {
  double ms = 0;
  long peakKb = 0;
  bool right = false;
};

Run spawnRun(const fs::path& dir) {
  std::string self = fs::read_symlink("/proc/self/exe").string();
  std::string dirText = dir.string();
  char* argv[] = {self.data(), const_cast<char*>("--run"), dirText.data(), nullptr};
  int out[2];
  Run run;
  if (pipe(out) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return run;
  }
  std::string said;
  char buffer[256];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return run;
  run.right = WIFEXITED(status) && WEXITSTATUS(status) == 0 && !said.empty();
  run.ms = std::atof(said.c_str());
  run.peakKb = usage.ru_maxrss;
  return run;
}

bool spawnSetUp(const fs::path& dir, int topics, int comments) {
  std::string self = fs::read_symlink("/proc/self/exe").string();
  std::string dirText = dir.string(), topicText = std::to_string(topics), commentText = std::to_string(comments);
  char* argv[] = {self.data(),      const_cast<char*>("--setup"), dirText.data(),
                  topicText.data(), commentText.data(),           nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Side {
  double ms = 0;  // the slowest start
  long peakKb = 0;
  bool right = true;
};

Side measure(const fs::path& dir, int topics, int comments, int runs) {
  Side side;
  if (!spawnSetUp(dir, topics, comments)) {
    std::fprintf(stderr, "startup: the database of %d topics could not be made\n", topics);
    side.right = false;
    return side;
  }
  // The first start answers the pen-name question and is not counted.
  side.right = spawnRun(dir).right;
  for (int r = 0; r < runs && side.right; ++r) {
    Run run = spawnRun(dir);
    side.right = run.right;
    side.ms = std::max(side.ms, run.ms);
    side.peakKb = std::max(side.peakKb, run.peakKb);
  }
  return side;
}

int number(int argc, char** argv, const char* name, int otherwise) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], name) == 0) return std::atoi(argv[i + 1]);
  }
  return otherwise;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (argc == 5 && std::strcmp(argv[1], "--setup") == 0) {
    setNetworkUserSource([] { return std::string("bench"); });
    QApplication app(argc, argv);
    return setUp(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  }
  if (argc == 3 && std::strcmp(argv[1], "--run") == 0) return runOnce(argc, argv, argv[2]);

  int small = number(argc, argv, "--small-topics", 10), large = number(argc, argv, "--large-topics", 1000);
  int comments = number(argc, argv, "--comments", 10000), runs = number(argc, argv, "--runs", 3);
  fs::path base = fs::temp_directory_path() / ("konferra-startup-" + std::to_string(::getpid()));
  fs::remove_all(base);
  struct Remove {
    fs::path dir;
    ~Remove() { fs::remove_all(dir); }
  } remove{base};
  Side few = measure(base / "small", small, 0, runs);
  Side many = measure(base / "large", large, comments, runs);
  std::printf(
      "start to the root window:  %5d topics %8.1f ms, %5d topics and %d comments %8.1f ms, ratio %.2f (goal 1.5)\n",
      small, few.ms, large, comments, many.ms, few.ms > 0 ? many.ms / few.ms : 0);
  std::printf(
      "peak resident memory:      %5d topics %8ld KB, %5d topics and %d comments %8ld KB, ratio %.2f (goal 2)\n", small,
      few.peakKb, large, comments, many.peakKb,
      few.peakKb > 0 ? static_cast<double>(many.peakKb) / static_cast<double>(few.peakKb) : 0);
  if (!few.right || !many.right) {
    std::printf("a start did not reach the root window\n");
    return 1;
  }
  return 0;
}
