// The drop bridge: an event filter on the window's widget.
#include "platform/views/drag/vdropsink.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QPointer>
#include <QWidget>
#include <map>

#include "platform/views/kernel/vwindow.h"

namespace {

// Connects a window's widget to a sink: an event filter receives the drag events, asks the sink,
// and translates its answer into a Qt drop action. The filter is a child of the widget and owns
// the sink, so both go when the widget does. The map from window to filter holds guarded pointers
// that turn null at that moment, and lookups drop such dead entries. Registering looks a window up
// first, which limits it to one sink at a time.
std::uint32_t keyStateOf(const QDropEvent& event) {
  std::uint32_t keys = 0;
  if (event.buttons() & Qt::LeftButton) keys |= kDropLeftButton;
  if (event.buttons() & Qt::RightButton) keys |= kDropRightButton;
  if (event.buttons() & Qt::MiddleButton) keys |= kDropMiddle;
  if (event.modifiers() & Qt::ShiftModifier) keys |= kDropShift;
  if (event.modifiers() & Qt::ControlModifier) keys |= kDropControl;
  return keys;
}

// A move is reported as a copy: the source must never delete what it
// dragged, since the window keeps only a copy that is not stored yet.
Qt::DropAction actionOf(std::uint32_t effect) {
  // Link is tested first, so an answer with both the link and the copy bit becomes a link.
  if (effect & kDropLink) return Qt::LinkAction;
  if (effect & (kDropCopy | kDropMove)) return Qt::CopyAction;
  return Qt::IgnoreAction;
}

class DropFilter : public QObject {
 public:
  DropFilter(QWidget* widget, std::unique_ptr<VDropSink> sink) : QObject(widget), sink_(std::move(sink)) {}
  VDropSink* sink() const { return sink_.get(); }

  // True keeps the widget from handling the event itself; everything but the four drag events is
  // passed on with false.
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) return false;
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop: {
        // Enter and move events derive from QDropEvent in Qt, so one cast serves all three.
        auto* drop = static_cast<QDropEvent*>(event);
        const QMimeData* data = drop->mimeData();
        if (!data) {
          drop->ignore();
          return true;
        }
        // Qt gives the position relative to the widget, while the sink expects screen coordinates.
        QPoint at = widget->mapToGlobal(drop->position().toPoint());
        std::uint32_t keys = keyStateOf(*drop);
        std::uint32_t effect = kDropNone;
        if (event->type() == QEvent::DragEnter) effect = sink_->dragEnter(*data, keys, at.x(), at.y());
        else if (event->type() == QEvent::DragMove) effect = sink_->dragOver(*data, keys, at.x(), at.y());
        else effect = sink_->drop(*data, keys, at.x(), at.y());
        answer(*drop, effect);
        return true;
      }
      case QEvent::DragLeave:
        sink_->dragLeave();
        event->accept();
        return true;
      default:
        return false;
    }
  }

 private:
  static void answer(QDropEvent& event, std::uint32_t effect) {
    Qt::DropAction action = actionOf(effect);
    // Set before accepting: accept() keeps this action, where acceptProposedAction() would put the
    // proposed one in its place.
    event.setDropAction(action);
    if (action != Qt::IgnoreAction) {
      event.accept();
      return;
    }
    // A refused entry is still taken, with no action, so that the moves
    // keep coming: other keys may make the same data acceptable.
    if (event.type() == QEvent::DragEnter) event.accept();
    else event.ignore();
  }

  std::unique_ptr<VDropSink> sink_;
};

std::map<const VWindow*, QPointer<DropFilter>>& filters() {
  static std::map<const VWindow*, QPointer<DropFilter>> all;
  return all;
}

}  // namespace

VDropSink::~VDropSink() = default;

bool vRegisterDropSink(VWindow* window, std::unique_ptr<VDropSink> sink) {
  // The sink is taken by value, so a refused one is destroyed with the argument. The lookup also
  // clears an entry whose widget is gone, which lets the window register again.
  if (!window || !window->widget() || !sink || vDropSinkOf(window)) return false;
  QWidget* widget = window->widget();
  // No explicit delete is needed if the window is never revoked, as the widget deletes its
  // children.
  auto* filter = new DropFilter(widget, std::move(sink));
  widget->installEventFilter(filter);
  widget->setAcceptDrops(true);
  filters()[window] = filter;
  return true;
}

bool vRevokeDropSink(VWindow* window) {
  auto it = filters().find(window);
  if (it == filters().end()) return false;
  // Copied out because erasing the entry destroys the map's own pointer. Null here means that the
  // widget has already gone and taken the sink along, which is reported as having had none.
  QPointer<DropFilter> filter = it->second;
  filters().erase(it);
  if (!filter) return false;
  if (auto* widget = qobject_cast<QWidget*>(filter->parent())) widget->setAcceptDrops(false);
  // Destroys the sink too, and Qt takes a deleted filter off the widget by itself.
  delete filter.data();
  return true;
}

VDropSink* vDropSinkOf(const VWindow* window) {
  auto it = filters().find(window);
  if (it == filters().end()) return nullptr;
  if (!it->second) {
    filters().erase(it);
    return nullptr;
  }
  return it->second->sink();
}
