// The text editor over QPlainTextEdit.
#include "platform/views/kernel/vtexteditor.h"

#include <QLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "platform/views/kernel/vqstring.h"

namespace {

QPlainTextEdit* editorOf(const VWindow* window) { return static_cast<QPlainTextEdit*>(window->widget()); }

}  // namespace

V_REGISTER(VTextEditor, "VTextEditor", vCreate<VTextEditor>, &VWindow::classRecord());

VTextEditor::VTextEditor() = default;

VTextEditor::VTextEditor(VWindow* parent) { create(parent); }

VTextEditor::~VTextEditor() = default;

void VTextEditor::create(VWindow* parent) {
  QWidget* host = parent ? parent->childParent() : nullptr;
  auto* edit = new QPlainTextEdit(host);
  edit->setLineWrapMode(QPlainTextEdit::NoWrap);
  edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  attach(edit);
  if (!host) return;
  // Filling the parent: a layout keeps the editor its size when it changes.
  QLayout* layout = host->layout();
  if (!layout) {
    layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
  }
  layout->addWidget(edit);
  edit->show();
}

VString VTextEditor::text() const {
  if (!widget()) return {};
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
  cursor.insertText(lines);
  edit->setTextCursor(cursor);
  edit->ensureCursorVisible();
}

void VTextEditor::setMaximumLines(int lines) {
  if (widget()) editorOf(this)->setMaximumBlockCount(lines > 0 ? lines : 0);
}
