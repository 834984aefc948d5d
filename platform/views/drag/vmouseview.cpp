// Mouse views over a widget that hands on its mouse, enter, leave and paint
// events; the scroll bar is a child placed along the right edge.
#include "platform/views/drag/vmouseview.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include "platform/views/pictures/vdisplay.h"
#include "platform/views/pictures/vport.h"
#include "platform/views/kernel/vwindow_qt.h"

// Turns the Qt events of an inner widget into calls on the view's virtual handlers, and the scroll
// bar's value changes into scrolled(). create() builds the widget, attaches it to the view and
// adds the bar when the style asks for it. Widget and view point at each other and either may go
// first: the view's destructor has the widget forget it, and bar() yields null once the widget is
// gone. The scroll methods therefore ask bar() and do nothing, or return 0 or false, without one.
class VMouseView::ScrollBar : public QScrollBar {
 public:
  ScrollBar(VMouseView* view, QWidget* parent) : QScrollBar(Qt::Vertical, parent) {
    QObject::connect(this, &QScrollBar::valueChanged, [view](int value) { view->scrolled(value); });
  }
};

class VMouseView::Widget : public VViewWidget {
 public:
  Widget(VMouseView* view, QWidget* parent) : VViewWidget(view, parent), view_(view) {}
  // Run by the view's destructor. With view_ null the event handlers return early or ignore the
  // event, so a widget that outlives its view never calls into it.
  void forget() {
    view_ = nullptr;
    VViewWidget::forget();
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    if (!view_) return;
    VPaintDisplay display(this);
    VPort port(&display);
    QRect r = event->rect();
    view_->paintArea(port, r.x(), r.y(), r.width(), r.height());
  }
  void resizeEvent(QResizeEvent* event) override {
    // Keeps the bar at the right edge after a size change, also while it is hidden, so that
    // showing it later needs no placing.
    if (view_ && view_->bar()) placeScrollBar();
    VViewWidget::resizeEvent(event);
  }
  void mousePressEvent(QMouseEvent* event) override { press(event); }
  // Qt sends the second press of a double click as this event in place of a press; without it the
  // view would get two mouseUp calls for one mouseDown.
  void mouseDoubleClickEvent(QMouseEvent* event) override { press(event); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // An ignored event goes on to the parent widget, so other buttons can still be handled further
    // out.
    if (!view_ || event->button() != Qt::LeftButton) return event->ignore();
    QPoint p = event->position().toPoint();
    view_->mouseUp(p.x(), p.y());
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    // Moves while only another button is held are no drag of the view's:
    // it never sees that button go down or up, so such a drag would leave a
    // dragged picture and its cursor behind.
    Qt::MouseButtons held = event->buttons();
    // The right button alone is turned away; left and right together pass, and so does no button
    // at all, which arrives only with tracking on.
    if (!view_ || (held != Qt::NoButton && !(held & Qt::LeftButton))) return event->ignore();
    QPoint p = event->position().toPoint();
    view_->mouseMove(p.x(), p.y());
  }
  void enterEvent(QEnterEvent*) override {
    if (view_) view_->mouseEnter(QGuiApplication::mouseButtons() & Qt::LeftButton);
  }
  void leaveEvent(QEvent*) override {
    if (view_) view_->mouseExit();
  }
  void focusInEvent(QFocusEvent*) override {
    if (view_) view_->focusGained();
  }

 public:
  void placeScrollBar() {
    // Needs a view with a bar; both callers check that first. In a widget 200 wide with a bar 16
    // wide, the bar starts at x = 184 and takes the full height.
    QScrollBar* bar = view_->bar();
    int w = bar->sizeHint().width();
    bar->setGeometry(width() - w, 0, w, height());
  }

 private:
  void press(QMouseEvent* event) {
    if (!view_ || event->button() != Qt::LeftButton) return event->ignore();
    QPoint p = event->position().toPoint();
    view_->mouseDown(p.x(), p.y());
  }
  VMouseView* view_;
};

V_REGISTER(VMouseView, "VMouseView", vCreate<VMouseView>, &VView::classRecord());

VMouseView::VMouseView() = default;

VMouseView::VMouseView(VWindow* parent, int x, int y, int width, int height, unsigned style) {
  create(parent, x, y, width, height, style);
}

VMouseView::~VMouseView() {
  // The cast gives null when there is no widget left, so nothing is done then.
  if (auto* w = dynamic_cast<Widget*>(widget())) w->forget();
}

// The scroll bar goes with the widget, which Qt may delete with its parent.
QScrollBar* VMouseView::bar() const { return widget() ? scrollBar_ : nullptr; }

void VMouseView::create(VWindow* parent, int x, int y, int width, int height, unsigned style) {
  auto* widget = new Widget(this, parent ? parent->childParent() : nullptr);
  attach(widget);
  if (style & kVerticalScrollBar) {
    // The bar is the widget's child and is deleted with it, which leaves scrollBar_ dangling; read
    // it through bar() once the view is made.
    scrollBar_ = new ScrollBar(this, widget);
    // An explicitly hidden child stays hidden when its parent is shown, so the bar waits for
    // showScrollBar(true).
    scrollBar_->hide();
  }
  widget->setGeometry(x, y, width, height);
  // Qt may hold back the resize event of a widget not yet shown, so the bar is placed here at
  // once.
  if (scrollBar_) widget->placeScrollBar();
  if (parent) widget->show();
}

// The default uses neither the port nor the area: it opens a painter on the widget and has paint()
// draw the whole view. The canvas only refers to the painter, so the painter must be declared
// first.
void VMouseView::paintArea(VPort&, int, int, int, int) {
  if (!widget()) return;
  QPainter painter(widget());
  VCanvas canvas(painter);
  paint(canvas);
}

void VMouseView::trackMouse(bool on) {
  if (widget()) widget()->setMouseTracking(on);
}
bool VMouseView::tracksMouse() const { return widget() && widget()->hasMouseTracking(); }

void VMouseView::setScrollRange(int minimum, int maximum) {
  // Qt moves a value outside the new range to the nearest end, and that change reaches scrolled()
  // too.
  if (QScrollBar* b = bar()) b->setRange(minimum, maximum);
}
void VMouseView::setScrollSteps(int line, int page) {
  if (QScrollBar* b = bar()) {
    b->setSingleStep(line);
    b->setPageStep(page);
  }
}
void VMouseView::showScrollBar(bool on) {
  if (QScrollBar* b = bar()) b->setVisible(on);
}
// isHidden() is the bar's own state. isVisible() would also be false while a parent is not shown,
// and clientWidth() would then be too wide.
bool VMouseView::isScrollBarShown() const { return bar() && !bar()->isHidden(); }
int VMouseView::scrollPosition() const { return bar() ? bar()->value() : 0; }
void VMouseView::setScrollPosition(int position) {
  // Qt clamps the value to the range, so set the range first. A changed value calls scrolled(),
  // just as a move by the user does; an override that sets the position again must settle.
  if (QScrollBar* b = bar()) b->setValue(position);
}
int VMouseView::scrollMaximum() const { return bar() ? bar()->maximum() : 0; }

int VMouseView::clientWidth() const {
  // A width of 100 with a bar of 16 showing gives 84; a view narrower than its bar gives 0 rather
  // than a negative width.
  int w = width();
  if (isScrollBarShown()) w -= bar()->width();
  return w > 0 ? w : 0;
}

void VMouseView::reparent(VWindow* parent) {
  QWidget* into = parent ? parent->childParent() : nullptr;
  if (!widget() || !into || widget()->parentWidget() == into) return;
  // Qt hides a widget when its parent changes, hence the show() after it. The scroll bar moves
  // along as the widget's child.
  widget()->setParent(into);
  widget()->show();
}

void VMouseView::activateTopLevel() {
  if (widget()) widget()->window()->activateWindow();
}

VWindow* vWindowAt(int screenX, int screenY) {
  return VWindow::ownerOf(QApplication::widgetAt(QPoint(screenX, screenY)));
}

void vClientToScreen(const VWindow* window, int& x, int& y) {
  // Without a window or widget, x and y keep their values, so the caller can't tell that nothing
  // was converted.
  if (!window || !window->widget()) return;
  QPoint p = window->widget()->mapToGlobal(QPoint(x, y));
  x = p.x();
  y = p.y();
}

void vScreenToClient(const VWindow* window, int& x, int& y) {
  if (!window || !window->widget()) return;
  QPoint p = window->widget()->mapFromGlobal(QPoint(x, y));
  x = p.x();
  y = p.y();
}
