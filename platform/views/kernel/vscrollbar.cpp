// Scroll bars over QScrollBar with the range 1 to 3 and the thumb kept in
// the middle, so that both arrows always work.
#include "platform/views/kernel/vscrollbar.h"

#include <QScrollBar>

#include "platform/views/kernel/vclassic_qt.h"

V_REGISTER(VScrollBar, "VScrollBar", vCreate<VScrollBar>, &VWindow::classRecord());

VScrollBar::VScrollBar() = default;

VScrollBar::VScrollBar(const VFrame& frame, VWindow* parent) {
  auto* bar = new QScrollBar(Qt::Vertical, parent ? parent->childParent() : nullptr);
  attach(bar);
  bar->setRange(1, 3);
  bar->setValue(2);
  bar->setPageStep(1);
  bar->setFocusPolicy(Qt::NoFocus);
  QObject::connect(bar, &QScrollBar::actionTriggered, [this, bar](int action) {
    int direction = 0;
    if (action == QAbstractSlider::SliderSingleStepSub || action == QAbstractSlider::SliderPageStepSub) direction = 1;
    if (action == QAbstractSlider::SliderSingleStepAdd || action == QAbstractSlider::SliderPageStepAdd) direction = -1;
    bar->setSliderPosition(2);
    if (direction != 0) step(direction);
  });
  vClassicStyle(bar);
  setFrame(frame);
  if (parent) bar->show();
}

VScrollBar::~VScrollBar() = default;

void VScrollBar::step(int direction) {
  if (action_) action_(direction > 0 ? 1 : -1);
}
