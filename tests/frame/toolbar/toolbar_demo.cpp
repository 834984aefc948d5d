// A demonstration (not the program): the default toolbar in its three
// styles stacked above a status bar, saved as a picture to the file named
// on the command line. Exits non-zero when something is not as it should
// be.
// The program's headers first: Qt's keyword macros would clash with them.
#include "foundation/tapp.h"
#include "foundation/tstring.h"
#include "frame/tstatusbar.h"
#include "frame/toolbar/ttoolbar.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <vector>

namespace {

class DemoHost : public VView, public TApp {
 public:
  DemoHost() : VView(nullptr, 0, 0, 560, 29 + 19 + 39 + TStatusBar::kHeight) {
    std::istringstream layout(resString(100));
    for (int n; layout >> n;) {
      buttons_.push_back(n < 0
                             ? std::make_unique<TGraphicButton>(this, true)
                             : std::make_unique<TGraphicButton>(this, n, nullptr, nullptr, nullptr, nullptr, 0, true));
    }
    int y = 0;
    for (int style : {0, 1, 2}) {
      lists_.push_back(std::make_unique<VOrdCollect>());
      for (auto& b : buttons_) {
        copies_.push_back(std::make_unique<TGraphicButton>(*b));
        lists_.back()->add(copies_.back().get());
      }
      bars_.push_back(std::make_unique<TToolbar>(0, y, width(), 29, this, style, TToolbar::DropMethods{}, 1, true));
      bars_.back()->setButtons(lists_.back().get());
      y += bars_.back()->barHeight();
    }
    status_ = std::make_unique<TStatusBar>(0, y, this, 3, false);
    setStatusBar(status_.get());
  }
  TStatusBar* status() const { return status_.get(); }
  const std::vector<std::unique_ptr<TToolbar>>& bars() const { return bars_; }

 private:
  std::vector<std::unique_ptr<TGraphicButton>> buttons_, copies_;
  std::vector<std::unique_ptr<VOrdCollect>> lists_;
  std::vector<std::unique_ptr<TToolbar>> bars_;
  std::unique_ptr<TStatusBar> status_;
};

int fail(const char* what) {
  std::fprintf(stderr, "toolbar demo: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  int code = 0;
  {
    DemoHost host;
    gApp = &host;
    host.show();
    if (!QTest::qWaitForWindowExposed(host.widget())) return fail("the window never showed");
    const auto& bars = host.bars();
    if (bars[0]->barHeight() != 29 || bars[1]->barHeight() != 19 || bars[2]->barHeight() != 39)
      return fail("the three styles do not have their row heights");
    // Hold down Print on the pictures-and-labels bar, as a user would.
    QWidget* labelled = bars[2]->widget();
    QTest::mousePress(labelled, Qt::LeftButton, {}, QPoint(3 + 50 * 2 + 10, 20));
    if (host.status()->messageBox()->text().str() != "Print") code = fail("the status bar shows no status text");
    QImage shot = host.widget()->grab().toImage();
    QTest::mouseRelease(labelled, Qt::LeftButton, {}, QPoint(3 + 50 * 2 + 10, 20));
    if (argc > 1 && !shot.save(argv[1], "PNG")) code = fail("could not save the screenshot");
    gApp = nullptr;
  }
  return code;
}
