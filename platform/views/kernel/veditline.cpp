// One-line edits over QLineEdit. A password edit shows each character as
// the mask and offers no copy or drag of its text.
#include "platform/views/kernel/veditline.h"

#include <QEvent>
#include <QLineEdit>

#include "platform/views/kernel/vclassic_qt.h"
#include "platform/views/kernel/vqstring.h"

namespace {

// Tells the control's owner of each focus it gets.
class FocusWatch : public QObject {
 public:
  FocusWatch(QObject* parent, std::function<void()> told) : QObject(parent), told_(std::move(told)) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::FocusIn) told_();
    return false;
  }

 private:
  std::function<void()> told_;
};

}  // namespace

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
  QObject::connect(edit, &QLineEdit::textEdited, [this](const QString&) { changed_(); });
  edit->installEventFilter(new FocusWatch(edit, [this] { focused_(); }));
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

void VEditLine::setSelection(std::size_t start, std::size_t length) {
  if (widget()) lineOf(widget())->setSelection(static_cast<int>(start), static_cast<int>(length));
}
