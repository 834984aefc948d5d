// Dialogs over QDialog.
#include "platform/views/kernel/vdialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/views/kernel/vqstring.h"

namespace {

VDialog* gRunning = nullptr;

}  // namespace

V_REGISTER(VDialog, "VDialog", nullptr, &VWindow::classRecord());

int vDialogUnits(int value, int reference) {
  if (value >= 0) return value;
  return static_cast<int>(static_cast<long long>(-value) * reference / 20000);
}

VDialog::VDialog(VWindow* owner, const VString& title, int x, int y, int width, int height) {
  QWidget* parent = owner ? owner->widget() : QApplication::activeWindow();
  dialog_ = new QDialog(parent);
  attach(dialog_);
  dialog_->setWindowTitle(vQString(title));
  dialog_->setAutoFillBackground(true);
  QPalette palette = dialog_->palette();
  palette.setColor(QPalette::Window, QColor(192, 192, 192));
  palette.setColor(QPalette::Light, QColor(255, 255, 255));
  palette.setColor(QPalette::Dark, QColor(110, 110, 110));
  palette.setColor(QPalette::Mid, QColor(110, 110, 110));
  dialog_->setPalette(palette);
  // Escape and the close box end the loop as Cancel.
  QObject::connect(dialog_, &QDialog::rejected, [this] { result_ = kCancel; });
  int refWidth = owner ? owner->clientWidth() : 640;
  int refHeight = owner ? owner->clientHeight() : 480;
  int w = vDialogUnits(width, refWidth), h = vDialogUnits(height, refHeight);
  QPoint origin = parent ? parent->mapToGlobal(QPoint(0, 0)) : QPoint(0, 0);
  dialog_->setGeometry(origin.x() + vDialogUnits(x, refWidth), origin.y() + vDialogUnits(y, refHeight), w, h);
}

VDialog::~VDialog() {
  if (running_) end(kCancel);
}

QWidget* VDialog::childParent() const { return dialog_; }

void VDialog::placed(QWidget* control, int x, int y, int width, int height) {
  int w = dialog_->width(), h = dialog_->height();
  control->setGeometry(vDialogUnits(x, w), vDialogUnits(y, h), vDialogUnits(width, w), vDialogUnits(height, h));
  if (lastLabel_ && control != lastLabel_) {
    static_cast<QLabel*>(lastLabel_)->setBuddy(control);
    lastLabel_ = nullptr;
  }
}

void VDialog::addLabel(const std::string& name, const VString& text, int x, int y, int width, int height) {
  auto* label = new QLabel(vQString(text), dialog_);
  label->setObjectName(vQString(name));
  placed(label, x, y, width, height);
  lastLabel_ = text.view().find('&') != std::string_view::npos ? label : nullptr;
}

void VDialog::addEdit(const std::string& name, const VString& text, int x, int y, int width, int height) {
  auto* edit = new QLineEdit(vQString(text), dialog_);
  edit->setObjectName(vQString(name));
  placed(edit, x, y, width, height);
}

void VDialog::addCheckBox(const std::string& name, const VString& text, bool checked, int x, int y, int width,
                          int height) {
  auto* box = new QCheckBox(vQString(text), dialog_);
  box->setObjectName(vQString(name));
  box->setChecked(checked);
  placed(box, x, y, width, height);
}

void VDialog::addButton(const std::string& name, const VString& text, int x, int y, int width, int height,
                        VCallback action, bool isDefault) {
  auto* button = new QPushButton(vQString(text), dialog_);
  button->setObjectName(vQString(name));
  button->setDefault(isDefault);
  button->setAutoDefault(false);
  QObject::connect(button, &QPushButton::clicked, [action] { action(); });
  placed(button, x, y, width, height);
}

void VDialog::addOkButton(const VString& text, int x, int y, int width, int height) {
  addButton("ok", text, x, y, width, height, VCallback(std::function<void()>([this] { end(kOk); })), true);
}

void VDialog::addCancelButton(const VString& text, int x, int y, int width, int height) {
  addButton("cancel", text, x, y, width, height, VCallback(std::function<void()>([this] { end(kCancel); })));
}

void VDialog::addFrame(int x, int y, int width, int height) {
  auto* frame = new QFrame(dialog_);
  frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  frame->setLineWidth(1);
  placed(frame, x, y, width, height);
  frame->lower();
}

QWidget* VDialog::find(const std::string& name) const {
  return dialog_->findChild<QWidget*>(vQString(name));
}

VString VDialog::text(const std::string& name) const {
  QWidget* control = find(name);
  if (auto* edit = qobject_cast<QLineEdit*>(control)) return VString(vUtf8(edit->text()));
  if (auto* label = qobject_cast<QLabel*>(control)) return VString(vUtf8(label->text()));
  if (auto* button = qobject_cast<QAbstractButton*>(control)) return VString(vUtf8(button->text()));
  return VString();
}

bool VDialog::setText(const std::string& name, const VString& text) {
  QWidget* control = find(name);
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    edit->setText(vQString(text));
    return true;
  }
  if (auto* label = qobject_cast<QLabel*>(control)) {
    label->setText(vQString(text));
    return true;
  }
  return false;
}

bool VDialog::isChecked(const std::string& name) const {
  auto* box = qobject_cast<QAbstractButton*>(find(name));
  return box && box->isChecked();
}

bool VDialog::setChecked(const std::string& name, bool on) {
  auto* box = qobject_cast<QCheckBox*>(find(name));
  if (!box) return false;
  box->setChecked(on);
  return true;
}

int VDialog::runModal() {
  outer_ = gRunning;
  gRunning = this;
  running_ = true;
  result_ = kCancel;
  dialog_->exec();
  running_ = false;
  gRunning = outer_;
  return result_;
}

void VDialog::end(int result) {
  result_ = result;
  if (running_) dialog_->done(result);
  result_ = result;
}

bool VDialog::press(const std::string& name) {
  auto* button = qobject_cast<QAbstractButton*>(find(name));
  if (!button || !button->isEnabled()) return false;
  button->click();
  return true;
}

VDialog* VDialog::running() { return gRunning; }
