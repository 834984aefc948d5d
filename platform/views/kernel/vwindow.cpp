// Window objects over widgets.
#include "platform/views/kernel/vwindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <unordered_map>

#include "platform/views/kernel/vqstring.h"
#include "platform/views/kernel/vwindow_qt.h"

namespace {

// Ties window objects to Qt widgets through one table keyed by widget: attach enters a pair,
// fromWidget looks one up, and ownerOf climbs the parents until it finds one. Either side may go
// first, and both ways remove the entry, so a window can outlive its widget; its methods then do
// nothing or return zero, false or empty. Views add a widget that passes painting and resizing on
// to them. The focus functions start from the widget Qt reports as focused.
std::unordered_map<const QWidget*, VWindow*>& owners() {
  static std::unordered_map<const QWidget*, VWindow*> table;
  return table;
}

}  // namespace

// Pixels pass through unchanged; -10000 of a reference of 300 gives 150. The product is taken in
// 64 bits, as a full size times a large reference would overflow an int.
int vDialogUnits(int value, int reference) {
  if (value >= 0) return value;
  return static_cast<int>(static_cast<long long>(-value) * reference / 20000);
}

V_REGISTER(VWindow, "VWindow", vCreate<VWindow>, &VObject::classRecord());
V_REGISTER(VView, "VView", vCreate<VView>, &VWindow::classRecord());

VWindow::VWindow() = default;

VWindow::~VWindow() {
  if (!widget_) return;
  // The entry and the pointer are cleared before the delete, because deleting the widget runs the
  // handler set in attach, which then finds nothing left to undo.
  owners().erase(widget_);
  QWidget* widget = widget_;
  widget_ = nullptr;
  delete widget;
}

void VWindow::attach(QWidget* widget) {
  widget_ = widget;
  owners()[widget] = this;
  // Qt may destroy the widget with its parent before this object goes.
  QObject::connect(widget, &QObject::destroyed, [this, widget] {
    owners().erase(widget);
    // If another widget has been attached since, the pointer belongs to that one and must stay.
    if (widget_ == widget) widget_ = nullptr;
  });
}

VWindow* VWindow::fromWidget(QWidget* widget) {
  auto it = owners().find(widget);
  return it == owners().end() ? nullptr : it->second;
}

// The search starts at the widget itself; null gives null.
VWindow* VWindow::ownerOf(QWidget* widget) {
  for (; widget; widget = widget->parentWidget()) {
    if (VWindow* window = fromWidget(widget)) return window;
  }
  return nullptr;
}

void VWindow::show() {
  if (widget_) widget_->show();
}
void VWindow::hide() {
  if (widget_) widget_->hide();
}
bool VWindow::isVisible() const { return widget_ && widget_->isVisible(); }
void VWindow::move(int x, int y) {
  if (widget_) widget_->move(x, y);
}
void VWindow::resize(int width, int height) {
  if (widget_) widget_->resize(width, height);
}
void VWindow::setGeometry(int x, int y, int width, int height) {
  if (widget_) widget_->setGeometry(x, y, width, height);
}
void VWindow::getGeometry(int& x, int& y, int& width, int& height) const {
  QRect r = widget_ ? widget_->geometry() : QRect();
  x = r.x(), y = r.y(), width = r.width(), height = r.height();
}
void VWindow::setFrame(const VFrame& frame) {
  if (!widget_) return;
  QWidget* parent = widget_->parentWidget();
  // Without a parent the reference size is 0, so fractions collapse to 0 and only pixel values
  // count.
  int w = parent ? parent->width() : 0, h = parent ? parent->height() : 0;
  widget_->setGeometry(vDialogUnits(frame.x, w), vDialogUnits(frame.y, h), vDialogUnits(frame.width, w),
                       vDialogUnits(frame.height, h));
}

int VWindow::x() const { return widget_ ? widget_->x() : 0; }
int VWindow::y() const { return widget_ ? widget_->y() : 0; }
int VWindow::width() const { return widget_ ? widget_->width() : 0; }
int VWindow::height() const { return widget_ ? widget_->height() : 0; }
int VWindow::clientWidth() const { return width(); }
int VWindow::clientHeight() const { return height(); }
void VWindow::setTitle(const VString& text) {
  if (widget_) widget_->setWindowTitle(vQString(text));
}
VString VWindow::title() const { return widget_ ? VString(vUtf8(widget_->windowTitle())) : VString(); }
// The toolkit takes the focus from a window it disables and, enabled
// again, gives it to the first control it finds (in an MDI frame, one of
// the first child, which brings that child to the front). The window
// system keeps it where it was: a window disabled whole, which the user
// cannot move the focus in meanwhile, gets it back where it was.
void VWindow::enable(bool on) {
  if (!widget_) return;
  static const char* const kKept = "vFocusBeforeDisabled";
  // Only the change from enabled to disabled records the focus; a second disable would find it
  // already moved and overwrite the right control.
  if (!on && widget_->isWindow() && widget_->isEnabled()) {
    QWidget* focus = widget_->focusWidget();
    // The guarded pointer turns null if the control is destroyed while the window is disabled.
    if (focus && focus != widget_) widget_->setProperty(kKept, QVariant::fromValue(QPointer<QWidget>(focus)));
  }
  widget_->setEnabled(on);
  if (on && widget_->isWindow()) {
    QPointer<QWidget> kept = widget_->property(kKept).value<QPointer<QWidget>>();
    // Cleared after use, so enabling a window that is already enabled does not pull the focus back
    // to an old control.
    widget_->setProperty(kKept, QVariant());
    if (kept && kept->isEnabled() && kept->isVisible()) kept->setFocus();
  }
}
bool VWindow::isEnabled() const { return widget_ && widget_->isEnabled(); }
void VWindow::setFocusProxy(VWindow* proxy) {
  if (widget_) widget_->setFocusProxy(proxy ? proxy->widget() : nullptr);
}

void VWindow::setFocus() {
  if (widget_) widget_->setFocus();
}
VWindow* VWindow::parentWindow() const { return widget_ ? ownerOf(widget_->parentWidget()) : nullptr; }
// Qt counts an ancestor only inside the same top-level window, so a dialog owned by the other
// window is not within it.
bool VWindow::isWithin(const VWindow& other) const {
  return widget_ && other.widget_ && (widget_ == other.widget_ || other.widget_->isAncestorOf(widget_));
}
bool VWindow::isZoomed() const { return widget_ && widget_->isMaximized(); }
bool VWindow::isIconic() const { return widget_ && widget_->isMinimized(); }
void VWindow::update() {
  if (widget_) widget_->update();
}
void VWindow::repaint() {
  if (widget_) widget_->repaint();
}

bool vFocusIsLineEdit(bool* selectionEmpty) {
  auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  if (!edit) return false;
  // Written only when a line edit has the focus; otherwise the caller's value stays as it was.
  if (selectionEmpty) *selectionEmpty = !edit->hasSelectedText();
  return true;
}

// True means that a line edit holds the focus, even when the rules below refused the command.
bool vEditFocusLine(VEditCommand command) {
  auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  if (!edit) return false;
  // The rules of the classic edit control: a password edit gives nothing
  // to the clipboard and a read-only one takes no change.
  bool masked = edit->echoMode() != QLineEdit::Normal, fixed = edit->isReadOnly();
  switch (command) {
    case VEditCommand::cut:
      // Cutting both copies and changes, so either rule forbids it.
      if (!masked && !fixed) edit->cut();
      break;
    case VEditCommand::copy:
      if (!masked) edit->copy();
      break;
    case VEditCommand::paste:
      if (!fixed) edit->paste();
      break;
    case VEditCommand::selectAll:
      edit->selectAll();
      break;
  }
  return true;
}

VWindow* vFocusWindow() { return VWindow::ownerOf(QApplication::focusWidget()); }

VViewWidget::VViewWidget(VView* view, QWidget* parent) : QWidget(parent), view_(view) {
  // Qt then does not erase the background first, so paint must cover every pixel or old contents
  // remain.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void VViewWidget::paintEvent(QPaintEvent*) {
  // The view is null once forget has run.
  if (!view_) return;
  QPainter painter(this);
  VCanvas canvas(painter);
  view_->paint(canvas);
}

void VViewWidget::resizeEvent(QResizeEvent* event) {
  if (view_) view_->resized(event->size().width(), event->size().height());
}

VView::VView() = default;

VView::VView(VWindow* parent, int x, int y, int width, int height) { create(parent, x, y, width, height); }

VView::~VView() {
  // Must happen here: the base destructor deletes the widget when the view part, with its paint,
  // is already gone.
  if (auto* widget = dynamic_cast<VViewWidget*>(this->widget())) widget->forget();
}

void VView::create(VWindow* parent, int x, int y, int width, int height) {
  auto* widget = new VViewWidget(this, parent ? parent->childParent() : nullptr);
  // Attached before it is sized and shown, so a resize or paint that follows finds widget() set.
  // Called from the VView constructor, such an event does not yet reach a subclass's overrides.
  attach(widget);
  widget->setGeometry(x, y, width, height);
  // A view without a parent stays hidden until the caller shows it.
  if (parent) widget->show();
}

void VView::paint(VCanvas& canvas) { canvas.fill(0, 0, width(), height(), background_); }
