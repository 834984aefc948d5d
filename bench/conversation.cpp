// Opening a topic's conversation over the real store: the comment viewer
// for a topic of 100 and one of 10,000 comments, the time to open it on
// its last screen and the time to jump to the middle and paint, each the
// median of a number of runs, with the ratio of the large topic's times to
// the small one's (the goal is at most 1.5: opening costs what the screen
// shows, not what the topic holds). It fails (exit code 1) when the topics
// do not hold what was added to them.
//
//   conversation [--small N] [--large N] [--runs N]   (defaults 100, 10000, 15)
#include <QApplication>
#include <QTest>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/benchserver.h"
#include "editor/twineditor.h"
#include "foundation/database/tdbctree.h"
#include "platform/win/winmsgbox.h"
#include "store/manager/confmgrfuncctree.h"
#include "store/search/cquery.h"
#include "store/topics/cappend.h"
#include "store/topics/conference.h"
#include "windows/conversation/cconfviewer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::unique_ptr<CAppend> makeComment(int i) {
  auto comment = std::make_unique<CAppend>();
  comment->insertPart(CAppend::kAuthor, std::make_unique<VString>("BENCH"));
  comment->insertPart(CAppend::kPenName, std::make_unique<VString>("Bench " + std::to_string(i % 7)));
  auto content = std::make_unique<VOrdCollect>();
  std::string text = "Comment " + std::to_string(i + 1) + ": ";
  while (text.size() < 400) text += "a few words of a comment that wraps over more than one line. ";
  content->add(new VString(text + "\r\n"));
  comment->insertPart(CAppend::kContent, std::move(content));
  return comment;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Figures {
  double open = 0, jump = 0;
};

Figures measure(Conference& topic, int runs) {
  std::vector<double> open, jump;
  Figures f;
  for (int run = 0; run < runs; ++run) {
    Clock::time_point start = Clock::now();
    auto query = std::make_unique<CQuery>(topic.clone());
    CConfViewer viewer(std::move(query), nullptr, nullptr, VFrame{0, 0, 640, 480});
    viewer.editor()->paintClientNow();
    open.push_back(msSince(start));
    start = Clock::now();
    viewer.showComment(viewer.count() / 2);
    viewer.editor()->paintClientNow();
    jump.push_back(msSince(start));
  }
  f.open = median(open);
  f.jump = median(jump);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int small = 100, large = 10000, runs = 15;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--small")) small = std::max(2, std::atoi(argv[i + 1]));
    else if (!std::strcmp(argv[i], "--large")) large = std::max(2, std::atoi(argv[i + 1]));
    else if (!std::strcmp(argv[i], "--runs")) runs = std::max(1, std::atoi(argv[i + 1]));
  }
  QApplication app(argc, argv);
  fs::path dir = fs::temp_directory_path() / ("konferra-conversation-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(fs::path(KONFERRA_SOURCE_DIR) / "resources" / "QORVCT.CFG", dir / "QORVCT.CFG");
  int result = 0;
  {
    ScriptedMessageBoxes boxes;
    boxes.answer(IDYES);
    TDbCtree store(VString((dir / "QORVCT.CFG").string()), nullptr);
    BenchServer server(store, 1);
    ConfMgrFuncCtree manager(VString("CONFMGR"), &server, true);
    std::unique_ptr<Conference> home = manager.getRootConf();
    std::unique_ptr<Conference> a = home ? manager.createConf(VString("Small"), home.get(), VString("BENCH")) : nullptr;
    std::unique_ptr<Conference> b = home ? manager.createConf(VString("Large"), home.get(), VString("BENCH")) : nullptr;
    if (!a || !b) {
      std::fprintf(stderr, "conversation: the topics could not be made\n");
      return 2;
    }
    for (int i = 0; i < small; ++i) a->addAppend(makeComment(i));
    for (int i = 0; i < large; ++i) b->addAppend(makeComment(i));
    measure(*a, 1);  // fonts and caches warmed once
    Figures fa = measure(*a, runs), fb = measure(*b, runs);
    std::printf("conversation, %d runs each, medians, 640 x 480 viewer\n", runs);
    std::printf("%9s %14s %16s\n", "comments", "open ms", "jump to middle ms");
    std::printf("%9d %14.3f %16.3f\n", small, fa.open, fa.jump);
    std::printf("%9d %14.3f %16.3f\n", large, fb.open, fb.jump);
    std::printf("ratio %d / %d comments: open %.2f, jump %.2f (goal: at most 1.5)\n", large, small, fb.open / fa.open,
                fb.jump / fa.jump);
    result = a->lastAppendNumber() == small && b->lastAppendNumber() == large ? 0 : 1;
    if (result) std::printf("FAILED: the topics do not hold what was added\n");
  }
  fs::remove_all(dir);
  return result;
}
