// The text editor over QPlainTextEdit.
#include "platform/views/kernel/vtexteditor.h"

#include <QLayout>
#include <QPalette>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "platform/views/kernel/vqstring.h"

namespace {

// The edit control, handing its focus and its changes to the window
// object.
class Edit : public QPlainTextEdit {
 public:
  // Changes made by code raise textChanged too, so setText and replaceSelection also reach the
  // owner as EN_UPDATE.
  Edit(VTextEditor* owner, QWidget* parent) : QPlainTextEdit(parent), owner_(owner) {
    QObject::connect(this, &QPlainTextEdit::textChanged, this, [this] {
      if (owner_) owner_->editNotify(EN_UPDATE);
    });
  }
  // Called from the owner's destructor. The widget is deleted later, in the base destructor, and a
  // focus event on the way would otherwise call into an object already half gone.
  void forget() { owner_ = nullptr; }

 protected:
  void focusInEvent(QFocusEvent* event) override {
    // The base class goes first, so the owner is told when the editor has already taken the focus.
    QPlainTextEdit::focusInEvent(event);
    if (owner_) owner_->editNotify(EN_SETFOCUS);
  }
  void focusOutEvent(QFocusEvent* event) override {
    QPlainTextEdit::focusOutEvent(event);
    if (owner_) owner_->editNotify(EN_KILLFOCUS);
  }

 private:
  VTextEditor* owner_;
};

// The cast is unchecked: it relies on create having attached an Edit, and callers test widget()
// for null first.
QPlainTextEdit* editorOf(const VWindow* window) { return static_cast<QPlainTextEdit*>(window->widget()); }

}  // namespace

V_REGISTER(VTextEditor, "VTextEditor", vCreate<VTextEditor>, &VWindow::classRecord());

VTextEditor::VTextEditor() = default;

VTextEditor::VTextEditor(VWindow* parent) { create(parent); }

VTextEditor::VTextEditor(VWindow* parent, int x, int y, int width, int height, unsigned style) {
  create(parent, x, y, width, height, style);
}

VTextEditor::~VTextEditor() {
  // The widget is null here when create never ran or Qt has already destroyed it with its parent;
  // the cast then gives null too.
  if (auto* edit = dynamic_cast<Edit*>(widget())) edit->forget();
}

// Unlike the filling form, this one keeps Qt's default line wrap and scroll bar policies.
void VTextEditor::create(VWindow* parent, int x, int y, int width, int height, unsigned style) {
  QWidget* host = parent ? parent->childParent() : nullptr;
  auto* edit = new Edit(this, host);
  if (!(style & kBorder)) edit->setFrameShape(QFrame::NoFrame);
  attach(edit);
  edit->setGeometry(x, y, width, height);
  // A child added to a parent already on screen stays hidden until it is shown; without a parent,
  // showing is left to the caller.
  if (host) edit->show();
}

void VTextEditor::create(VWindow* parent) {
  QWidget* host = parent ? parent->childParent() : nullptr;
  auto* edit = new Edit(this, host);
  edit->setLineWrapMode(QPlainTextEdit::NoWrap);
  edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  attach(edit);
  if (!host) return;
  // Filling the parent: a layout keeps the editor its size when it changes.
  QLayout* layout = host->layout();
  // A layout the parent already has is reused with its margins, since a widget can hold only one.
  if (!layout) {
    layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
  }
  layout->addWidget(edit);
  edit->show();
}

VString VTextEditor::text() const {
  if (!widget()) return {};
  // Qt separates lines by a single LF, so "a", LF, "b" comes back as four characters, not three.
  return VString(vUtf8(editorOf(this)->toPlainText().replace('\n', QStringLiteral("\r\n"))));
}

void VTextEditor::selectEnd() {
  if (widget()) editorOf(this)->moveCursor(QTextCursor::End);
}

void VTextEditor::replaceSelection(const VString& text) {
  if (!widget()) return;
  QString lines = vQString(text);
  // A CR LF pair is one line end, not two.
  lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace('\r', '\n');
  QPlainTextEdit* edit = editorOf(this);
  QTextCursor cursor = edit->textCursor();
  // The insertion replaces the selection, if any. The cursor is a copy, so it must be set back for
  // the editor to move to the end of the new text.
  cursor.insertText(lines);
  edit->setTextCursor(cursor);
  edit->ensureCursorVisible();
}

void VTextEditor::setMaximumLines(int lines) {
  // Setting a limit trims the text at once and makes Qt switch off the undo history.
  if (widget()) editorOf(this)->setMaximumBlockCount(lines > 0 ? lines : 0);
}

bool VTextEditor::isModified() const { return widget() && editorOf(this)->document()->isModified(); }

void VTextEditor::clearModified() {
  if (widget()) editorOf(this)->document()->setModified(false);
}

bool VTextEditor::canUndo() const { return widget() && editorOf(this)->document()->isUndoAvailable(); }

bool VTextEditor::undo() {
  if (!canUndo()) return false;
  editorOf(this)->undo();
  return true;
}

void VTextEditor::emptyUndoBuffer() {
  if (widget()) editorOf(this)->document()->clearUndoRedoStacks();
}

void VTextEditor::setBackground(VColorRef colour) {
  if (!widget()) return;
  QPlainTextEdit* edit = editorOf(this);
  QPalette palette = edit->palette();
  palette.setColor(QPalette::Base, QColor(vRed(colour), vGreen(colour), vBlue(colour)));
  edit->setPalette(palette);
}

void VTextEditor::setText(const VString& text) {
  if (!widget()) return;
  QString lines = vQString(text);
  lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace('\r', '\n');
  // This also resets the undo history, so undo cannot bring back the text from before.
  editorOf(this)->setPlainText(lines);
}
