// Radio buttons over QRadioButton, exclusive per group through one
// QButtonGroup of that number kept by the parent widget.
#include "platform/views/kernel/vradiobutton.h"

#include <QButtonGroup>
#include <QRadioButton>

#include "platform/views/kernel/vclassic_qt.h"
#include "platform/views/kernel/vqstring.h"

namespace {

// Looks only among the parent's direct children, so an equal number inside a nested widget names a
// separate group. The first button of a number makes the group, which the parent then owns.
QButtonGroup* groupOf(QWidget* parent, int group) {
  QString name = QStringLiteral("radio group %1").arg(group);
  for (QButtonGroup* g : parent->findChildren<QButtonGroup*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (g->objectName() == name) return g;
  }
  auto* made = new QButtonGroup(parent);
  made->setObjectName(name);
  return made;
}

}  // namespace

V_REGISTER(VRadioButton, "VRadioButton", vCreate<VRadioButton>, &VWindow::classRecord());

VRadioButton::VRadioButton() = default;

VRadioButton::VRadioButton(const VFrame& frame, VWindow* parent, const VString& text, int group, bool checked)
    : group_(group) {
  QWidget* owner = parent ? parent->childParent() : nullptr;
  auto* button = new QRadioButton(vQString(text), owner);
  attach(button);
  if (owner) groupOf(owner, group)->addButton(button);
  button->setChecked(checked);
  // clicked comes from the user's click and not from setChecked, so neither the initial state nor
  // a later setChecked runs the action.
  QObject::connect(button, &QRadioButton::clicked, [this] { action_(); });
  vClassicStyle(button);
  setFrame(frame);
  if (parent) button->show();
}

VRadioButton::~VRadioButton() = default;

bool VRadioButton::isChecked() const { return widget() && static_cast<QRadioButton*>(widget())->isChecked(); }

void VRadioButton::setChecked(bool on) {
  auto* button = static_cast<QRadioButton*>(widget());
  if (!button) return;
  // An exclusive group never lets its checked button go by itself.
  QButtonGroup* group = button->group();
  // For a button without a group, made without a parent window, there is nothing to suspend.
  if (!on && group) group->setExclusive(false);
  button->setChecked(on);
  // Exclusivity comes back at once, but the group may now have no button chosen until the next
  // click or setChecked(true).
  if (!on && group) group->setExclusive(true);
}
