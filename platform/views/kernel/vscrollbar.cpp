// Scroll bar controls over QScrollBar.
#include "platform/views/kernel/vscrollbar.h"

#include <QScrollBar>

#include "platform/views/kernel/vclassic_qt.h"

V_REGISTER(VScrollBar, "VScrollBar", vCreate<VScrollBar>, &VWindow::classRecord());

namespace {
// The cast is unchecked: it relies on the constructor having attached a QScrollBar, and callers
// test widget() for null first.
QScrollBar* barOf(QWidget* widget) { return static_cast<QScrollBar*>(widget); }
}  // namespace

VScrollBar::VScrollBar() = default;

VScrollBar::VScrollBar(const VFrame& frame, VWindow* parent, bool horizontal) {
  auto* bar = new QScrollBar(horizontal ? Qt::Horizontal : Qt::Vertical, parent ? parent->childParent() : nullptr);
  attach(bar);
  bar->setFocusPolicy(Qt::StrongFocus);
  // Qt emits valueChanged for changes made by the program too; setting_ is what keeps those from
  // the action.
  QObject::connect(bar, &QScrollBar::valueChanged, [this](int) {
    if (!setting_) action_();
  });
  vClassicStyle(bar);
  setFrame(frame);
  if (parent) bar->show();
}

VScrollBar::~VScrollBar() = default;

void VScrollBar::setRange(int minimum, int maximum) {
  if (!widget()) return;
  // A narrower range can move the thumb: at position 80, a range of 0 to 50 pulls it to 50, and
  // the flag keeps that silent.
  setting_ = true;
  barOf(widget())->setRange(minimum, maximum);
  setting_ = false;
}

int VScrollBar::minimum() const { return widget() ? barOf(widget())->minimum() : 0; }
int VScrollBar::maximum() const { return widget() ? barOf(widget())->maximum() : 0; }

// QScrollBar clamps the value to its range, so set the range before the position.
void VScrollBar::setPosition(int position) {
  if (!widget()) return;
  setting_ = true;
  barOf(widget())->setValue(position);
  setting_ = false;
}

int VScrollBar::position() const { return widget() ? barOf(widget())->value() : 0; }
