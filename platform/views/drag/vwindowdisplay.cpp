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
  image.fill(Qt::white);
  widget->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
  return image;
}

}  // namespace

class VWindowDisplay::Keeper : public QObject {
 public:
  explicit Keeper(QWidget* widget) : widget_(widget) {}
  ~Keeper() override { release(); }

  QWidget* widget() const { return widget_.data(); }
  bool holding() const { return !shown_.isNull(); }
  QImage* hold() {
    if (!widget_) return nullptr;
    if (shown_.isNull()) {
      shown_ = render(widget_);
      widget_->installEventFilter(this);
    }
    return &shown_;
  }
  const QImage* shown() const { return holding() ? &shown_ : nullptr; }
  void release() {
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
      shown_ = QImage();
      widget_->removeEventFilter(this);
      return false;
    }
    if (event->type() != QEvent::Paint) return false;
    QPainter painter(widget_);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, shown_);
    return true;
  }

 private:
  QPointer<QWidget> widget_;
  QImage shown_;
};

V_REGISTER(VWindowDisplay, "VWindowDisplay", vCreate<VWindowDisplay>, &VDisplay::classRecord());

VWindowDisplay::VWindowDisplay() = default;

VWindowDisplay::VWindowDisplay(VWindow* window)
    : keeper_(window && window->widget() ? std::make_unique<Keeper>(window->widget()) : nullptr) {}

VWindowDisplay::~VWindowDisplay() = default;

QPaintDevice* VWindowDisplay::beginPaint() { return keeper_ ? keeper_->hold() : nullptr; }

void VWindowDisplay::endPaint() {
  if (keeper_ && keeper_->widget()) keeper_->widget()->update();
}

const QPaintDevice* VWindowDisplay::device() const {
  if (!keeper_) return nullptr;
  if (const QImage* shown = keeper_->shown()) return shown;
  return keeper_->widget();
}

bool VWindowDisplay::copyTo(int x, int y, int width, int height, VBitMap& into, int intoX, int intoY) const {
  if (!keeper_ || !keeper_->widget() || !into.hasBitmap()) return false;
  QImage source = keeper_->holding() ? *keeper_->shown() : render(keeper_->widget());
  QPaintDevice* device = into.beginPaint();
  if (!device) {
    into.endPaint();
    return false;
  }
  {
    QPainter painter(device);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // Pixels outside the window come out black, as from a screen edge.
    painter.fillRect(intoX, intoY, width, height, Qt::black);
    painter.drawImage(QPoint(intoX, intoY), source, QRect(x, y, width, height));
  }
  into.endPaint();
  return true;
}

void VWindowDisplay::release() {
  if (keeper_) keeper_->release();
}

bool VWindowDisplay::isHolding() const { return keeper_ && keeper_->holding(); }
