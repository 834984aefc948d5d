// MDI windows over QMainWindow, QMdiArea and QMdiSubWindow.
#include "platform/views/kernel/vmdi.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMoveEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QResizeEvent>
#include <QScreen>
#include <QStyleFactory>
#include <QStyleOptionTitleBar>
#include <algorithm>
#include <memory>
#include <string>

#include "platform/views/kernel/vkeys.h"
#include "platform/views/kernel/vnotifier.h"
#include "platform/views/kernel/vqstring.h"
#include "platform/views/kernel/vtext.h"

namespace {

// The property that marks a child's caption as flashed.
constexpr const char* kFlashed = "vCaptionFlashed";

// The classic caption of a child window: one solid bar, the active one
// navy with white text, the others white with black text, each the other
// way round while flashed; the rest of the window keeps the application's
// style. The gradient of the modern styles is not the classic look.
class CaptionStyle : public QProxyStyle {
 public:
  CaptionStyle() : QProxyStyle(QStyleFactory::create("Fusion")), flat_(QStyleFactory::create("Windows")) {}

  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override {
    const auto* bar = qstyleoption_cast<const QStyleOptionTitleBar*>(option);
    if (control != CC_TitleBar || !bar || !flat_) {
      QProxyStyle::drawComplexControl(control, option, painter, widget);
      return;
    }
    bool active = bar->titleBarState & State_Active;
    if (widget && widget->property(kFlashed).toBool()) active = !active;
    const QColor caption = active ? QColor(0, 0, 128) : QColor(255, 255, 255);
    QStyleOptionTitleBar classic(*bar);
    // The flat style fills from Highlight to Base: the same colour makes
    // the bar solid.
    classic.palette.setColor(QPalette::Highlight, caption);
    classic.palette.setColor(QPalette::Base, caption);
    classic.palette.setColor(QPalette::HighlightedText, active ? QColor(255, 255, 255) : QColor(0, 0, 0));
    // A child without an icon of its own shows the control-menu box rather
    // than the frame's icon or the toolkit's logo.
    bool box = widget && !widget->testAttribute(Qt::WA_SetWindowIcon);
    if (box) classic.subControls &= ~SC_TitleBarSysMenu;
    flat_->drawComplexControl(CC_TitleBar, &classic, painter, widget);
    if (box && (bar->subControls & SC_TitleBarSysMenu)) drawMenuBox(classic, painter, widget);
  }

 private:
  // A raised grey box with a short bar across its middle.
  void drawMenuBox(const QStyleOptionTitleBar& bar, QPainter* painter, const QWidget* widget) const {
    QRect r = flat_->subControlRect(CC_TitleBar, &bar, SC_TitleBarSysMenu, widget);
    if (!r.isValid()) return;
    painter->fillRect(r, QColor(192, 192, 192));
    painter->setPen(QColor(255, 255, 255));
    painter->drawLine(r.topLeft(), r.topRight());
    painter->drawLine(r.topLeft(), r.bottomLeft());
    painter->setPen(QColor(128, 128, 128));
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    painter->drawLine(r.topRight(), r.bottomRight());
    int w = std::max(4, r.width() / 2), h = std::max(2, r.height() / 8);
    QRect dash(r.center().x() - w / 2, r.center().y() - h / 2, w, h);
    painter->fillRect(dash.translated(1, 1), QColor(0, 0, 0));
    painter->fillRect(dash, QColor(255, 255, 255));
  }

  std::unique_ptr<QStyle> flat_;
};

// Made once and kept: a style must outlive every widget that uses it.
QStyle* captionStyle() {
  static QStyle* style = new CaptionStyle;
  return style;
}

class FrameWidget : public QMainWindow {
 public:
  explicit FrameWidget(VMdiAppView* owner) : owner_(owner) {}

 protected:
  void closeEvent(QCloseEvent* event) override {
    // The program decides; the window itself never just goes away.
    event->ignore();
    owner_->closeRequest();
  }
  void moveEvent(QMoveEvent* event) override {
    QMainWindow::moveEvent(event);
    owner_->moved();
  }
  void changeEvent(QEvent* event) override {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange) owner_->activate(isActiveWindow());
    if (event->type() == QEvent::WindowStateChange) owner_->windowStateChanged();
  }

 private:
  VMdiAppView* owner_;
};

// The frame's client area: tells the frame when its size changes.
class ClientArea : public QWidget {
 public:
  explicit ClientArea(VMdiAppView* owner) : owner_(owner) {
    setAutoFillBackground(true);
    setPalette(QPalette(QColor(192, 192, 192)));
  }

 protected:
  void resizeEvent(QResizeEvent* event) override { owner_->resized(event->size().width(), event->size().height()); }

 private:
  VMdiAppView* owner_;
};

// The child's client area: its size changes (maximising, the frame's
// resizing, the user's dragging) reach the child as the resize handler.
class ChildClient : public QWidget {
 public:
  explicit ChildClient(VMdiView* owner) : owner_(owner) {}
  void forget() { owner_ = nullptr; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    if (owner_) owner_->resized(event->size().width(), event->size().height());
  }

 private:
  VMdiView* owner_;
};

class ChildWidget : public QMdiSubWindow {
 public:
  explicit ChildWidget(VMdiView* owner) : owner_(owner) { setStyle(captionStyle()); }

 protected:
  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    owner_->closeBox();
  }
  // The toolkit gives the focus to the child's first control when the
  // child is maximised or restored (by Tile, Cascade or its buttons): the
  // control the user was in keeps it, and with it the keys it binds.
  void changeEvent(QEvent* event) override {
    QPointer<QWidget> had;
    if (event->type() == QEvent::WindowStateChange && isAncestorOf(QApplication::focusWidget()))
      had = QApplication::focusWidget();
    QMdiSubWindow::changeEvent(event);
    if (had && QApplication::focusWidget() != had && had->isVisible() && had->isEnabled()) had->setFocus();
  }
  void focusInEvent(QFocusEvent* event) override {
    QMdiSubWindow::focusInEvent(event);
    if (QApplication::focusWidget() == this) owner_->focusedItself();
  }

 private:
  VMdiView* owner_;
};

}  // namespace

V_REGISTER(VMdiAppView, "VMdiAppView", nullptr, &VWindow::classRecord());
V_REGISTER(VMdiClient, "VMdiClient", vCreate<VMdiClient>, &VWindow::classRecord());
V_REGISTER(VMdiView, "VMdiView", nullptr, &VWindow::classRecord());

// ---- frame

VMdiAppView::VMdiAppView(double x, double y, double width, double height) { build(x, y, width, height); }
VMdiAppView::VMdiAppView() { build(0.03, 0.03, 0.87, 0.87); }

void VMdiAppView::build(double x, double y, double width, double height) {
  auto* frame = new FrameWidget(this);
  attach(frame);
  frame->setCentralWidget(new ClientArea(this));
  bar_ = std::make_unique<VMenuBar>(frame->menuBar());
  bar_->setNotification([this](VPopupMenu* menu) { menuOpening(menu); });
  QRect screen =
      QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry() : QRect(0, 0, 800, 600);
  frame->setGeometry(screen.x() + static_cast<int>(screen.width() * x),
                     screen.y() + static_cast<int>(screen.height() * y), static_cast<int>(screen.width() * width),
                     static_cast<int>(screen.height() * height));
  client_ = std::make_unique<VMdiClient>();
  client_->create(this);
}

VMdiAppView::~VMdiAppView() {
  client_.reset();
  bar_.reset();
}

QWidget* VMdiAppView::childParent() const {
  auto* frame = static_cast<QMainWindow*>(widget());
  return frame ? frame->centralWidget() : nullptr;
}

int VMdiAppView::clientWidth() const { return childParent() ? childParent()->width() : 0; }
int VMdiAppView::clientHeight() const { return childParent() ? childParent()->height() : 0; }

void VMdiAppView::resized(int width, int height) {
  if (client_) client_->setGeometry(0, 0, width, height);
}

int VMdiAppView::closeRequest() {
  int answer = closeQuery();
  if (answer != 0) return answer;
  if (client_) client_->deleteChildren();
  VNotifier::instance().quit(0);
  return 0;
}

void VMdiAppView::showMaximized() {
  if (widget()) widget()->showMaximized();
}
void VMdiAppView::showMinimized() {
  if (widget()) widget()->showMinimized();
}
void VMdiAppView::showNormal() {
  if (widget()) widget()->showNormal();
}

// ---- client

VMdiClient::VMdiClient() = default;

VMdiClient::~VMdiClient() {
  deleteChildren();
  VNotifier& notifier = VNotifier::instance();
  notifier.removeAccelerators(this);
  if (notifier.mdiWindowMenu() == windowMenu_.get()) notifier.setMdiWindowMenu(nullptr);
  windowMenu_.reset();
}

void VMdiClient::create(VMdiAppView* frame) {
  windowStyle(0);
  if (widget()) return;
  auto* area = new QMdiArea(frame ? frame->childParent() : nullptr);
  area->setBackground(QColor(128, 128, 128));
  attach(area);
  if (frame) area->setGeometry(0, 0, frame->clientWidth(), frame->clientHeight());
  area->show();
}

unsigned long VMdiClient::windowStyle(int flags) {
  unsigned long style = WS_CHILD | WS_CLIPCHILDREN;
  if (flags & 1) style |= WS_BORDER;
  if (flags & 2) style |= WS_HSCROLL;
  if (flags & 4) style |= WS_VSCROLL;
  if (!windowMenu_) {
    makeWindowMenu();
    VNotifier::instance().setMdiWindowMenu(windowMenu_.get());
  }
  return style;
}

void VMdiClient::makeWindowMenu() {
  windowMenu_ = std::make_unique<VPopupMenu>(vText(505));
  windowMenu_->add(vText(506), VCallback(this, &VMdiClient::cascade));
  windowMenu_->add(vText(507), VCallback(this, &VMdiClient::tile));
  windowMenu_->add(vText(508), VCallback(this, &VMdiClient::arrangeIcons));
  fixedItems_ = windowMenu_->count();
  windowMenu_->setOpeningHandler([this](VPopupMenu* menu) { listChildren(menu); });
  VNotifier& notifier = VNotifier::instance();
  notifier.addAccelerator(K_Shift | VK_F5, VCallback(this, &VMdiClient::cascade));
  notifier.addAccelerator(K_Shift | VK_F4, VCallback(this, &VMdiClient::tile));
  notifier.addAccelerator(K_Ctrl | VK_F4, VCallback(this, &VMdiClient::closeActive));
}

void VMdiClient::listChildren(VPopupMenu* menu) {
  menu->truncate(fixedItems_);
  if (children_.empty()) return;
  menu->addSeparator();
  VMdiView* active = activeChild();
  int number = 0;
  for (VMdiView* child : children_) {
    if (++number > 9) break;
    VString text("&" + std::to_string(number) + " ");
    text += child->title().view();
    VMenuItem* item = menu->add(text, VCallback(std::function<void()>([this, child] {
                                  if (std::find(children_.begin(), children_.end(), child) != children_.end())
                                    activate(child);
                                })));
    item->check(child == active);
  }
}

QMdiArea* VMdiClient::area() const { return static_cast<QMdiArea*>(widget()); }

void VMdiClient::cascade() {
  QMdiArea* mdi = area();
  if (!mdi) return;
  // Qt's own cascade gives each window its size hint, which for our
  // children (no layout) is a caption and nothing else. Each window here
  // is as large as the stack leaves room for, and the active one ends on top.
  VMdiView* active = activeChild();
  std::vector<QMdiSubWindow*> open;
  QMdiSubWindow* top = nullptr;
  for (VMdiView* child : children_) {
    auto* sub = static_cast<QMdiSubWindow*>(child->widget());
    if (!sub || !sub->isVisible() || sub->isMinimized()) continue;
    if (child == active) top = sub;
    else open.push_back(sub);
  }
  if (top) open.push_back(top);
  if (open.empty()) return;
  QSize room = mdi->viewport()->size();
  QStyleOptionTitleBar option;
  option.initFrom(open.front());
  int step = open.front()->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, open.front()) +
             open.front()->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, open.front());
  int n = static_cast<int>(open.size());
  int w = std::max(room.width() - step * (n - 1), room.width() * 2 / 3);
  int h = std::max(room.height() - step * (n - 1), room.height() * 2 / 3);
  // Once a window would reach past the client area the stack starts again
  // at its corner.
  int perStack = std::max(1, std::min((room.width() - w) / step, (room.height() - h) / step) + 1);
  for (int i = 0; i < n; ++i) {
    QMdiSubWindow* sub = open[static_cast<std::size_t>(i)];
    if (sub->isMaximized()) sub->showNormal();
    int offset = (i % perStack) * step;
    sub->setGeometry(offset, offset, w, h);
    sub->raise();
  }
  if (top) mdi->setActiveSubWindow(top);
}

void VMdiClient::tile() {
  QMdiArea* mdi = area();
  if (!mdi) return;
  std::vector<QMdiSubWindow*> open;
  for (VMdiView* child : children_) {
    auto* sub = static_cast<QMdiSubWindow*>(child->widget());
    if (sub && sub->isVisible() && !sub->isMinimized()) open.push_back(sub);
  }
  if (open.empty()) return;
  QSize size = mdi->viewport()->size();
  int n = static_cast<int>(open.size());
  int x = 0;
  for (int i = 0; i < n; ++i) {
    int w = size.width() / n + (i < size.width() % n ? 1 : 0);
    if (open[static_cast<std::size_t>(i)]->isMaximized()) open[static_cast<std::size_t>(i)]->showNormal();
    open[static_cast<std::size_t>(i)]->setGeometry(x, 0, w, size.height());
    x += w;
  }
}

void VMdiClient::arrangeIcons() {
  QMdiArea* mdi = area();
  if (!mdi) return;
  int x = 0;
  int bottom = mdi->viewport()->height();
  for (VMdiView* child : children_) {
    auto* sub = static_cast<QMdiSubWindow*>(child->widget());
    if (!sub || !sub->isMinimized()) continue;
    sub->move(x, bottom - sub->height());
    x += sub->width();
  }
}

void VMdiClient::closeActive() {
  if (VMdiView* child = activeChild()) child->closeBox();
}

VMdiView* VMdiClient::activeChild() const {
  // The current window stays current while another top-level window (a
  // modeless dialog) is active, where the active one would be null.
  QMdiSubWindow* sub = area() ? area()->currentSubWindow() : nullptr;
  return sub ? dynamic_cast<VMdiView*>(VWindow::fromWidget(sub)) : nullptr;
}

void VMdiClient::activate(VMdiView* child) {
  if (area() && child && child->widget()) area()->setActiveSubWindow(static_cast<QMdiSubWindow*>(child->widget()));
}

void VMdiClient::deleteChildren() {
  while (!children_.empty()) delete children_.back();
}

int VMdiClient::askChildren() {
  // A copy: a child may close others while it answers.
  std::vector<VMdiView*> asked = children_;
  for (VMdiView* child : asked) {
    if (child->closeQuery() != 0) return 1;
  }
  return 0;
}

void VMdiClient::release(VMdiView* child) {
  children_.erase(std::remove(children_.begin(), children_.end(), child), children_.end());
}

// ---- child

VMdiView::VMdiView(VMdiAppView* frame, const VString& title, bool maximised)
    : frame_(frame), client_(frame ? frame->client() : nullptr) {
  auto* sub = new ChildWidget(this);
  sub->setAttribute(Qt::WA_DeleteOnClose, false);
  inner_ = new ChildClient(this);
  inner_->setAutoFillBackground(true);
  inner_->setPalette(QPalette(QColor(255, 255, 255)));
  sub->setWidget(inner_);
  sub->setWindowTitle(vQString(title));
  attach(sub);
  if (client_ && client_->area()) {
    client_->area()->addSubWindow(sub);
    client_->adopt(this);
  }
  sub->resize(320, 200);
  if (maximised) {
    sub->showMaximized();
  } else {
    sub->show();
  }
}

VMdiView::~VMdiView() {
  // The client area lives as long as the child window it belongs to.
  if (widget()) static_cast<ChildClient*>(inner_)->forget();
  leave();
  if (client_) client_->release(this);
}

// The window system's MDI keeps its maximised mode when the maximised child
// goes: the child active next fills the client in its turn, where the
// toolkit would show it at its own size.
void VMdiView::leave() {
  auto* sub = static_cast<QMdiSubWindow*>(widget());
  if (!sub || sub->isHidden()) return;
  bool maximised = sub->isMaximized();
  sub->hide();
  QMdiArea* area = client_ ? client_->area() : nullptr;
  if (!maximised || !area) return;
  // The one active most recently before it.
  QMdiSubWindow* next = nullptr;
  for (QMdiSubWindow* other : area->subWindowList(QMdiArea::ActivationHistoryOrder)) {
    if (other != sub && other->isVisible() && !other->isMinimized()) next = other;
  }
  if (!next) return;
  area->setActiveSubWindow(next);
  next->showMaximized();
}

QWidget* VMdiView::childParent() const { return inner_; }

int VMdiView::clientWidth() const { return inner_ ? inner_->width() : 0; }
int VMdiView::clientHeight() const { return inner_ ? inner_->height() : 0; }

void VMdiView::setNormalGeometry(int x, int y, int width, int height) {
  QWidget* sub = widget();
  if (!sub) return;
  if (!sub->isMaximized()) {
    sub->setGeometry(x, y, width, height);
    return;
  }
  // The window keeps its normal place only while it is not maximised.
  sub->showNormal();
  sub->setGeometry(x, y, width, height);
  sub->showMaximized();
}

void VMdiView::showMinimized() {
  if (widget()) widget()->showMinimized();
}
void VMdiView::showNormal() {
  if (widget()) widget()->showNormal();
}

void VMdiView::flash(bool invert) {
  flashed_ = invert && !flashed_;
  if (QWidget* sub = widget()) {
    sub->setProperty(kFlashed, flashed_);
    sub->update();
  }
}

void VMdiView::closeBox() {
  if (closeQuery() != 0) return;
  leave();
  // Deleting the object inside its own close event would pull the widget
  // away under Qt's feet.
  QPointer<QWidget> guard = widget();
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [guard] {
        if (guard) delete VWindow::fromWidget(guard.data());
      },
      Qt::QueuedConnection);
}
