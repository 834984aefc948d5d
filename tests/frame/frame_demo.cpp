// A demonstration frame (not the program): menu bar, three MDI children
// and the status bar; it cascades and tiles them from their keys, checks
// the Window menu and saves a screenshot to the file named on its command
// line. Exits non-zero when something is not as it should be.
// The program's headers first: Qt's keyword macros would clash with them.
#include "foundation/tapp.h"
#include "foundation/tstring.h"
#include "frame/tstatusbar.h"
#include "platform/views/kernel/vmdi.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <cstdio>

namespace {

class DemoFrame : public VMdiAppView, public TApp {
 public:
  DemoFrame() : VMdiAppView(0.05, 0.05, 0.9, 0.9) {
    VWindow::setTitle(resString(322));
    topic_ = std::make_unique<VPopupMenu>(resString(356));
    topic_->add(resString(357));
    topic_->addSeparator();
    topic_->add(resString(376), VCallback(this, &DemoFrame::closeRequest));
    help_ = std::make_unique<VPopupMenu>(resString(363));
    help_->add(resString(409));
    menus()->add(topic_.get());
    menus()->add(client()->windowMenu());
    menus()->add(help_.get());
    bar_ = std::make_unique<TStatusBar>(0, clientHeight() - TStatusBar::kHeight, this, 3, true);
    setStatusBar(bar_.get());
    setStatusText(resString(121));
    bar_->setCounts("2 updated, 1 on hold");
    bar_->setActivity(resString(329));
  }
  void resized(int width, int height) override {
    int status = bar_ ? TStatusBar::kHeight : 0;
    client()->setGeometry(0, 0, width, height - status);
    if (bar_) bar_->setGeometry(0, height - status, width, status);
  }

 private:
  std::unique_ptr<VPopupMenu> topic_, help_;
  std::unique_ptr<TStatusBar> bar_;
};

int fail(const char* what) {
  std::fprintf(stderr, "frame demo: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QFont font("DejaVu Sans");
  font.setPixelSize(12);
  QApplication::setFont(font);
  int code = 0;
  {
    DemoFrame frame;
    frame.showNormal();
    QApplication::setActiveWindow(frame.widget());
    if (!QTest::qWaitForWindowExposed(frame.widget())) return fail("the frame never showed");
    for (const char* name : {"General", "Product ideas", "Lunch"}) new VMdiView(&frame, name);
    VMdiClient& client = *frame.client();
    client.activate(client.children()[1]);

    QTest::keyClick(frame.widget(), Qt::Key_F4, Qt::ShiftModifier);
    QTest::qWait(50);
    int x = 0;
    for (VMdiView* child : client.children()) {
      if (child->x() != x || child->y() != 0) code = fail("Shift+F4 did not tile side by side");
      x += child->width();
    }
    QTest::keyClick(frame.widget(), Qt::Key_F5, Qt::ShiftModifier);
    QTest::qWait(50);
    if (client.children()[0]->y() == client.children()[1]->y()) code = fail("Shift+F5 did not cascade");

    VPopupMenu* menu = client.windowMenu();
    menu->aboutToOpen();
    if (menu->count() != 7 || !menu->at(5)->isChecked() || menu->at(4)->isChecked())
      code = fail("the Window menu does not list the children with a check on the active one");

    QTest::keyClick(frame.widget(), Qt::Key_F4, Qt::ShiftModifier);
    QTest::qWait(50);
    QImage shot = frame.widget()->grab().toImage();
    if (argc > 1 && !shot.save(argv[1], "PNG")) code = fail("could not save the screenshot");
  }
  return code;
}
