// Dialogs over QDialog, in the classic look whatever the desktop's theme.
#include "platform/views/kernel/vdialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>

#include "platform/views/kernel/vclassic_qt.h"
#include "platform/views/kernel/vkeys.h"
#include "platform/views/kernel/vwindow_qt.h"
#include "platform/views/pictures/vdrawtools.h"
#include "platform/views/pictures/vport.h"

#include "platform/views/kernel/vqstring.h"

namespace {

// Head of the chain of modal loops: runModal keeps the former value in outer_, puts itself here
// and restores it afterwards. If A opens B, this is B with B.outer_ = A, and A again once B's loop
// returns.
VDialog* gRunning = nullptr;

// The frame every dialog is taken to have: a four-pixel border and an
// 18-pixel caption.
constexpr int kBorderPixels = 4;
constexpr int kCaptionPixels = 18;

// Null when there is no screen; screenWidth and screenHeight then fall back to 640 by 480.
QScreen* screen() { return QGuiApplication::primaryScreen(); }

// The controls of a group stand beside its box, not inside it, so the
// box's own mnemonic would find nothing to focus: it focuses the control
// it names instead.
class GroupMnemonic : public QObject {
 public:
  // The box is the Qt parent of the filter and deletes it. The target may go earlier, so it is
  // held by a QPointer that turns null.
  GroupMnemonic(QGroupBox* box, QWidget* target) : QObject(box), target_(target) { box->installEventFilter(this); }

 protected:
  // The shortcut is consumed even when the target is gone, disabled or hidden, so the box does not
  // handle it itself; other events pass through.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::Shortcut) return false;
    if (target_ && target_->isEnabled() && target_->isVisible()) target_->setFocus(Qt::ShortcutFocusReason);
    return true;
  }

 private:
  QPointer<QWidget> target_;
};

// A group's mnemonic names its first control that takes the focus; its
// push buttons answer their own mnemonics.
bool namedByGroup(QWidget* control) {
  return (control->focusPolicy() & Qt::TabFocus) && !qobject_cast<QPushButton*>(control) &&
         !qobject_cast<QGroupBox*>(control);
}

}  // namespace

// Carries Qt's events to the owner's virtuals. Either side may die first: this destructor clears
// the owner's dialog_, and the owner's destructor calls forget, so neither keeps a dangling
// pointer to the other.
class VDialog::Widget : public QDialog {
 public:
  Widget(VDialog* owner, QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags), owner_(owner) {}
  // The owner's window may take the dialog's widget with it first.
  ~Widget() override {
    if (owner_) owner_->dialog_ = nullptr;
  }
  void forget() { owner_ = nullptr; }
  // QDialog calls this on Escape. The base version is not called, so the dialog stays up unless
  // the owner's cancel ends it, and a derived class can refuse.
  void reject() override {
    if (owner_) owner_->cancel();
  }

 protected:
  // The base class paints the face first; the owner then draws over it through a port that lives
  // for this one event.
  void paintEvent(QPaintEvent* event) override {
    QDialog::paintEvent(event);
    if (!owner_) return;
    VPaintDisplay display(this);
    VPort port(&display);
    owner_->paint(port);
  }
  // Ignoring the event keeps Qt from hiding the window by itself; whether it goes is decided by
  // the owner's close, which by default leads through cancel to end.
  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    if (owner_) owner_->close();
  }
  void moveEvent(QMoveEvent* event) override {
    QDialog::moveEvent(event);
    // Passes the corner of the whole window, frame included, in the same coordinates that
    // setWindowRect takes.
    if (owner_) owner_->moved(owner_->windowX(), owner_->windowY());
  }
  void resizeEvent(QResizeEvent* event) override {
    QDialog::resizeEvent(event);
    if (owner_) owner_->resized(width(), height());
  }
  void changeEvent(QEvent* event) override {
    QDialog::changeEvent(event);
    // ActivationChange comes on gaining and on losing activation; isActiveWindow lets just the
    // gain through.
    if (owner_ && event->type() == QEvent::ActivationChange && isActiveWindow()) owner_->activated();
  }

 private:
  VDialog* owner_;
};

// No creation function is given, unlike for VEditLine: a VDialog has no constructor without
// arguments.
V_REGISTER(VDialog, "VDialog", nullptr, &VWindow::classRecord());

// Either border style gives the same four pixels. kStandard has kDialogFrame, so it yields 4 here
// and 18 for its caption; kPopup yields 0 for both.
int VDialog::borderWidth(unsigned style) { return style & (kDialogFrame | kSizingBorder) ? kBorderPixels : 0; }
int VDialog::captionHeight(unsigned style) { return style & kCaption ? kCaptionPixels : 0; }

VDialog::VDialog(VWindow* owner, const VString& title, int x, int y, int width, int height, unsigned style)
    : style_(style) {
  build(owner, title, x, y, width, height);
}

// Turns a whole window in dialog units into a client area in pixels. With kStandard, a place of
// 10, 10, 100, 80 becomes x 20 + 4 = 24, y 20 + 4 + 18 = 42, width 200 - 8 = 192 and height 160 -
// 8 - 18 = 134.
VDialog::VDialog(VWindow* owner, const VString& title, Units place, unsigned style) : style_(style) {
  int b = borderWidth(style), c = captionHeight(style);
  build(owner, title, units(place.x) + b, units(place.y) + b + c, units(place.width) - 2 * b,
        units(place.height) - 2 * b - c);
}

// Needs style_ set beforehand, which both constructors do in their initialiser lists, since the
// window flags and the fixed size depend on it.
void VDialog::build(VWindow* owner, const VString& title, int x, int y, int width, int height) {
  QWidget* parent = owner ? owner->widget() : QApplication::activeWindow();
  Qt::WindowFlags flags = Qt::Dialog;
  // CustomizeWindowHint turns off Qt's default title bar parts, so the system menu and close box
  // appear just when kSystemMenu asks for them.
  if (style_ & kCaption) flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (style_ & kSystemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (!(style_ & (kCaption | kDialogFrame | kSizingBorder))) flags |= Qt::FramelessWindowHint;
  // The parent widget deletes its children, so this one may go before the VDialog does; that is
  // why many methods test dialog_ for null.
  dialog_ = new Widget(this, parent, flags);
  attach(dialog_);
  dialog_->setWindowTitle(vQString(title));
  vClassicDialog(dialog_);
  // Fractions need a reference size. Without an owner it is 640 by 480, even when the active
  // window serves as parent and gives the origin.
  int refWidth = owner ? owner->clientWidth() : 640;
  int refHeight = owner ? owner->clientHeight() : 480;
  int w = vDialogUnits(width, refWidth), h = vDialogUnits(height, refHeight);
  QPoint origin = parent ? parent->mapToGlobal(QPoint(0, 0)) : QPoint(0, 0);
  dialog_->setGeometry(origin.x() + vDialogUnits(x, refWidth), origin.y() + vDialogUnits(y, refHeight), w, h);
  // Comes after setGeometry because it also locks the size of a dialog that has no sizing border.
  setClientSize(w, h);
}

// A loop still running is ended as cancelled and the mouse let go while the widget can still be
// searched. After forget, events that reach the widget no longer call into this object.
VDialog::~VDialog() {
  if (running_) end(kCancel);
  releaseMouse();
  if (dialog_) dialog_->forget();
}

// Controls made with this dialog as parent, such as VEditLine in its create, become children of
// the Qt dialog through this.
QWidget* VDialog::childParent() const { return dialog_; }

// Qt's geometry leaves the frame out, so the nominal frame is taken off: a client area at 24, 42
// in a standard dialog means a window at 20, 20.
int VDialog::windowX() const { return dialog_ ? dialog_->geometry().x() - borderWidth(style_) : 0; }
int VDialog::windowY() const {
  return dialog_ ? dialog_->geometry().y() - borderWidth(style_) - captionHeight(style_) : 0;
}
int VDialog::windowWidth() const { return clientWidth() + 2 * borderWidth(style_); }
int VDialog::windowHeight() const { return clientHeight() + 2 * borderWidth(style_) + captionHeight(style_); }

// The inverse of the window getters: 200 by 160 with a standard frame leaves a client area of 192
// by 134, and a size below the frame's gives 0. Without kSizingBorder the size fixed by
// setClientSize still holds in Qt, so such a dialog just moves.
void VDialog::setWindowRect(int x, int y, int width, int height) {
  int b = borderWidth(style_), c = captionHeight(style_);
  if (!dialog_) return;
  dialog_->setGeometry(x + b, y + b + c, std::max(0, width - 2 * b), std::max(0, height - 2 * b - c));
}

void VDialog::setClientSize(int width, int height) {
  if (!dialog_) return;
  // setFixedSize sets both minimum and maximum, so the user cannot drag the edges; a sizing dialog
  // stays free.
  if (style_ & kSizingBorder) dialog_->resize(width, height);
  else dialog_->setFixedSize(width, height);
}

void VDialog::setMinimumWindowSize(int width, int height) {
  int b = borderWidth(style_), c = captionHeight(style_);
  if (dialog_) dialog_->setMinimumSize(std::max(0, width - 2 * b), std::max(0, height - 2 * b - c));
}

int VDialog::screenWidth() { return screen() ? screen()->geometry().width() : 640; }
int VDialog::screenHeight() { return screen() ? screen()->geometry().height() : 480; }

// Uses the nominal frame, so a 200-pixel window on a 640-pixel screen starts at 320 - 100 = 220.
void VDialog::centre() {
  int x = screenWidth() / 2 - windowWidth() / 2, y = screenHeight() / 2 - windowHeight() / 2;
  setWindowRect(x, y, windowWidth(), windowHeight());
}

// The add methods come through here to place and style a control and to resolve pending mnemonics.
// Fractions are taken of the client size at this moment, so a later resize does not move controls
// already placed.
void VDialog::placed(QWidget* control, int x, int y, int width, int height) {
  int w = dialog_->width(), h = dialog_->height();
  control->setGeometry(vDialogUnits(x, w), vDialogUnits(y, h), vDialogUnits(width, w), vDialogUnits(height, h));
  vClassicStyle(control);
  // The very next control placed becomes the buddy, whatever its kind, so a control must be added
  // directly after its label.
  if (lastLabel_ && control != lastLabel_) {
    static_cast<QLabel*>(lastLabel_)->setBuddy(control);
    lastLabel_ = nullptr;
  }
  // Unlike a label, a group keeps waiting past controls that namedByGroup turns down, such as
  // labels and push buttons.
  if (lastGroup_ && control != lastGroup_ && namedByGroup(control)) {
    new GroupMnemonic(static_cast<QGroupBox*>(lastGroup_), control);
    lastGroup_ = nullptr;
  }
}

void VDialog::addLabel(const std::string& name, const VString& text, int x, int y, int width, int height,
                       unsigned flags) {
  auto* label = new QLabel(vQString(text), dialog_);
  label->setObjectName(vQString(name));
  Qt::Alignment align = flags & kCentred ? Qt::AlignHCenter : Qt::AlignLeft;
  label->setAlignment(align | Qt::AlignTop);
  label->setWordWrap(flags & kWordBreak);
  // Plain text also keeps Qt from reading the string as rich text.
  if (flags & kNoPrefix) label->setTextFormat(Qt::PlainText);
  placed(label, x, y, width, height);
  bool mnemonic = !(flags & kNoPrefix) && text.view().find('&') != std::string_view::npos;
  // Set after placed, so that the label does not become its own buddy. A kNoPrefix label gets no
  // buddy, because with one QLabel would treat '&' as a mnemonic.
  lastLabel_ = mnemonic ? label : nullptr;
}

// The control is created inside the dialog, then addControl names it and sets its final place. The
// returned pointer holds as long as the dialog: when owned_ grows it moves the unique_ptrs, not
// the controls.
VEditLine* VDialog::addEdit(const std::string& name, const VString& text, int x, int y, int width, int height,
                            unsigned style) {
  auto edit = std::make_unique<VEditLine>(VFrame{x, y, width, height}, this, style);
  edit->setText(text);
  addControl(name, *edit, x, y, width, height);
  owned_.push_back(std::move(edit));
  return static_cast<VEditLine*>(owned_.back().get());
}

VCheckBox* VDialog::addCheckBox(const std::string& name, const VString& text, bool checked, int x, int y, int width,
                                int height) {
  auto box = std::make_unique<VCheckBox>(VFrame{x, y, width, height}, this, text, checked);
  addControl(name, *box, x, y, width, height);
  owned_.push_back(std::move(box));
  return static_cast<VCheckBox*>(owned_.back().get());
}

VRadioButton* VDialog::addRadioButton(const std::string& name, const VString& text, int group, bool checked, int x,
                                      int y, int width, int height) {
  auto button = std::make_unique<VRadioButton>(VFrame{x, y, width, height}, this, text, group, checked);
  addControl(name, *button, x, y, width, height);
  owned_.push_back(std::move(button));
  return static_cast<VRadioButton*>(owned_.back().get());
}

// A control without a widget is skipped and stays unknown to find.
void VDialog::addControl(const std::string& name, VWindow& control, int x, int y, int width, int height) {
  QWidget* widget = control.widget();
  if (!widget) return;
  widget->setObjectName(vQString(name));
  placed(widget, x, y, width, height);
}

void VDialog::addButton(const std::string& name, const VString& text, int x, int y, int width, int height,
                        VCallback action, bool isDefault) {
  auto* button = new QPushButton(vQString(text), dialog_);
  button->setObjectName(vQString(name));
  button->setDefault(isDefault);
  // QDialog would otherwise let a focused push button take Enter in place of the default one.
  button->setAutoDefault(false);
  QObject::connect(button, &QPushButton::clicked, [action] { action(); });
  placed(button, x, y, width, height);
}

// The lambda calls the virtual ok, so a derived class's version runs. The button's fixed name is
// "ok", as for press("ok").
void VDialog::addOkButton(const VString& text, int x, int y, int width, int height, bool isDefault) {
  addButton("ok", text, x, y, width, height, VCallback(std::function<void()>([this] { ok(); })), isDefault);
}

void VDialog::addCancelButton(const VString& text, int x, int y, int width, int height, bool isDefault) {
  addButton("cancel", text, x, y, width, height, VCallback(std::function<void()>([this] { cancel(); })), isDefault);
}

// Goes through all push buttons, so the old default is cleared in the same pass; an unknown name
// leaves the dialog without a default button.
void VDialog::setDefaultButton(const std::string& name) {
  if (!dialog_) return;
  for (QPushButton* button : dialog_->findChildren<QPushButton*>())
    button->setDefault(button->objectName() == vQString(name));
}

void VDialog::addFrame(int x, int y, int width, int height) {
  auto* frame = new QFrame(dialog_);
  frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  frame->setLineWidth(1);
  placed(frame, x, y, width, height);
  // Put at the bottom of the stack so that it does not cover controls added before it.
  frame->lower();
}

void VDialog::addGroupBox(const std::string& name, const VString& title, int x, int y, int width, int height) {
  auto* box = new QGroupBox(vQString(title), dialog_);
  box->setObjectName(vQString(name));
  placed(box, x, y, width, height);
  box->lower();
  // Set after placed, like lastLabel_. A title without '&' also drops an earlier group that was
  // still waiting.
  lastGroup_ = title.view().find('&') != std::string_view::npos ? box : nullptr;
}

// Searches by object name through all descendants, so names should be unique within a dialog; null
// when nothing matches or the widget is gone.
QWidget* VDialog::find(const std::string& name) const {
  return dialog_ ? dialog_->findChild<QWidget*>(vQString(name)) : nullptr;
}

// Tries the known control kinds in turn. Labels, buttons and group titles come back with their
// '&'; an unknown name gives an empty text.
VString VDialog::text(const std::string& name) const {
  QWidget* control = find(name);
  if (auto* edit = qobject_cast<QLineEdit*>(control)) return VString(vUtf8(edit->text()));
  if (auto* label = qobject_cast<QLabel*>(control)) return VString(vUtf8(label->text()));
  if (auto* button = qobject_cast<QAbstractButton*>(control)) return VString(vUtf8(button->text()));
  if (auto* box = qobject_cast<QGroupBox*>(control)) return VString(vUtf8(box->title()));
  return VString();
}

// QLineEdit::setText does not emit textEdited, so an edit's change action does not run. Group
// titles can be read by text but are not set here, and give false.
bool VDialog::setText(const std::string& name, const VString& text) {
  QWidget* control = find(name);
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    edit->setText(vQString(text));
    edit->setModified(false);
    return true;
  }
  if (auto* label = qobject_cast<QLabel*>(control)) {
    label->setText(vQString(text));
    return true;
  }
  if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    button->setText(vQString(text));
    return true;
  }
  return false;
}

// An unknown name gives false, just like an unchecked box.
bool VDialog::isChecked(const std::string& name) const {
  auto* box = qobject_cast<QAbstractButton*>(find(name));
  return box && box->isChecked();
}

bool VDialog::setChecked(const std::string& name, bool on) {
  auto* box = qobject_cast<QAbstractButton*>(find(name));
  // Plain push buttons are not checkable and are refused here.
  if (!box || !box->isCheckable()) return false;
  box->setChecked(on);
  return true;
}

void VDialog::setControlFont(const std::string& name, const VFont& font) {
  if (QWidget* control = find(name)) control->setFont(vDialogFont(&font));
}

// Changes one role in a copy of the control's palette, so its other colours stay.
void VDialog::setTextColour(const std::string& name, VColorRef colour) {
  QWidget* control = find(name);
  if (!control) return;
  QPalette palette = control->palette();
  palette.setColor(QPalette::WindowText, QColor(vRed(colour), vGreen(colour), vBlue(colour)));
  control->setPalette(palette);
}

void VDialog::enableControl(const std::string& name, bool on) {
  if (QWidget* control = find(name)) control->setEnabled(on);
}

bool VDialog::isControlEnabled(const std::string& name) const {
  QWidget* control = find(name);
  return control && control->isEnabled();
}

void VDialog::showControl(const std::string& name, bool on) {
  if (QWidget* control = find(name)) control->setVisible(on);
}

bool VDialog::isControlShown(const std::string& name) const {
  QWidget* control = find(name);
  // isHidden rather than isVisible: a control of a dialog not yet shown counts as shown unless it
  // was hidden itself.
  return control && !control->isHidden();
}

void VDialog::focusControl(const std::string& name) {
  if (QWidget* control = find(name)) control->setFocus();
}

std::string VDialog::focusedControl() const {
  if (!dialog_) return {};
  // The focus may sit on an unnamed inner part of a control, so the search climbs to the nearest
  // named parent, stopping at the dialog.
  for (QWidget* w = dialog_->focusWidget(); w && w != dialog_; w = w->parentWidget()) {
    if (!w->objectName().isEmpty()) return vUtf8(w->objectName());
  }
  return {};
}

// On false the four outputs are left untouched.
bool VDialog::controlRect(const std::string& name, int& x, int& y, int& width, int& height) const {
  QWidget* control = find(name);
  if (!control) return false;
  QRect r = control->geometry();
  x = r.x(), y = r.y(), width = r.width(), height = r.height();
  return true;
}

void VDialog::bindPlainMnemonic(const std::string& name) {
  auto* button = qobject_cast<QAbstractButton*>(find(name));
  if (!button) return;
  QString label = button->text();
  qsizetype amp = label.indexOf('&');
  // A letter must follow the '&': "&Yes" gives Y, while a label ending in '&' binds nothing.
  if (amp < 0 || amp + 1 >= label.size()) return;
  auto* shortcut = new QShortcut(QKeySequence(QString(label.at(amp + 1).toUpper())), dialog_);
  shortcut->setContext(Qt::WindowShortcut);
  // The button is looked up when the key is struck, so a disabled one does not act. The letter
  // itself is fixed now; a later setText does not change it.
  QObject::connect(shortcut, &QShortcut::activated, [this, name] { press(name); });
}

void VDialog::addKey(int keyCode, VCallback action) {
  int key = vKeyToQt(keyCode);
  // A key code that translates to 0 binds nothing.
  if (!key || !dialog_) return;
  auto* shortcut = new QShortcut(QKeySequence(QKeyCombination::fromCombined(key)), dialog_);
  shortcut->setContext(Qt::WindowShortcut);
  QObject::connect(shortcut, &QShortcut::activated, [action] { action(); });
}

// A former capture is let go first, so the dialog holds one at a time; with an unknown name none
// is left.
void VDialog::captureMouse(const std::string& name) {
  releaseMouse();
  if (QWidget* control = find(name)) {
    control->grabMouse();
    captured_ = name;
  }
}

void VDialog::releaseMouse() {
  if (captured_.empty()) return;
  QWidget* control = find(captured_);
  // The grab is released only if this control still has it, so a grab since taken by another
  // widget is left alone.
  if (control && QWidget::mouseGrabber() == control) control->releaseMouse();
  captured_.clear();
}

int VDialog::runModal() {
  // Cancel is the result unless end is called during the loop; a result stored before this call is
  // dropped.
  result_ = kCancel;
  if (!dialog_) return result_;
  outer_ = gRunning;
  gRunning = this;
  running_ = true;
  // A dialog shown modeless first becomes modal only when shown anew.
  if (dialog_->isVisible() && !dialog_->isModal()) dialog_->hide();
  // Blocks until done is called. Its return value is not used, since end leaves the result in
  // result_.
  dialog_->exec();
  running_ = false;
  gRunning = outer_;
  releaseMouse();
  return result_;
}

// The result is stored before done, so code that runs during it can read the result, and again
// after it, so that this call's value stands even if that code changed it.
void VDialog::end(int result) {
  result_ = result;
  if (running_ && dialog_) dialog_->done(result);
  result_ = result;
}

// Clicks as the user would and runs the action before returning. True means that the button was
// enabled and clicked, not that its action succeeded.
bool VDialog::press(const std::string& name) {
  auto* button = qobject_cast<QAbstractButton*>(find(name));
  if (!button || !button->isEnabled()) return false;
  button->click();
  return true;
}

VDialog* VDialog::running() { return gRunning; }
