// One-line edits over QLineEdit. A password edit shows each character as
// the mask and offers no copy or drag of its text.
#include "platform/views/kernel/veditline.h"

#include <QLineEdit>

#include "platform/views/kernel/vclassic_qt.h"
#include "platform/views/kernel/vqstring.h"

V_REGISTER(VEditLine, "VEditLine", vCreate<VEditLine>, &VWindow::classRecord());

VEditLine::VEditLine() = default;

VEditLine::VEditLine(const VFrame& frame, VWindow* parent, unsigned style) { create(frame, parent, style); }

VEditLine::~VEditLine() = default;

void VEditLine::create(const VFrame& frame, VWindow* parent, unsigned style) {
  style_ = windowStyle(style);
  auto* edit = new QLineEdit(parent ? parent->childParent() : nullptr);
  attach(edit);
  // The border is the plain black line of the classic edit; dialogs draw
  // their 3-D edges round it themselves.
  edit->setFrame(false);
  if (style_ & kBorder) edit->setStyleSheet("QLineEdit { border: 1px solid black; padding: 0px 1px; }");
  if (style_ & kPassword) edit->setEchoMode(QLineEdit::Password);
  vClassicStyle(edit);
  setFrame(frame);
  if (parent) edit->show();
}

namespace {
QLineEdit* lineOf(QWidget* widget) { return static_cast<QLineEdit*>(widget); }
}  // namespace

VString VEditLine::text() const { return widget() ? VString(vUtf8(lineOf(widget())->text())) : VString(); }

void VEditLine::setText(const VString& text) {
  if (!widget()) return;
  lineOf(widget())->setText(vQString(text));
  lineOf(widget())->setModified(false);
}

void VEditLine::selectAll() {
  if (widget()) lineOf(widget())->selectAll();
}

bool VEditLine::isModified() const { return widget() && lineOf(widget())->isModified(); }
