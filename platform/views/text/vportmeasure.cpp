// Measuring through QFontMetrics on the port's device.
#include "platform/views/text/vportmeasure.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QString>

#include "platform/views/kernel/vqstring.h"
#include "platform/views/pictures/vdisplay.h"
#include "platform/views/text/vfont_qt.h"
#include "platform/views/pictures/vport.h"

// Answers a layout's measuring questions from Qt font metrics built for the port's display device.
// setFont builds the metrics and the measuring methods read them, whereas the device kind and
// resolution are looked up from the port at each call. After the port's display changes, setFont
// must therefore run again before the widths match it.
VTextMeasure::~VTextMeasure() = default;

struct VPortMeasure::Metrics {
  explicit Metrics(const QFont& font, const QPaintDevice* device)
      : metrics(font, const_cast<QPaintDevice*>(device)), dot(metrics.horizontalAdvance(QLatin1Char('.'))) {}
  QFontMetrics metrics;
  // Must stay declared after metrics, because members are initialized in declaration order and the
  // dot's width is measured with them.
  int dot;
};

namespace {

bool isScreenLike(const QPaintDevice* device) {
  // No device counts as a widget, and so as a screen.
  int type = device ? device->devType() : QInternal::Widget;
  return type == QInternal::Widget || type == QInternal::Image || type == QInternal::Pixmap;
}

}  // namespace

// Setting the default font here means metrics_ is never null when a measuring method reads it.
VPortMeasure::VPortMeasure(VPort& port) : port_(port) { setFont(nullptr); }

VPortMeasure::~VPortMeasure() = default;

void VPortMeasure::setFont(const VFont* font) {
  const QPaintDevice* device = port_.display() ? port_.display()->device() : nullptr;
  metrics_ = std::make_unique<Metrics>(vQtFont(font), device);
}

int VPortMeasure::textHeight() const { return metrics_->metrics.height(); }
int VPortMeasure::aveCharWidth() const { return metrics_->metrics.averageCharWidth(); }
int VPortMeasure::ascent() const { return metrics_->metrics.ascent(); }
int VPortMeasure::lineHeight() const { return metrics_->metrics.height() + metrics_->metrics.leading(); }
int VPortMeasure::extent(std::string_view text) const { return metrics_->metrics.horizontalAdvance(vQString(text)); }
int VPortMeasure::dotWidth() const { return metrics_->dot; }

void VPortMeasure::wrappedBounds(std::string_view text, int width, int& outWidth, int& outHeight) const {
  QRect box = metrics_->metrics.boundingRect(QRect(0, 0, width, 0), Qt::TextWordWrap, vQString(text));
  outWidth = box.width();
  outHeight = box.height();
}

VTextMeasure::Device VPortMeasure::device() const {
  const VDisplay* display = port_.display();
  // A display marked as printer counts as one even when it draws on an image or pixmap.
  if (!display || (isScreenLike(display->device()) && !display->isPrinter())) return Device::kScreen;
  return Device::kPrinter;
}

int VPortMeasure::dpiX() const {
  // The kScreen answer covers a port without a display, so display() is dereferenced only when
  // there is one.
  return device() == Device::kScreen ? kScreenDpi : port_.display()->device()->logicalDpiX();
}

int VPortMeasure::dpiY() const {
  return device() == Device::kScreen ? kScreenDpi : port_.display()->device()->logicalDpiY();
}
