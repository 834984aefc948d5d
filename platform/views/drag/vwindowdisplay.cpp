// Window displays: an image of the window that an event filter paints in
// place of the window's own paint events while the display holds it.
#include "platform/views/drag/vwindowdisplay.h"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include "platform/views/pictures/vbitmap.h"
#include "platform/views/kernel/vwindow.h"

namespace {

// What the widget shows now, at one pixel per pixel.
QImage render(QWidget* widget) {
  QImage image(widget->size(), QImage::Format_RGB32);
  // Pixels that neither the widget nor its children paint stay white instead of undefined.
  image.fill(Qt::white);
  widget->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
  return image;
}

// In front of the held window's children: the held picture, never taking
// the mouse.
class Overlay : public QWidget {
 public:
  // The picture is borrowed from the keeper, which must delete the overlay before it clears the
  // image. The size is taken once; a resize of the window ends the hold, so it need not follow.
  Overlay(QWidget* parent, const QImage* picture) : QWidget(parent), picture_(picture) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(parent->rect());
    raise();
    show();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, *picture_);
  }

 private:
  const QImage* picture_;
};

}  // namespace

// Holds one window by answering its paint events from shown_. A non-null shown_ is what marks the
// hold. The window and the overlay are QPointers because Qt may delete either of them first.
class VWindowDisplay::Keeper : public QObject {
 public:
  Keeper(QWidget* widget, bool overChildren) : widget_(widget), overChildren_(overChildren) {}
  ~Keeper() override { release(); }

  QWidget* widget() const { return widget_.data(); }
  bool holding() const { return !shown_.isNull(); }
  // The first call takes the picture and installs the filter; later calls return the same image,
  // so successive drawings add up until release(). Null means the window is gone.
  QImage* hold() {
    if (!widget_) return nullptr;
    if (shown_.isNull()) {
      // Rendered before the overlay exists, or the overlay would be drawn into the picture as one
      // of the children.
      shown_ = render(widget_);
      widget_->installEventFilter(this);
      if (overChildren_) overlay_ = new Overlay(widget_, &shown_);
    }
    return &shown_;
  }
  void shownChanged() {
    // Only asks for a repaint, which comes later from the event loop. The overlay covers the whole
    // window, so it alone needs one when present.
    if (overlay_) overlay_->update();
    else if (widget_) widget_->update();
  }
  const QImage* shown() const { return holding() ? &shown_ : nullptr; }
  void release() {
    // The overlay goes first because it points at shown_. The window's update comes last, when the
    // filter no longer answers its paint events.
    dropOverlay();
    if (shown_.isNull()) return;
    shown_ = QImage();
    if (widget_) {
      widget_->removeEventFilter(this);
      widget_->update();
    }
  }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (object != widget_ || shown_.isNull()) return false;
    if (event->type() == QEvent::Resize) {
      // A new size is a new picture: the window paints itself again.
      dropOverlay();
      shown_ = QImage();
      widget_->removeEventFilter(this);
      // The window still has to handle the resize itself. The next hold() takes a picture at the
      // new size.
      return false;
    }
    if (event->type() != QEvent::Paint) return false;
    QPainter painter(widget_);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, shown_);
    // True stops the event here, so the window's own paint handler doesn't run over the picture.
    return true;
  }

 private:
  void dropOverlay() {
    // The pointer is null if Qt already deleted the overlay with its window, and deleting null
    // does nothing.
    delete overlay_.data();
    overlay_ = nullptr;
  }
  QPointer<QWidget> widget_;
  bool overChildren_;
  QPointer<Overlay> overlay_;
  QImage shown_;
};

V_REGISTER(VWindowDisplay, "VWindowDisplay", vCreate<VWindowDisplay>, &VDisplay::classRecord());

VWindowDisplay::VWindowDisplay() = default;

// Without a window or widget there is no keeper, and the other methods then return null or false
// or do nothing.
VWindowDisplay::VWindowDisplay(VWindow* window, bool overChildren)
    : keeper_(window && window->widget() ? std::make_unique<Keeper>(window->widget(), overChildren) : nullptr) {}

VWindowDisplay::~VWindowDisplay() = default;

QPaintDevice* VWindowDisplay::beginPaint() { return keeper_ ? keeper_->hold() : nullptr; }

void VWindowDisplay::endPaint() {
  if (keeper_) keeper_->shownChanged();
}

const QPaintDevice* VWindowDisplay::device() const {
  if (!keeper_) return nullptr;
  if (const QImage* shown = keeper_->shown()) return shown;
  return keeper_->widget();
}

bool VWindowDisplay::copyTo(int x, int y, int width, int height, VBitMap& into, int intoX, int intoY) const {
  if (!keeper_ || !keeper_->widget() || !into.hasBitmap()) return false;
  // While holding, the copy includes what was drawn on the display; otherwise the window is
  // rendered afresh. Copying a QImage shares its pixels, so the first case is cheap.
  QImage source = keeper_->holding() ? *keeper_->shown() : render(keeper_->widget());
  QPaintDevice* device = into.beginPaint();
  if (!device) {
    into.endPaint();
    return false;
  }
  {
    // The inner block ends the painter before endPaint(), as the bitmap must not be finished with
    // a painter still active on it.
    QPainter painter(device);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // Pixels outside the window come out black, as from a screen edge.
    painter.fillRect(intoX, intoY, width, height, Qt::black);
    // Qt clips the source to the image and shifts the target to match: with x = -5 and width 20,
    // the first 5 columns stay black and window column 0 lands at intoX + 5.
    painter.drawImage(QPoint(intoX, intoY), source, QRect(x, y, width, height));
  }
  into.endPaint();
  return true;
}

void VWindowDisplay::release() {
  if (keeper_) keeper_->release();
}

bool VWindowDisplay::isHolding() const { return keeper_ && keeper_->holding(); }
