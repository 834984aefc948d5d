// Scroll views over QAbstractScrollArea: the viewport's paint and resize
// events go to the view, the bars' moves to its scrolled handler, keys,
// input-method text, the left button and the focus to its input handlers,
// and scrollContentsBy does nothing, so only the view's own painting moves
// what the client area shows.
#include "platform/views/kernel/vscrollview.h"

#include <QAbstractScrollArea>
#include <QCursor>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <algorithm>
#include <string>

#include "platform/views/kernel/vkeys.h"
#include "platform/views/pictures/vdisplay.h"
#include "platform/views/kernel/vqstring.h"

namespace {

// Modifiers other than Shift and Ctrl are dropped.
int heldKeys(Qt::KeyboardModifiers modifiers) {
  return (modifiers & Qt::ShiftModifier ? K_Shift : 0) | (modifiers & Qt::ControlModifier ? K_Ctrl : 0);
}

// Input methods count in UTF-16 units, the views in bytes of UTF-8.
int utf8Length(const QString& text, qsizetype units) {
  // Clamps the count to the text, then measures that prefix in UTF-8: in "né", 2 units give 3
  // bytes.
  return static_cast<int>(vUtf8(text.left(std::clamp<qsizetype>(units, 0, text.size()))).size());
}

// The reverse of utf8Length: in "né", 3 bytes give 2 units. A negative count gives 0 and one past
// the end gives the whole text; the count should fall on a character boundary, since a cut
// character does not decode to itself.
int utf16Length(const std::string& text, int bytes) {
  return static_cast<int>(
      vQString(std::string_view(text).substr(0, static_cast<std::size_t>(std::max(0, bytes)))).size());
}

}  // namespace

// Hands out the viewport for drawing only while paintEvent has switched painting on, because Qt
// lets a widget be painted only inside its paint event. device() answers at any time, so measuring
// works between paints.
class VScrollView::ViewportDisplay : public VDisplay {
 public:
  explicit ViewportDisplay(QWidget* viewport) : viewport_(viewport) {}
  QPaintDevice* beginPaint() override { return painting_ ? viewport_ : nullptr; }
  const QPaintDevice* device() const override { return viewport_; }
  void setPainting(bool on) { painting_ = on; }

 private:
  QWidget* viewport_;
  bool painting_ = false;
};

// The Qt side of the view: it turns events into calls on VScrollView and keeps the caret and
// composition state that the view's methods read and write. The widget can outlast the view's own
// part, so handlers test view_ before using it.
class VScrollView::Area : public QAbstractScrollArea {
 public:
  Area(VScrollView* view, QWidget* parent) : QAbstractScrollArea(parent), view_(view) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // Whether the view takes the text is its own answer to ImEnabled.
    setAttribute(Qt::WA_InputMethodEnabled);
    // Qt does not clear the background before a paint, so paintClient must cover the whole
    // rectangle it is given, or old pixels stay.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
  }
  // Called from the view's destructor; events and bar signals that come later find null and do
  // nothing with the view.
  void forget() { view_ = nullptr; }

  void connectBar(QScrollBar* bar, Bar which) {
    QObject::connect(bar, &QScrollBar::valueChanged, this, [this, which](int value) {
      if (view_) view_->scrolled(which, value);
    });
  }

  // In viewport coordinates. It keeps its last value while hidden, so hideCaret knows what to
  // repaint and input methods still get a place.
  QRect caret;
  bool caretShown = false;
  // True while paintClient runs; showCaret and hideCaret then leave the repainting to the end of
  // paintEvent.
  bool painting = false;
  bool composing = false;  // a composition shows at the caret

  // Ends a composition still open. While the view keeps the focus the
  // input method is asked to commit it; what stays open (no input method
  // running, or the focus gone) the view drops.
  void endComposition(bool commit) {
    if (!composing) return;
    // The commit may come back through inputMethodEvent during this call and clear composing,
    // which is why the flag is tested again before the view is handed an empty composition.
    if (commit) QGuiApplication::inputMethod()->commit();
    if (composing && view_) view_->composed({});
    composing = false;
  }

  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override {
    if (!view_) return QAbstractScrollArea::inputMethodQuery(query);
    switch (query) {
      case Qt::ImEnabled:
        return view_->takesComposedText();
      case Qt::ImCursorRectangle:
        // The caret is relative to the viewport, while the query is answered relative to this
        // widget, so the viewport's offset is added.
        return caret.translated(viewport()->pos());
      case Qt::ImHints:
        return static_cast<int>(Qt::ImhMultiLine);
      case Qt::ImSurroundingText:
      case Qt::ImCursorPosition:
      case Qt::ImAnchorPosition: {
        std::string text;
        int at = 0, anchor = 0;
        // The view answers in UTF-8 bytes; the two positions are converted to UTF-16 units below.
        // Without surrounding text the answer is an invalid QVariant.
        if (!view_->surroundingText(text, at, anchor)) return {};
        if (query == Qt::ImSurroundingText) return vQString(text);
        return utf16Length(text, query == Qt::ImCursorPosition ? at : anchor);
      }
      default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
  }

 protected:
  // The base version would repaint the whole viewport on each bar move; here the view decides in
  // scrolled what to repaint.
  void scrollContentsBy(int, int) override {}

  bool viewportEvent(QEvent* event) override {
    if (event->type() == QEvent::Resize && view_) {
      auto* resize = static_cast<QResizeEvent*>(event);
      view_->resized(resize->size().width(), resize->size().height());
    }
    return QAbstractScrollArea::viewportEvent(event);
  }

  // Tab reaches the view before it moves the focus, so a view may take it.
  bool event(QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
        keyPressEvent(key);
        // keyPressEvent leaves the view's answer in the accepted flag. A Tab not taken goes on to
        // the base class, which can move the focus.
        if (key->isAccepted()) return true;
      }
    }
    return QAbstractScrollArea::event(event);
  }

  void keyPressEvent(QKeyEvent* event) override {
    int code = vKeyFromQt(event->key(), static_cast<int>(event->modifiers()));
    std::string text = vUtf8(event->text());
    // A key with neither a code nor text is not offered to the view. Ignoring the event lets Qt
    // pass it to the parent widget.
    if (view_ && (code || !text.empty()) && view_->keyDown(code, text)) return event->accept();
    event->ignore();
  }

  void inputMethodEvent(QInputMethodEvent* event) override {
    if (!view_ || !view_->takesComposedText()) return event->ignore();
    VScrollView::Composition c;
    c.commit = vUtf8(event->commitString());
    // Qt gives the replacement in UTF-16 units from the caret, the view wants bytes. With "né" and
    // the caret at byte 3 (unit 2), start -1 and length 1 give units 1 to 2, so replaceFrom is 1 -
    // 3 = -2 and replaceLength is 3 - 1 = 2. Without surrounding text both stay 0 and nothing is
    // replaced.
    if (event->replacementLength() > 0) {
      std::string text;
      int at = 0, anchor = 0;
      if (view_->surroundingText(text, at, anchor)) {
        const QString around = vQString(text);
        const qsizetype caretUnits = utf16Length(text, at);
        const qsizetype from = std::clamp<qsizetype>(caretUnits + event->replacementStart(), 0, around.size());
        const qsizetype to = std::clamp<qsizetype>(from + event->replacementLength(), from, around.size());
        c.replaceFrom = utf8Length(around, from) - at;
        c.replaceLength = utf8Length(around, to) - utf8Length(around, from);
      }
    }
    const QString preedit = event->preeditString();
    c.preedit = vUtf8(preedit);
    // The cursor stands at the end of the composition unless a cursor attribute with a length
    // above 0 places it elsewhere.
    c.preeditCursor = static_cast<int>(c.preedit.size());
    for (const QInputMethodEvent::Attribute& a : event->attributes()) {
      if (a.type == QInputMethodEvent::Cursor && a.length > 0) c.preeditCursor = utf8Length(preedit, a.start);
    }
    // Set before the view is called, so anything the view sets off already sees the new state. A
    // plain commit has no preedit text and so ends the composition.
    composing = !c.preedit.empty();
    view_->composed(c);
    event->accept();
  }

  void mousePressEvent(QMouseEvent* event) override {
    // A click ends a composition first, where the caret was.
    endComposition(true);
    mouse(event, &VScrollView::mouseDown);
  }
  // Qt sends this in place of the second press, so the view sees mouseDown, mouseUp,
  // mouseDoubleClick, mouseUp.
  void mouseDoubleClickEvent(QMouseEvent* event) override { mouse(event, &VScrollView::mouseDoubleClick); }
  void mouseReleaseEvent(QMouseEvent* event) override { mouse(event, &VScrollView::mouseUp); }
  void mouseMoveEvent(QMouseEvent* event) override {
    // A move event names no single button, so the held buttons are tested instead.
    if (!view_ || !(event->buttons() & Qt::LeftButton)) return event->ignore();
    QPoint p = event->position().toPoint();
    view_->mouseMove(p.x(), p.y(), heldKeys(event->modifiers()));
  }
  void focusInEvent(QFocusEvent* event) override {
    QAbstractScrollArea::focusInEvent(event);
    if (view_) view_->focusGained();
  }
  void focusOutEvent(QFocusEvent* event) override {
    // Comes before focusLost, so the view has dropped an open composition by the time it hears
    // that the focus is gone.
    endComposition(false);
    QAbstractScrollArea::focusOutEvent(event);
    if (view_) view_->focusLost();
  }

  void paintEvent(QPaintEvent* event) override {
    if (!view_) return;
    QRect r = event->rect();
    // Remembered before the view paints, since paintClient may itself show, move or hide the
    // caret.
    QRect drawnCaret = caretShown ? caret : QRect();
    painting = true;
    view_->display_->setPainting(true);
    view_->paintClient(r.x(), r.y(), r.width(), r.height());
    view_->display_->setPainting(false);
    painting = false;
    // The caret inverts the pixels just painted, so it has to come after paintClient. Qt clips the
    // painter to the region being painted, so caret pixels outside it are not inverted a second
    // time.
    if (caretShown) {
      QPainter painter(viewport());
      painter.setCompositionMode(QPainter::RasterOp_NotDestination);
      painter.fillRect(caret, Qt::black);
    }
    // A caret that the paint itself moved beyond the painted area is
    // drawn by one more paint of its rectangle.
    QRect now = caretShown ? caret : QRect();
    // If a paint of rows 0 to 19 moves the caret from row 0 to row 40, the old place has just been
    // painted over and needs nothing, while the new one lies outside and gets its own update. A
    // hidden caret gives an empty rectangle, which asks for no paint.
    if (now != drawnCaret) {
      if (!r.contains(now)) viewport()->update(now);
      if (!r.contains(drawnCaret)) viewport()->update(drawnCaret);
    }
  }

 private:
  // Shared by press, double click and release. Other buttons are ignored, so Qt offers them to the
  // parent.
  void mouse(QMouseEvent* event, void (VScrollView::*handler)(int, int, int)) {
    if (!view_ || event->button() != Qt::LeftButton) return event->ignore();
    QPoint p = event->position().toPoint();
    (view_->*handler)(p.x(), p.y(), heldKeys(event->modifiers()));
  }

  VScrollView* view_;
};

V_REGISTER(VScrollView, "VScrollView", vCreate<VScrollView>, &VView::classRecord());

VScrollView::VScrollView() = default;

VScrollView::VScrollView(VWindow* parent, int x, int y, int width, int height, unsigned style) {
  create(parent, x, y, width, height, style);
}

VScrollView::~VScrollView() {
  if (Area* a = area()) a->forget();
}

// Null before create has attached the widget, so callers test the result; the size and scroll
// getters then return 0.
VScrollView::Area* VScrollView::area() const { return dynamic_cast<Area*>(widget()); }

void VScrollView::create(VWindow* parent, int x, int y, int width, int height, unsigned style) {
  auto* a = new Area(this, parent ? parent->childParent() : nullptr);
  // Must exist before the widget can paint, because paintEvent uses display_ without testing it.
  display_ = std::make_unique<ViewportDisplay>(a->viewport());
  attach(a);
  // The policy also records which bars the view was created with: barOf reads it back, and a bar
  // left off is never connected to scrolled.
  a->setVerticalScrollBarPolicy(style & kVerticalScrollBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  a->setHorizontalScrollBarPolicy(style & kHorizontalScrollBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  if (style & kVerticalScrollBar) a->connectBar(a->verticalScrollBar(), kVertical);
  if (style & kHorizontalScrollBar) a->connectBar(a->horizontalScrollBar(), kHorizontal);
  a->setGeometry(x, y, width, height);
  if (parent) a->show();
}

int VScrollView::clientWidth() const {
  Area* a = area();
  return a ? a->viewport()->width() : 0;
}

int VScrollView::clientHeight() const {
  Area* a = area();
  return a ? a->viewport()->height() : 0;
}

VDisplay* VScrollView::clientDisplay() const { return display_.get(); }

void VScrollView::updateClient() {
  if (Area* a = area()) a->viewport()->update();
}

void VScrollView::updateClient(int x, int y, int width, int height) {
  if (Area* a = area()) a->viewport()->update(x, y, width, height);
}

// Runs paintEvent before returning, unlike updateClient, so calling it from paintClient would
// recurse.
void VScrollView::paintClientNow() {
  if (Area* a = area()) a->viewport()->repaint();
}

namespace {

// A scroll area has both bar objects even when they are switched off, so the policy decides. Null
// makes the setters do nothing and the getters return 0.
QScrollBar* barOf(QAbstractScrollArea* a, VScrollView::Bar bar) {
  if (!a) return nullptr;
  if (bar == VScrollView::kVertical) {
    return a->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff ? nullptr : a->verticalScrollBar();
  }
  return a->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff ? nullptr : a->horizontalScrollBar();
}

}  // namespace

bool VScrollView::hasScrollBar(Bar bar) const { return barOf(area(), bar) != nullptr; }

void VScrollView::setScrollRange(Bar bar, int minimum, int maximum) {
  // A new range can clamp the value and so call scrolled: at position 80, a range of 0 to 50
  // reports 50.
  if (QScrollBar* b = barOf(area(), bar)) b->setRange(minimum, maximum);
}

void VScrollView::setScrollSteps(Bar bar, int line, int page) {
  if (QScrollBar* b = barOf(area(), bar)) {
    b->setSingleStep(line);
    b->setPageStep(page);
  }
}

void VScrollView::setScrollPosition(Bar bar, int position) {
  // The value is clamped to the range, and an unchanged value emits nothing, so setting the
  // reported position again inside scrolled does not loop.
  if (QScrollBar* b = barOf(area(), bar)) b->setValue(position);
}

int VScrollView::scrollPosition(Bar bar) const {
  QScrollBar* b = barOf(area(), bar);
  return b ? b->value() : 0;
}

int VScrollView::scrollMinimum(Bar bar) const {
  QScrollBar* b = barOf(area(), bar);
  return b ? b->minimum() : 0;
}

int VScrollView::scrollMaximum(Bar bar) const {
  QScrollBar* b = barOf(area(), bar);
  return b ? b->maximum() : 0;
}

void VScrollView::showCaret(int x, int y, int width, int height) {
  Area* a = area();
  if (!a) return;
  QRect r(x, y, width, height);
  if (a->caretShown && a->caret == r) return;
  // Both the old and the new place need painting, as the caret is erased only by painting what
  // lies under it; a hidden caret leaves no old place.
  QRect old = a->caretShown ? a->caret : QRect();
  a->caret = r;
  a->caretShown = true;
  // An input method places its candidates by the caret.
  if (a->hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
  // Inside a paint the caret is drawn when the paint ends.
  if (a->painting) return;
  a->viewport()->update(old);
  a->viewport()->update(r);
}

void VScrollView::hideCaret() {
  Area* a = area();
  if (!a || !a->caretShown) return;
  a->caretShown = false;
  // During a paint no update is needed here: paintEvent finds caretShown false, draws no caret and
  // repaints an old one left outside the painted area.
  if (!a->painting) a->viewport()->update(a->caret);
}

bool VScrollView::isCaretShown() const {
  Area* a = area();
  return a && a->caretShown;
}

bool VScrollView::hasInputFocus() const {
  Area* a = area();
  return a && a->hasFocus();
}

// The result may be negative or beyond the client size when the mouse is elsewhere; without a
// widget it is 0, 0.
void VScrollView::mousePosition(int& x, int& y) const {
  x = y = 0;
  Area* a = area();
  if (!a) return;
  QPoint p = a->viewport()->mapFromGlobal(QCursor::pos());
  x = p.x();
  y = p.y();
}

void VScrollView::useTextCursor() {
  // Set on the viewport alone, so the scroll bars keep their own cursor.
  if (Area* a = area()) a->viewport()->setCursor(Qt::IBeamCursor);
}
