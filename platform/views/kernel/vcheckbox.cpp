// Check boxes over QCheckBox.
#include "platform/views/kernel/vcheckbox.h"

#include <QCheckBox>

#include "platform/views/kernel/vclassic_qt.h"
#include "platform/views/kernel/vqstring.h"

// Wraps a QCheckBox and passes the user's clicks to the stored action; the state lives in the Qt
// widget, so without one the box reads as unchecked.
V_REGISTER(VCheckBox, "VCheckBox", vCreate<VCheckBox>, &VWindow::classRecord());

VCheckBox::VCheckBox() = default;

VCheckBox::VCheckBox(const VFrame& frame, VWindow* parent, const VString& text, bool checked) {
  auto* box = new QCheckBox(vQString(text), parent ? parent->childParent() : nullptr);
  attach(box);
  box->setChecked(checked);
  // clicked comes from the user, not from setChecked(), so setting the state in code runs no
  // action. action_ is read at each click, so setAction() may come later.
  QObject::connect(box, &QCheckBox::clicked, [this] { action_(); });
  vClassicStyle(box);
  setFrame(frame);
  if (parent) box->show();
}

VCheckBox::~VCheckBox() = default;

bool VCheckBox::isChecked() const { return widget() && static_cast<QCheckBox*>(widget())->isChecked(); }

void VCheckBox::setChecked(bool on) {
  if (widget()) static_cast<QCheckBox*>(widget())->setChecked(on);
}
