// The message loop over Qt: one application event filter does the input
// tracking, the message filter, the message hooks and the accelerators;
// posted messages are custom events to one receiver.
#include "platform/views/kernel/vnotifier.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <QWidget>
#include <unordered_map>
#include <vector>

#include "platform/views/kernel/vkeys.h"
#include "platform/views/kernel/vwindow.h"

namespace {

std::unordered_map<const VMessageTarget*, std::uint64_t>& liveTargets() {
  static std::unordered_map<const VMessageTarget*, std::uint64_t> live;
  return live;
}
std::uint64_t gNextSerial = 1;

const QEvent::Type kPostedType = static_cast<QEvent::Type>(QEvent::registerEventType());

struct PostedEvent : QEvent {
  PostedEvent(VMessageTarget* t, std::uint64_t s, unsigned m, std::uintptr_t w, std::intptr_t l)
      : QEvent(kPostedType), target(t), serial(s), message(m), wParam(w), lParam(l) {}
  VMessageTarget* target;
  std::uint64_t serial;
  unsigned message;
  std::uintptr_t wParam;
  std::intptr_t lParam;
};

VEvent translate(QEvent* event) {
  VEvent out;
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      auto* key = static_cast<QKeyEvent*>(event);
      out.kind = event->type() == QEvent::KeyPress ? VEvent::kKeyDown : VEvent::kKeyUp;
      out.key = vKeyFromQt(key->key(), static_cast<int>(key->modifiers()));
      break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      out.kind = event->type() == QEvent::MouseMove            ? VEvent::kMouseMove
                 : event->type() == QEvent::MouseButtonRelease ? VEvent::kMouseUp
                                                               : VEvent::kMouseDown;
      out.x = static_cast<int>(mouse->position().x());
      out.y = static_cast<int>(mouse->position().y());
      break;
    }
    case QEvent::Close:
      out.kind = VEvent::kClose;
      break;
    case QEvent::WindowActivate:
      out.kind = VEvent::kActivate;
      break;
    case QEvent::WindowDeactivate:
      out.kind = VEvent::kDeactivate;
      break;
    default:
      break;
  }
  return out;
}

bool isInput(QEvent::Type type) {
  return type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::MouseButtonPress ||
         type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick;
}

bool isPropagating(QEvent::Type type) { return isInput(type) || type == QEvent::MouseMove; }

std::uint64_t inputTimestamp(QEvent* event) { return static_cast<QInputEvent*>(event)->timestamp(); }

}  // namespace

class VNotifier::Hooks : public QObject {
 public:
  explicit Hooks(VNotifier& owner) : owner_(owner) {}

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    QEvent::Type type = event->type();
    // Input reaches the window system's window first and the widget after;
    // only the widget's sight counts.
    if (!receiver->isWidgetType()) return false;
    // An input event that a widget ignores travels on to its parents; the
    // filter, the hooks and the accelerators have had it already.
    if (isPropagating(type) && passedOn(static_cast<QWidget*>(receiver), event)) return false;
    // A window that goes away with the focus takes it without a word of
    // the focus change: look again once the event is over.
    if (type == QEvent::WindowDeactivate || type == QEvent::WindowActivate) {
      QMetaObject::invokeMethod(
          this, [this] { owner_.lookAtActivation(); }, Qt::QueuedConnection);
    }
    if (isInput(type)) {
      if (type != QEvent::KeyRelease && type != QEvent::MouseButtonRelease) {
        owner_.inputSeen_ = true;
        owner_.lastInput_ = owner_.now();
      }
    }
    VEvent seen;
    bool translated = false;
    if (owner_.filter_ && isInput(type)) {
      seen = translate(event);
      translated = true;
      if (owner_.filter_->filterMessage(seen)) return true;
    }
    if (owner_.hookMode_) {
      auto* widget = static_cast<QWidget*>(receiver);
      if (!translated) seen = translate(event);
      if (type == QEvent::MouseButtonPress) tellHolders(widget, seen);
      if (VWindow* window = VWindow::fromWidget(widget)) {
        if (window->systemMessage(seen) != 0) return true;
      }
    }
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && !QApplication::activeModalWidget()) {
      auto* key = static_cast<QKeyEvent*>(event);
      int code = vKeyFromQt(key->key(), static_cast<int>(key->modifiers()));
      bool press = type == QEvent::KeyPress;
      if (press && code && isMdiSystemKey(code) && owner_.fireAccelerator(code)) return true;
      // An object active in place has every other key first, so that its
      // own Ctrl+C or Ctrl+V is not the frame's.
      if (owner_.activeObject_ && code) {
        if (!translated) seen = translate(event);
        seen.key = code;
        if (owner_.activeObject_->translateKey(seen)) return true;
      }
      if (press && code && owner_.fireAccelerator(code)) return true;
    }
    return false;
  }

  // A button down in a window is told to the program's windows that hold
  // it, nearest first, until one takes the news; the press itself goes on
  // to the window.
  static void tellHolders(QWidget* widget, const VEvent& press) {
    VWindow* own = VWindow::ownerOf(widget);
    QWidget* from = own && own->widget() ? own->widget()->parentWidget() : nullptr;
    VEvent child = press;
    child.kind = VEvent::kChildMouseDown;
    for (VWindow* holder = from ? VWindow::ownerOf(from) : nullptr; holder;
         holder = holder->widget() && holder->widget()->parentWidget()
                      ? VWindow::ownerOf(holder->widget()->parentWidget())
                      : nullptr) {
      if (holder->systemMessage(child) != 0) return;
    }
  }

  void customEvent(QEvent* event) override {
    if (event->type() != kPostedType) return;
    auto* posted = static_cast<PostedEvent*>(event);
    auto live = liveTargets().find(posted->target);
    if (live == liveTargets().end() || live->second != posted->serial) return;
    posted->target->postedMessage(posted->message, posted->wParam, posted->lParam);
  }

 private:
  // Whether the event is one seen already at a child, handed on by Qt:
  // the same key event object, or a mouse event copied with the same
  // time, going to an ancestor of the widget that saw it first, and no
  // longer marked as coming from the window system.
  bool passedOn(QWidget* receiver, QEvent* event) {
    bool repeat = !event->spontaneous() && first_ && event->type() == firstType_ &&
                  (event == firstEvent_ || inputTimestamp(event) == firstTime_) && receiver->isAncestorOf(first_);
    if (repeat) return true;
    first_ = receiver;
    firstEvent_ = event;
    firstType_ = event->type();
    firstTime_ = inputTimestamp(event);
    return false;
  }

  VNotifier& owner_;
  QPointer<QWidget> first_;
  const QEvent* firstEvent_ = nullptr;
  QEvent::Type firstType_ = QEvent::None;
  std::uint64_t firstTime_ = 0;
};

VMessageFilter::~VMessageFilter() = default;

VMessageTarget::VMessageTarget() { liveTargets()[this] = gNextSerial++; }
VMessageTarget::~VMessageTarget() { liveTargets().erase(this); }

VNotifier::VNotifier() = default;
VNotifier::~VNotifier() {
  // The application may be gone already; the filter then went with it.
  if (hooks_ && QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(hooks_.get());
}

VNotifier& VNotifier::instance() {
  static VNotifier notifier;
  notifier.install();
  return notifier;
}

void VNotifier::install() {
  if (hooks_ || !QCoreApplication::instance()) return;
  hooks_ = std::make_unique<Hooks>(*this);
  QCoreApplication::instance()->installEventFilter(hooks_.get());
  if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    appActive_ = isActiveNow();
    QObject::connect(gui, &QGuiApplication::applicationStateChanged, hooks_.get(), [this] { lookAtActivation(); });
    QObject::connect(gui, &QGuiApplication::focusWindowChanged, hooks_.get(), [this] { lookAtActivation(); });
  }
}

bool VNotifier::isActiveNow() const {
  auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  // The program is the active application while one of its windows has
  // the focus; window systems without application states only say that.
  return gui && gui->applicationState() == Qt::ApplicationActive && QGuiApplication::focusWindow();
}

void VNotifier::lookAtActivation() {
  bool active = isActiveNow();
  if (active == appActive_) return;
  appActive_ = active;
  // A copy: the handler may replace itself.
  if (auto handler = activation_) handler(active);
}

std::function<void(bool)> VNotifier::setActivationHandler(std::function<void(bool)> handler) {
  std::function<void(bool)> old = std::move(activation_);
  activation_ = std::move(handler);
  return old;
}

int VNotifier::run() {
  if (quitAsked_) {
    quitAsked_ = false;
    return exitCode_;
  }
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) app->setQuitOnLastWindowClosed(false);
  QEventLoop loop;
  mainLoop_ = &loop;
  running_ = true;
  ++loops_;
  loop.exec();
  --loops_;
  running_ = false;
  mainLoop_ = nullptr;
  quitAsked_ = false;
  return exitCode_;
}

void VNotifier::quit(int code) {
  exitCode_ = code;
  // The main loop's exit flag is only looked at by the main loop itself,
  // so nested loops run on until they end by their own means.
  if (mainLoop_) {
    static_cast<QEventLoop*>(mainLoop_)->exit(code);
  } else {
    quitAsked_ = true;
  }
}

void VNotifier::yield() {
  ++loops_;
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  --loops_;
}

void VNotifier::waitYield(int maxMilliseconds) {
  ++loops_;
  QTimer wake;
  wake.setSingleShot(true);
  wake.start(maxMilliseconds > 0 ? maxMilliseconds : 0);
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  --loops_;
}

int VNotifier::takeCommandNumbers(int count) {
  int first = nextCommand_;
  nextCommand_ += count;
  return first;
}

int VNotifier::dispatchDepth() const {
  // Each modal box or dialog on the screen runs a loop of its own.
  int modal = 0;
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (top->isVisible() && top->isModal()) ++modal;
    }
  }
  return loops_ + modal;
}

void VNotifier::post(VMessageTarget* target, unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  if (!target || !hooks_) return;
  auto live = liveTargets().find(target);
  if (live == liveTargets().end()) return;
  QCoreApplication::postEvent(hooks_.get(), new PostedEvent(target, live->second, message, wParam, lParam));
}

VMessageFilter* VNotifier::setMessageFilter(VMessageFilter* filter) {
  VMessageFilter* old = filter_;
  filter_ = filter;
  return old;
}

bool VNotifier::takeInputSeen() {
  bool seen = inputSeen_;
  inputSeen_ = false;
  return seen;
}

void VNotifier::setClock(std::function<std::int64_t()> clock) { clock_ = std::move(clock); }

std::int64_t VNotifier::now() const {
  if (clock_) return clock_();
  static QElapsedTimer started = [] {
    QElapsedTimer timer;
    timer.start();
    return timer;
  }();
  return started.elapsed();
}

VKeyTaker::~VKeyTaker() = default;

bool VNotifier::isMdiSystemKey(int keyCode) {
  return keyCode == (K_Ctrl | VK_F4) || keyCode == (K_Ctrl | VK_F6) || keyCode == (K_Ctrl | K_Shift | VK_F6);
}

void VNotifier::addAccelerator(int keyCode, VCallback action) {
  if (keyCode) accelerators_[keyCode] = std::move(action);
}

void VNotifier::removeAccelerator(int keyCode) { accelerators_.erase(keyCode); }

void VNotifier::removeAccelerators(const void* client) {
  for (auto it = accelerators_.begin(); it != accelerators_.end();) {
    it = it->second.client() == client ? accelerators_.erase(it) : std::next(it);
  }
}

bool VNotifier::fireAccelerator(int keyCode) {
  auto it = accelerators_.find(keyCode);
  if (it == accelerators_.end() || it->second.isNull()) return false;
  // A copy: the action may rebind or drop its own key.
  VCallback action = it->second;
  action();
  return true;
}

void VNotifier::beginWait() {
  if (waits_++ == 0 && qobject_cast<QApplication*>(QCoreApplication::instance()))
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void VNotifier::endWait() {
  if (waits_ == 0) return;
  if (--waits_ == 0 && qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::restoreOverrideCursor();
}
