// Radio buttons over QRadioButton.
#include "platform/views/kernel/vradiobutton.h"

#include <QRadioButton>

#include "platform/views/kernel/vclassic_qt.h"
#include "platform/views/kernel/vqstring.h"

V_REGISTER(VRadioButton, "VRadioButton", vCreate<VRadioButton>, &VWindow::classRecord());

VRadioButton::VRadioButton() = default;

VRadioButton::VRadioButton(const VFrame& frame, VWindow* parent, const VString& text, bool checked) {
  auto* button = new QRadioButton(vQString(text), parent ? parent->childParent() : nullptr);
  attach(button);
  button->setChecked(checked);
  QObject::connect(button, &QRadioButton::clicked, [this] { action_(); });
  vClassicStyle(button);
  setFrame(frame);
  if (parent) button->show();
}

VRadioButton::~VRadioButton() = default;

bool VRadioButton::isChecked() const { return widget() && static_cast<QRadioButton*>(widget())->isChecked(); }

void VRadioButton::setChecked(bool on) {
  if (widget()) static_cast<QRadioButton*>(widget())->setChecked(on);
}
