// Combo boxes over a QComboBox that never adds what is typed to its own
// list (the owner fills the list), editable or a drop-down list.
#include "platform/views/kernel/vcombobox.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <QValidator>

#include "platform/views/kernel/vclassic_qt.h"
#include "platform/views/kernel/vqstring.h"

namespace {

QComboBox* comboOf(QWidget* widget) { return static_cast<QComboBox*>(widget); }

// Byte offset to character offset in the edit's text.
int charsOf(const QString& text, std::size_t bytes) {
  std::size_t seen = 0;
  int i = 0;
  while (i < text.size() && seen < bytes) {
    int step = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    seen += vUtf8(text.mid(i, step)).size();
    i += step;
  }
  return i;
}

}  // namespace

// Takes no text longer than the limit; a longer one of more than one new
// character (a paste) is reported once the edit is back to its old text.
class VComboBox::Limit : public QValidator {
 public:
  Limit(QLineEdit* edit, std::size_t bytes, std::function<void()> refused)
      : QValidator(edit), bytes_(bytes), refused_(std::move(refused)), before_(edit->text().size()) {
    // The edit shows the new text while it asks; what it held before is
    // kept here, whoever set it.
    QObject::connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { before_ = text.size(); });
  }
  State validate(QString& input, int&) const override {
    std::size_t length = vUtf8(input).size();
    if (length <= bytes_) return Acceptable;
    if (input.size() > before_ + 1 && refused_) {
      std::function<void()> refused = refused_;
      QTimer::singleShot(0, parent(), [refused] { refused(); });
    }
    return Invalid;
  }

 private:
  std::size_t bytes_;
  std::function<void()> refused_;
  qsizetype before_;
};

V_REGISTER(VComboBox, "VComboBox", vCreate<VComboBox>, &VWindow::classRecord());

VComboBox::VComboBox() = default;

VComboBox::VComboBox(const VFrame& frame, VWindow* parent, bool editable) {
  auto* combo = new QComboBox(parent ? parent->childParent() : nullptr);
  attach(combo);
  combo->setEditable(editable);
  combo->setInsertPolicy(QComboBox::NoInsert);
  combo->setDuplicatesEnabled(true);
  QObject::connect(combo, qOverload<int>(&QComboBox::activated), [this](int index) {
    selected_ = index;
    picked_();
  });
  if (editable) {
    combo->setCompleter(nullptr);
    QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, [this](const QString&) {
      selected_ = -1;
      changed_();
    });
  }
  vClassicStyle(combo);
  setFrame(frame);
  // The frame's height is the drop-down list's too; the closed box is one
  // line high.
  combo->resize(combo->width(), combo->sizeHint().height());
  if (parent) combo->show();
}

VComboBox::~VComboBox() = default;

void VComboBox::fitHeight() {
  if (QComboBox* combo = comboOf(widget())) combo->resize(combo->width(), combo->sizeHint().height());
}

int VComboBox::insertString(const VString& text, int index) {
  QComboBox* combo = comboOf(widget());
  if (!combo) return -1;
  QLineEdit* edit = combo->lineEdit();
  QString kept = edit ? edit->text() : QString();
  int at = index < 0 || index > combo->count() ? combo->count() : index;
  combo->insertItem(at, vQString(text));
  // Inserting must not change what the user sees in the edit; a list
  // shows its first line from the start.
  if (edit) edit->setText(kept);
  if (selected_ >= at) ++selected_;
  return at;
}

int VComboBox::count() const { return widget() ? comboOf(widget())->count() : 0; }

VString VComboBox::text(int index) const {
  QComboBox* combo = comboOf(widget());
  if (!combo || index < 0 || index >= combo->count()) return VString();
  return VString(vUtf8(combo->itemText(index)));
}

void VComboBox::clear() {
  if (!widget()) return;
  QLineEdit* edit = comboOf(widget())->lineEdit();
  QString kept = edit ? edit->text() : QString();
  comboOf(widget())->clear();
  if (edit) edit->setText(kept);
  selected_ = -1;
}

int VComboBox::selectedIndex() const {
  // A list always shows one of its lines: that is the choice.
  if (widget() && !comboOf(widget())->lineEdit()) return comboOf(widget())->currentIndex();
  return selected_;
}

void VComboBox::select(int index) {
  QComboBox* combo = comboOf(widget());
  if (!combo || index < 0 || index >= combo->count()) return;
  combo->setCurrentIndex(index);
  if (QLineEdit* edit = combo->lineEdit()) edit->setText(combo->itemText(index));
  selected_ = index;
}

VString VComboBox::editText() const {
  QLineEdit* edit = widget() ? comboOf(widget())->lineEdit() : nullptr;
  return edit ? VString(vUtf8(edit->text())) : VString();
}

void VComboBox::setEditText(const VString& text) {
  if (QLineEdit* edit = widget() ? comboOf(widget())->lineEdit() : nullptr) edit->setText(vQString(text));
}

void VComboBox::setEditSelection(std::size_t start, std::size_t length) {
  QLineEdit* edit = widget() ? comboOf(widget())->lineEdit() : nullptr;
  if (!edit) return;
  int from = charsOf(edit->text(), start);
  int to = charsOf(edit->text(), start + length);
  edit->setSelection(from, to - from);
}

void VComboBox::setTextLimit(std::size_t bytes, std::function<void()> refused) {
  QLineEdit* edit = widget() ? comboOf(widget())->lineEdit() : nullptr;
  if (!edit) return;
  limit_ = bytes;
  delete edit->validator();
  edit->setValidator(bytes ? new Limit(edit, bytes, std::move(refused)) : nullptr);
}
