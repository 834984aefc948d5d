// Message boxes of the program's own look: the classic face, the small
// dialog font, the program's icons and buttons, text wrapped to fit.
#include "platform/win/detail/winmsgbox_qt.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "platform/views/kernel/vclassic_qt.h"
#include "platform/views/kernel/vwindow.h"
#include "platform/win/winmsgbox.h"
#include "resources/pictures.h"

namespace {

// Builds a modal dialog from a message-box style and returns the id of the button that answers it.
// qtMessageBoxService hands out one shared service, whose show makes a ClassicBox on the stack;
// the constructor lays out icon, wrapped text and buttons, and answer then runs the dialog. A
// click, a typed letter or an Escape that the style allows ends in done with a button id, which
// answer checks and passes back. Ids and buttons sit in two vectors of the same order, so one
// index serves both.
const char* buttonText(int id) {
  switch (id) {
    case IDOK:
      return "OK";
    case IDCANCEL:
      return "Cancel";
    case IDABORT:
      return "&Abort";
    case IDRETRY:
      return "&Retry";
    case IDIGNORE:
      return "&Ignore";
    case IDYES:
      return "&Yes";
    case IDNO:
      return "&No";
    default:
      return "";
  }
}

const char* iconPicture(unsigned style) {
  // The icon is a number within its mask, not a set of flags: 0x30 contains the bits of 0x10 and
  // 0x20, so the whole masked value is compared.
  switch (style & MB_ICONMASK) {
    case MB_ICONHAND:
      return "boxstop";
    case MB_ICONQUESTION:
      return "boxquestion";
    case MB_ICONEXCLAMATION:
      return "boxexclamation";
    case MB_ICONASTERISK:
      return "boxinformation";
    default:
      return nullptr;
  }
}

// The box's text, broken at words and, where one word is wider than the
// box, inside it, so that nothing is cut off.
class BoxText : public QWidget {
 public:
  BoxText(const QString& text, int maxWidth, QWidget* parent) : QWidget(parent), text_(text) {
    setObjectName("text");
    setAccessibleName(text_);
    QString laid = text_;
    // QTextLayout breaks at a line separator but not at a newline, so the text's own breaks are
    // converted before layout; the accessible name keeps the newlines.
    laid.replace(QChar('\n'), QChar::LineSeparator);
    layout_.setText(laid);
    layout_.setFont(font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout_.setTextOption(option);
    layout_.beginLayout();
    qreal y = 0, widest = 0;
    for (QTextLine line = layout_.createLine(); line.isValid(); line = layout_.createLine()) {
      line.setLineWidth(maxWidth);
      line.setPosition(QPointF(0, y));
      y += line.height();
      widest = std::max(widest, line.naturalTextWidth());
    }
    layout_.endLayout();
    // The widest laid line sets the width, not the limit, so a short message makes a small box.
    setFixedSize(static_cast<int>(std::ceil(widest)) + 1, static_cast<int>(std::ceil(y)));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    layout_.draw(&painter, QPointF(0, 0));
  }

 private:
  QString text_;
  QTextLayout layout_;
};

class ClassicBox : public QDialog {
 public:
  ClassicBox(QWidget* owner, const std::string& text, const std::string& caption, unsigned style)
      : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint) {
    setObjectName("messageBox");
    setWindowTitle(QString::fromStdString(caption));
    vClassicDialog(this);

    QString shown = QString::fromStdString(text);
    // Pairs go first: replacing lone returns before them would turn one \r\n into two line breaks.
    shown.replace("\r\n", "\n");
    shown.replace(QChar('\r'), QChar('\n'));
    // As wide as five eighths of the screen at most, as the classic boxes were.
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    // An available width of 1920 gives 1200; a 32-pixel icon and its 16 pixels of spacing then
    // leave 1152 for the text.
    int maxWidth = screen ? screen->availableGeometry().width() * 5 / 8 : 400;

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 12);
    outer->setSpacing(16);
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    if (const char* name = iconPicture(style)) {
      QImage image;
      if (const KPictureEntry* entry = kFindPicture(name);
          entry && image.loadFromData(reinterpret_cast<const uchar*>(entry->data), static_cast<int>(entry->size))) {
        auto* icon = new QLabel(this);
        icon->setObjectName("icon");
        icon->setPixmap(QPixmap::fromImage(image));
        icon->setFixedSize(image.size());
        row->addWidget(icon, 0, Qt::AlignTop);
        maxWidth -= image.width() + 16;
      }
    }
    auto* body = new BoxText(shown, std::max(maxWidth, 120), this);
    row->addWidget(body, 0, Qt::AlignVCenter);
    row->addStretch();
    outer->addLayout(row);

    ids_ = messageBoxButtons(style);
    int defaultId = messageBoxDefault(style);
    // Escape and the close box answer as Cancel or No would; a box with
    // neither (Abort, Retry, Ignore) must be answered by a button.
    escape_ = ids_.back() == IDCANCEL || ids_.back() == IDNO ? ids_.back() : ids_.size() == 1 ? ids_[0] : 0;
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch();
    QFontMetrics metrics(font());
    for (int id : ids_) {
      auto* button = new QPushButton(buttonText(id), this);
      button->setObjectName(QString(buttonText(id)).remove('&'));
      // The label is measured without its '&', which marks the letter and is not drawn. Short
      // labels still get 64 pixels.
      button->setFixedSize(std::max(64, metrics.horizontalAdvance(button->text().remove('&')) + 16), 24);
      button->setAutoDefault(true);
      if (id == defaultId) {
        button->setDefault(true);
        button->setFocus();
      }
      // The id is captured by value because the loop variable is gone by the time of the click.
      connect(button, &QPushButton::clicked, this, [this, id] { done(id); });
      buttons->addWidget(button);
      buttons_.push_back(button);
    }
    buttons->addStretch();
    outer->addLayout(buttons);
    // The dialog takes the size of its contents and cannot be resized, which suits text that is
    // laid out only once.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    vClassicStyle(this);
    // Task- and system-modal boxes block the whole program.
    setWindowModality(owner && !(style & (MB_TASKMODAL | MB_SYSTEMMODAL)) ? Qt::WindowModal : Qt::ApplicationModal);
  }

  // Runs the dialog and accepts only an id that the style offers; any other result becomes the
  // escape answer or, where there is none, the first button.
  int answer() {
    int result = exec();
    for (int id : ids_) {
      if (id == result) return id;
    }
    return escape_ ? escape_ : ids_[0];
  }

  void reject() override {
    // Without an escape id nothing happens and the dialog stays open; QDialog sends both Escape
    // and the close box through here.
    if (escape_) done(escape_);
  }

 protected:
  // A button's letter alone presses it, as the classic boxes took it.
  void keyPressEvent(QKeyEvent* event) override {
    if (!(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && !event->text().isEmpty()) {
      QChar typed = event->text().at(0).toUpper();
      for (std::size_t i = 0; i < ids_.size(); ++i) {
        QString label = buttons_[i]->text();
        // The letter after '&' is the key: 'r' or 'R' presses "&Retry". "OK" and "Cancel" have no
        // mark, so no letter presses them.
        int amp = label.indexOf('&');
        if (amp >= 0 && amp + 1 < label.size() && label.at(amp + 1).toUpper() == typed) {
          buttons_[i]->click();
          return;
        }
      }
    }
    QDialog::keyPressEvent(event);
  }

 private:
  std::vector<int> ids_;
  // Parallel to ids_; the dialog owns the buttons as their Qt parent.
  std::vector<QPushButton*> buttons_;
  // Button ids start at 1, which leaves 0 free to mean that Escape gives no answer.
  int escape_ = 0;
};

class QtMessageBoxes : public MessageBoxService {
 public:
  int show(VWindow* owner, const std::string& text, const std::string& caption, unsigned style) override {
    // The dialog belongs to the top-level window around the owner, which may itself be a child;
    // without an owner or widget it has no parent.
    QWidget* parent = owner && owner->widget() ? owner->widget()->window() : nullptr;
    ClassicBox box(parent, text, caption, style);
    return box.answer();
  }
  void beep(unsigned) override { QApplication::beep(); }
};

}  // namespace

// Widgets need a QApplication, so a plain core application also gives null. The returned object is
// static and must not be deleted.
MessageBoxService* qtMessageBoxService() {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
  static QtMessageBoxes boxes;
  return &boxes;
}
