// The editor over a document of 100 and of 10,000 comment blocks that its
// owner serves on demand: the time to lay out and paint the first screen,
// and to jump to the end and paint it, each the median of a number of
// runs, with the ratio of the large document's time to the small one's
// (the goal is at most 1.5: the cost is what the screen shows). It also
// counts the blocks the owner had to serve, and fails (exit code 1) when
// the large document needed more of them than the small one: a layout
// that walked the document would show there first.
//
//   editor [--small N] [--large N] [--runs N]    (defaults 100, 10000, 25)
#include <QAbstractScrollArea>
#include <QApplication>
#include <QFont>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/teditor.h"
#include "platform/views/kernel/vwindow.h"

namespace {

using Clock = std::chrono::steady_clock;

// A comment: a header line in a format of its own, then paragraphs.
std::unique_ptr<TEditBlock> comment(std::int32_t n) {
  auto block = std::make_unique<TEditBlock>();
  auto* header = new TEditTextFormat;
  header->face = "Arial";
  header->style = TEditTextFormat::kBold;
  block->add(header);
  block->add(new VString("Comment " + std::to_string(n + 1) + " by a member of the topic\r\n"));
  block->add(new TEditTextFormat);
  std::string body;
  for (int p = 0; p < 3; ++p) {
    body += "This is paragraph " + std::to_string(p + 1) +
            " of the comment; it runs over more than one line of the window, so that"
            " the layout has words to wrap and lines to measure.\r\n";
  }
  block->add(new VString(body));
  return block;
}

class Owner : public VWindow {
 public:
  void supply(std::int32_t n, std::unique_ptr<TEditBlock>& block) {
    ++served;
    block = comment(n);
  }
  int served = 0;
};

struct Figures {
  double firstScreen = 0, jumpToEnd = 0;  // milliseconds
  int servedFirst = 0, servedJump = 0;
  bool endShown = false;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

Figures measure(std::int32_t blocks, int runs) {
  std::vector<double> first, jump;
  Figures f;
  for (int run = 0; run < runs; ++run) {
    Owner owner;
    TEditor editor(&owner, 0, 0, 640, 480, true, TEditor::kVerticalScrollBar);
    editor.show();
    if (!QTest::qWaitForWindowExposed(editor.widget())) std::fprintf(stderr, "editor: the window never showed\n");
    // The document: every block a gap until the screen needs it.
    editor.takeBlock(0);
    editor.document().appendBlock(std::make_unique<TEditBlock>(blocks - 1));
    TEditor::Callbacks callbacks;
    callbacks.blockSupply = std::bind_front(&Owner::supply, &owner);
    editor.setCallbacks(callbacks);

    Clock::time_point start = Clock::now();
    editor.paintClientNow();
    first.push_back(millisecondsSince(start));
    f.servedFirst = owner.served;

    start = Clock::now();
    editor.scrollToEnd();
    editor.paintClientNow();
    jump.push_back(millisecondsSince(start));
    f.servedJump = owner.served - f.servedFirst;
    f.endShown = editor.isEndVisible() && editor.topPosition().block >= blocks - 2;
  }
  f.firstScreen = median(first);
  f.jumpToEnd = median(jump);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  std::int32_t small = 100, large = 10000;
  int runs = 25;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--small")) small = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--large")) large = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--runs")) runs = std::atoi(argv[i + 1]);
  }
  small = std::max(small, 2);
  large = std::max(large, 2);
  runs = std::max(runs, 1);
  QApplication app(argc, argv);

  measure(small, 2);  // fonts and caches warmed once
  Figures a = measure(small, runs), b = measure(large, runs);
  std::printf("editor, %d runs each, medians, 640 x 480 window\n", runs);
  std::printf("%8s %16s %16s %14s %14s\n", "blocks", "first screen ms", "jump to end ms", "served first",
              "served jump");
  for (auto [n, f] : {std::pair{small, a}, std::pair{large, b}})
    std::printf("%8d %16.3f %16.3f %14d %14d\n", n, f.firstScreen, f.jumpToEnd, f.servedFirst, f.servedJump);
  std::printf("ratio %d / %d blocks: first screen %.2f, jump to end %.2f (goal: at most 1.5)\n", large, small,
              b.firstScreen / a.firstScreen, b.jumpToEnd / a.jumpToEnd);

  bool ok = a.endShown && b.endShown && b.servedFirst <= a.servedFirst && b.servedJump <= a.servedJump;
  if (!ok) std::printf("FAILED: the end did not show, or the large document needed more blocks\n");
  return ok ? 0 : 1;
}
