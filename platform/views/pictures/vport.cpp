// Ports over QPainter.
#include "platform/views/pictures/vport.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QScreen>

#include "platform/views/kernel/vqstring.h"
#include "platform/views/pictures/vbitmap.h"
#include "platform/views/pictures/vdib.h"
#include "platform/views/pictures/vdisplay.h"
#include "platform/views/text/vfont_qt.h"

namespace {

// Draws on a display through QPainter while keeping the selected tools and modes in the port's own
// state. Setters change that state and update an open painter; otherwise it waits until open or a
// Scope applies it to a new one. Drawing calls go through a Scope, which borrows the open painter
// or obtains one for that call and gives it back in its destructor. Each beginPaint is matched by
// one endPaint, even when it gave no device. A painter lent by the display is saved and restored
// but never ended here.
QColor toColor(VColorRef c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// R2_COPYPEN and modes not listed paint plainly. The raster modes work on the pixel bits, so
// drawing the same shape twice with R2_XORPEN brings the old pixels back.
QPainter::CompositionMode penMode(int rop) {
  switch (rop) {
    case R2_MASKPEN:
      return QPainter::RasterOp_SourceAndDestination;
    case R2_MERGEPEN:
      return QPainter::RasterOp_SourceOrDestination;
    case R2_XORPEN:
      return QPainter::RasterOp_SourceXorDestination;
    case R2_NOT:
      return QPainter::RasterOp_NotDestination;
    default:
      return QPainter::CompositionMode_Source;
  }
}

// Block copies have their own operation codes; SRCCOPY and codes not listed replace the
// destination.
QPainter::CompositionMode copyMode(std::uint32_t rop) {
  switch (rop) {
    case SRCAND:
      return QPainter::RasterOp_SourceAndDestination;
    case SRCPAINT:
      return QPainter::RasterOp_SourceOrDestination;
    case SRCINVERT:
      return QPainter::RasterOp_SourceXorDestination;
    case DSTINVERT:
      return QPainter::RasterOp_NotDestination;
    default:
      return QPainter::CompositionMode_Source;
  }
}

QFont toFont(const VFont* font) { return vQtFont(font); }

// Bitmaps and windows answer for the screen they are shown on, as memory
// and window contexts do; printers and other devices for themselves.
bool usesScreenCaps(const QPaintDevice* device) {
  return device->devType() == QInternal::Image || device->devType() == QInternal::Widget ||
         device->devType() == QInternal::Pixmap;
}

}  // namespace

// The painter of an open port, or one made (or lent by the display) for a
// single call.
class VPort::Scope {
 public:
  explicit Scope(const VPort& port) : port_(port) {
    // Comes before the choice of painter, so the display is told even when the port is already
    // open and can finish pending work first.
    if (port.display_) port.display_->aboutToDraw();
    if (port.painter_) {
      painter_ = port.painter_;
      return;
    }
    if (!port.display_) return;
    QPaintDevice* device = port.display_->beginPaint();
    if (!device) {
      port.display_->endPaint();
      return;
    }
    if (QPainter* shared = port.display_->sharedPainter()) {
      // The lent painter serves other ports too, so its settings are saved here and put back by
      // the destructor.
      shared->save();
      lent_ = true;
      painter_ = shared;
      port.apply(*painter_);
      return;
    }
    own_ = std::make_unique<QPainter>();
    if (!own_->begin(device)) {
      // With own_ cleared the destructor does nothing, so the endPaint below stays the only one.
      own_.reset();
      port.display_->endPaint();
      return;
    }
    port.apply(*own_);
    painter_ = own_.get();
  }
  // The painter must let go of the device before endPaint, where a display may read back its
  // working surface. A painter borrowed from an open port matches neither branch and stays as it
  // is.
  ~Scope() {
    if (own_) {
      own_->end();
      port_.display_->endPaint();
    } else if (lent_) {
      painter_->restore();
      port_.display_->endPaint();
    }
  }
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
  QPainter* operator->() const { return painter_; }
  explicit operator bool() const { return painter_ != nullptr; }

 private:
  const VPort& port_;
  QPainter* painter_ = nullptr;
  std::unique_ptr<QPainter> own_;
  bool lent_ = false;
};

VPort::VPort() = default;
VPort::VPort(VDisplay* display) : display_(display) {}
// Closing calls the display's endPaint, so the display must outlive a port that is still open.
VPort::~VPort() { close(); }

bool VPort::hasDevice() const { return display_ && display_->device(); }

bool VPort::open() {
  // Opening twice does not begin a second time, so a single close is enough however often open was
  // called.
  if (painter_) return true;
  if (!display_) return false;
  QPaintDevice* device = display_->beginPaint();
  if (!device) {
    display_->endPaint();
    return false;
  }
  if (QPainter* shared = display_->sharedPainter()) {
    shared->save();
    painter_ = shared;
    apply(*painter_);
    return true;
  }
  auto painter = std::make_unique<QPainter>();
  if (!painter->begin(device)) {
    display_->endPaint();
    return false;
  }
  // The members are set only after begin has succeeded, so isOpen is not true for a painter that
  // failed to start.
  ownPainter_ = std::move(painter);
  painter_ = ownPainter_.get();
  apply(*painter_);
  return true;
}

void VPort::close() {
  if (!painter_) return;
  // An owned painter is ended; an empty ownPainter_ means a lent one, which only gets back the
  // settings saved in open.
  if (ownPainter_) {
    ownPainter_->end();
    ownPainter_.reset();
  } else {
    painter_->restore();
  }
  painter_ = nullptr;
  display_->endPaint();
}

VDeviceCaps VPort::screenCaps() {
  VDeviceCaps caps;
  // With no application or no screen the defaults of VDeviceCaps stand: 96 dots per inch and 1024
  // x 768 pixels.
  QScreen* screen = QGuiApplication::instance() ? QGuiApplication::primaryScreen() : nullptr;
  if (!screen) return caps;
  caps.logPixelsX = qRound(screen->logicalDotsPerInchX());
  caps.logPixelsY = qRound(screen->logicalDotsPerInchY());
  caps.horzRes = screen->geometry().width();
  caps.vertRes = screen->geometry().height();
  caps.horzSize = qRound(screen->physicalSize().width());
  caps.vertSize = qRound(screen->physicalSize().height());
  return caps;
}

VDeviceCaps VPort::deviceCaps() const {
  const QPaintDevice* device = display_ ? display_->device() : nullptr;
  // A printer that paints on a page image would look like a screen by its device type, so
  // isPrinter is asked as well.
  if (!device || (usesScreenCaps(device) && !display_->isPrinter())) return screenCaps();
  VDeviceCaps caps;
  caps.logPixelsX = device->logicalDpiX();
  caps.logPixelsY = device->logicalDpiY();
  caps.horzRes = device->width();
  caps.vertRes = device->height();
  caps.horzSize = device->widthMM();
  caps.vertSize = device->heightMM();
  return caps;
}

// Sets pen, brush, font, modes, transform and clip from the port's state in one go, so it can run
// on a fresh painter or again on one in use. The text colour is left to drawText.
void VPort::apply(QPainter& painter) const {
  const VPen* pen = state_.pen;
  if (pen && pen->style == VPen::kNull) {
    painter.setPen(Qt::NoPen);
  } else {
    Qt::PenStyle style = !pen                        ? Qt::SolidLine
                         : pen->style == VPen::kDash ? Qt::DashLine
                         : pen->style == VPen::kDot  ? Qt::DotLine
                                                     : Qt::SolidLine;
    // With no pen selected, lines are solid, black and one pixel wide.
    QPen qpen(toColor(pen ? pen->colour : 0), pen ? pen->width : 1, style);
    // A cosmetic pen keeps its width in device pixels whatever the transform.
    qpen.setCosmetic(true);
    painter.setPen(qpen);
  }
  const VBrush* brush = state_.brush ? state_.brush : VBrush::stockWhite();
  if (brush->kind() == VBrush::kHollow) painter.setBrush(Qt::NoBrush);
  else if (brush->kind() == VBrush::kPattern && brush->pattern()) painter.setBrush(QBrush(*brush->pattern()));
  else painter.setBrush(toColor(brush->colour()));
  painter.setBrushOrigin(state_.originX, state_.originY);
  painter.setFont(toFont(state_.font));
  painter.setCompositionMode(penMode(state_.rop));
  painter.setBackgroundMode(state_.opaque ? Qt::OpaqueMode : Qt::TransparentMode);
  painter.setBackground(toColor(state_.back));
  painter.setRenderHint(QPainter::SmoothPixmapTransform, state_.stretchMode == HALFTONE);
  painter.setRenderHint(QPainter::Antialiasing, false);
  const QRect rect(deviceRect_.x, deviceRect_.y, deviceRect_.width, deviceRect_.height);
  // The transform is set before the clip because setClipRect takes logical coordinates. With
  // mapping on and a device rectangle at (10, 20) of 100 x 50, logical (0, 0) lands on device (10,
  // 20) and the clip is (0, 0, 100, 50).
  painter.setTransform(mapping_ ? QTransform::fromTranslate(rect.x(), rect.y()) : QTransform());
  // Tested first, so an empty clip wins over the mapping's own.
  if (clipNothing_) painter.setClipRect(QRect(), Qt::ReplaceClip);
  else if (mapping_) painter.setClipRect(QRect(0, 0, rect.width(), rect.height()), Qt::ReplaceClip);
  else painter.setClipping(false);
}

VPen* VPort::pen(VPen* pen) { return exchangeState(&State::pen, pen); }

VBrush* VPort::brush(VBrush* brush) { return exchangeState(&State::brush, brush); }

VFont* VPort::font(VFont* font) { return exchangeState(&State::font, font); }

int VPort::rasterOp(int mode) { return exchangeState(&State::rop, mode); }

bool VPort::opaque(bool on) { return exchangeState(&State::opaque, on); }

// The text colour is read when text is drawn: nothing to apply.
VColorRef VPort::textColour(VColorRef colour) { return std::exchange(state_.text, colour); }

VColorRef VPort::backColour(VColorRef colour) { return exchangeState(&State::back, colour); }

int VPort::stretchMode(int mode) { return exchangeState(&State::stretchMode, mode); }

void VPort::brushOrigin(int x, int y) {
  state_.originX = x;
  state_.originY = y;
  // Only the origin changed, so an open painter gets that one setting instead of a full apply.
  if (painter_) painter_->setBrushOrigin(x, y);
}

int VPort::save() {
  // The copy holds the tool pointers, not the tools, so a tool selected at a save must still be
  // alive when that level is restored.
  saved_.push_back(state_);
  // Levels count from 1, so the first save returns 1.
  return static_cast<int>(saved_.size());
}

bool VPort::restore(int level) {
  if (saved_.empty()) return false;
  // With three levels saved, restore(2) gives keep 1: the state of the second save returns and
  // levels 2 and 3 are dropped. Any negative level gives keep 2 and undoes just the last save.
  std::size_t keep = level < 0 ? saved_.size() - 1 : static_cast<std::size_t>(level - 1);
  // Level 0 names no save, and level 4 of three gives keep 3, which is past the end; both leave
  // the state untouched.
  if (level == 0 || keep >= saved_.size()) return false;
  state_ = saved_[keep];
  saved_.resize(keep);
  if (painter_) apply(*painter_);
  return true;
}

bool VPort::textExtent(std::string_view text, int& width, int& height) const {
  // The sizes are zeroed first, so a caller that ignores a false result still reads 0.
  width = height = 0;
  if (!hasDevice()) return false;
  // Measures against the display's device without beginPaint, so it works on a closed port. The
  // cast is there because QFontMetrics takes a non-const device.
  QFontMetrics metrics(toFont(state_.font), const_cast<QPaintDevice*>(display_->device()));
  QString s = vQString(text);
  width = metrics.horizontalAdvance(s);
  height = metrics.height();
  return true;
}

bool VPort::textMetrics(VTextMetrics& m) const {
  m = {};
  if (!hasDevice()) return false;
  QFontMetrics metrics(toFont(state_.font), const_cast<QPaintDevice*>(display_->device()));
  m.height = metrics.height();
  m.ascent = metrics.ascent();
  m.descent = metrics.descent();
  m.externalLeading = metrics.leading();
  m.aveCharWidth = metrics.averageCharWidth();
  m.overhang = 0;  // outline fonts draw bold and italic without overhang
  return true;
}

bool VPort::drawText(int x, int y, std::string_view text) {
  Scope painter(*this);
  if (!painter) return false;
  QString s = vQString(text);
  // Measured with the painter's own font and device, so the background cell fits the text as it is
  // drawn on that surface.
  QFontMetrics metrics(painter->font(), painter->device());
  QRect cell(x, y, metrics.horizontalAdvance(s), metrics.height());
  painter->save();
  // Text is blended normally whatever the raster mode, so R2_XORPEN or R2_NOT does not affect it.
  painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
  if (state_.opaque) painter->fillRect(cell, toColor(state_.back));
  painter->setPen(toColor(state_.text));
  // The port's y is the top of the cell while Qt wants the baseline: y 100 with an ascent of 12
  // draws at 112.
  painter->drawText(x, y + metrics.ascent(), s);
  painter->restore();
  return true;
}

bool VPort::fillRect(int x, int y, int width, int height) {
  Scope painter(*this);
  if (!painter) return false;
  // Uses the brush and raster mode that apply left on the painter, and draws no outline.
  painter->fillRect(QRect(x, y, width, height), painter->brush());
  return true;
}

bool VPort::invertRect(int x, int y, int width, int height) {
  Scope painter(*this);
  if (!painter) return false;
  painter->save();
  painter->setCompositionMode(QPainter::RasterOp_NotDestination);
  // The operation ignores the source colour, so black only marks the area; inverting it a second
  // time restores it.
  painter->fillRect(QRect(x, y, width, height), Qt::black);
  painter->restore();
  return true;
}

bool VPort::line(int x1, int y1, int x2, int y2) {
  Scope painter(*this);
  if (!painter) return false;
  painter->drawLine(x1, y1, x2, y2);
  return true;
}

// Qt's outline reaches one pixel past the given width and height, hence the minus one: with a
// one-pixel pen, width 10 at x 0 touches columns 0 to 9. The inside is filled with the selected
// brush.
bool VPort::rectangle(int x, int y, int width, int height) {
  Scope painter(*this);
  if (!painter) return false;
  // Like Rectangle: the outline lies inside the box.
  painter->drawRect(x, y, width - 1, height - 1);
  return true;
}

void VPort::setDeviceRect(int x, int y, int width, int height) {
  // Kept even while mapping is off, and takes effect once it is switched on.
  deviceRect_ = {x, y, width, height};
  if (painter_) apply(*painter_);
}

bool VPort::mapping(bool on) {
  // The old setting is returned so that a caller can put it back afterwards.
  const bool old = std::exchange(mapping_, on);
  if (painter_) apply(*painter_);
  return old;
}

void VPort::clipNothing(bool on) {
  // Drawing calls still run and return true while this is on; only their output is cut away.
  clipNothing_ = on;
  if (painter_) apply(*painter_);
}

// Pairs up with penMode and copyMode, so a bitmap copied under R2_MASKPEN is combined with the
// same AND as a line drawn under it.
std::uint32_t VPort::copierOp(int rasterMode) {
  switch (rasterMode) {
    case R2_MASKPEN:
      return SRCAND;
    case R2_MERGEPEN:
      return SRCPAINT;
    case R2_XORPEN:
      return SRCINVERT;
    case R2_NOT:
      return DSTINVERT;
    default:
      return SRCCOPY;
  }
}

bool VPort::copyBitmap(const VBitMap& source, int x, int y) {
  int w, h;
  source.VBitMap::getSize(w, h);
  // Source and target have the same size, so nothing is scaled.
  return stretchBitmap(source, 0, 0, w, h, x, y, w, h, copierOp(state_.rop));
}

bool VPort::stretchBitmap(const VBitMap& source, int sx, int sy, int sw, int sh, int x, int y, int width, int height,
                          std::uint32_t rop) {
  if (!source.image()) return false;
  // Converting to RGB32 lets the raster operation combine real colours, whatever the bitmap's own
  // depth.
  return drawScaled(source.image()->convertToFormat(QImage::Format_RGB32), sx, sy, sw, sh, x, y, width, height, rop);
}

bool VPort::stretchDIBits(int x, int y, int width, int height, int sx, int sy, int sw, int sh,
                          const std::uint8_t* block, std::size_t size, std::uint32_t rop) {
  QImage image = vDibToImage(block, size);
  // A refused block returns before any Scope is made, so the display is not told of a drawing.
  if (image.isNull()) return false;
  return drawScaled(image, sx, sy, sw, sh, x, y, width, height, rop);
}

bool VPort::drawScaled(const QImage& image, int sx, int sy, int sw, int sh, int x, int y, int width, int height,
                       std::uint32_t rop) {
  Scope painter(*this);
  if (!painter) return false;
  // The copy mode is set inside save and restore, so an open painter goes back to the port's
  // raster mode afterwards. Scaling is smooth only when apply found the HALFTONE stretch mode.
  painter->save();
  painter->setCompositionMode(copyMode(rop));
  painter->drawImage(QRect(x, y, width, height), image, QRect(sx, sy, sw, sh));
  painter->restore();
  return true;
}

bool VPort::drawImage(const QImage& image, int x, int y) {
  Scope painter(*this);
  if (!painter) return false;
  painter->save();
  // Blending by alpha keeps transparent parts clear; the port's raster mode plays no part here.
  painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter->drawImage(x, y, image);
  painter->restore();
  return true;
}

V_REGISTER(VPort, "VPort", vCreate<VPort>, &VObject::classRecord());
