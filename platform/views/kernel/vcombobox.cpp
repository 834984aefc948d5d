// Drop-down lists over a QComboBox that cannot be typed into.
#include "platform/views/kernel/vcombobox.h"

#include <QComboBox>

#include "platform/views/kernel/vclassic_qt.h"
#include "platform/views/kernel/vqstring.h"

V_REGISTER(VComboBox, "VComboBox", vCreate<VComboBox>, &VWindow::classRecord());

namespace {
QComboBox* boxOf(QWidget* widget) { return static_cast<QComboBox*>(widget); }
}  // namespace

VComboBox::VComboBox() = default;

VComboBox::VComboBox(const VFrame& frame, VWindow* parent) {
  auto* box = new QComboBox(parent ? parent->childParent() : nullptr);
  attach(box);
  box->setEditable(false);
  QObject::connect(box, &QComboBox::activated, [this](int) { action_(); });
  vClassicStyle(box);
  setFrame(frame);
  if (parent) box->show();
}

VComboBox::~VComboBox() = default;

int VComboBox::addString(const VString& text) {
  if (!widget()) return -1;
  boxOf(widget())->addItem(vQString(text));
  return boxOf(widget())->count() - 1;
}

void VComboBox::clear() {
  if (widget()) boxOf(widget())->clear();
}

int VComboBox::count() const { return widget() ? boxOf(widget())->count() : 0; }

VString VComboBox::text(int index) const {
  if (!widget() || index < 0 || index >= count()) return VString();
  return VString(vUtf8(boxOf(widget())->itemText(index)));
}

int VComboBox::curSel() const { return widget() ? boxOf(widget())->currentIndex() : -1; }

bool VComboBox::setCurSel(int index) {
  if (!widget() || index < -1 || index >= count()) return false;
  boxOf(widget())->setCurrentIndex(index);
  return true;
}
