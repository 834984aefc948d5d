// Spin arrows over QScrollBar with the range 1 to 3 and the thumb kept in
// the middle, so that both arrows always work.
#include "platform/views/kernel/vspinbutton.h"

#include <QScrollBar>

#include "platform/views/kernel/vclassic_qt.h"

V_REGISTER(VSpinButton, "VSpinButton", vCreate<VSpinButton>, &VWindow::classRecord());

VSpinButton::VSpinButton() = default;

VSpinButton::VSpinButton(const VFrame& frame, VWindow* parent) {
  auto* bar = new QScrollBar(Qt::Vertical, parent ? parent->childParent() : nullptr);
  attach(bar);
  bar->setRange(1, 3);
  bar->setValue(2);
  bar->setPageStep(1);
  // A click on the arrows leaves the keyboard focus where it was.
  bar->setFocusPolicy(Qt::NoFocus);
  // Qt emits this after moving the slider position but before the value follows. The up arrow
  // moves 2 to 1, setting 2 again cancels that, and step(1) runs. Dragging the thumb leaves
  // direction 0 and only recentres it.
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

VSpinButton::~VSpinButton() = default;

// Passes on only the sign. Zero would count as down, so the caller filters it out.
void VSpinButton::step(int direction) {
  if (action_) action_(direction > 0 ? 1 : -1);
}
