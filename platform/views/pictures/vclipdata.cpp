// The clipboard over QClipboard's MIME data.
#include "platform/views/pictures/vclipdata.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <string>

#include "platform/views/kernel/vqstring.h"
#include "platform/views/pictures/vbitmap.h"
#include "platform/views/pictures/vdib.h"

namespace {

// Gives clipboard formats their numbers and MIME types, and moves data through a session that only
// one holder can have open at a time. Data put into a session gathers in a pending MIME object and
// reaches QClipboard in the destructor, while an offer goes there at once and is filled by its
// renderer when a reader asks. Reads see the pending object first, then the desktop clipboard. The
// registered names, the window that permits opening, the open flag and the single current offer
// are shared by the whole program.
constexpr std::uint16_t kFirstRegistered = 0xC000;
constexpr const char* kSvgType = "image/svg+xml";

// A name's position plus 0xC000 is its format number, so names are only appended; removing or
// reordering one would change numbers already handed out.
std::vector<std::string>& registered() {
  static std::vector<std::string> names;
  return names;
}

// Folds ASCII letters only, whatever the locale; other bytes stay, so names that differ in the
// case of an accented letter are different formats.
std::string folded(std::string_view name) {
  std::string s(name);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

VDisplay* gClipWindow = nullptr;
bool gClipOpen = false;

// Null when the application object is not a QGuiApplication; no session opens then.
QClipboard* clipboard() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

// Length in millimetres of an SVG length with an absolute unit.
std::optional<double> absoluteMillimetres(const QString& text) {
  // A percentage, a negative number or a relative unit such as em does not match, and vSvgFrame
  // then turns to the view box. "2.54cm" and "96" both give 25.4.
  static const QRegularExpression pattern(R"(^\s*([0-9]*\.?[0-9]+(?:[eE][-+]?[0-9]+)?)\s*(mm|cm|in|pt|pc|px)?\s*$)");
  auto match = pattern.match(text);
  if (!match.hasMatch()) return std::nullopt;
  double value = match.captured(1).toDouble();
  QString unit = match.captured(2);
  if (unit == "mm") return value;
  if (unit == "cm") return value * 10;
  if (unit == "in") return value * 25.4;
  if (unit == "pt") return value * 25.4 / 72;
  if (unit == "pc") return value * 25.4 / 6;
  return value * 25.4 / 96;  // CSS pixels, also without a unit
}

// The contents of a delayed offer: the types are known, the data come
// from the renderer when a reader asks.
class OfferedData : public QMimeData {
 public:
  // A format without a MIME type is left out, so readers never see it announced.
  OfferedData(std::initializer_list<std::uint16_t> formats, VClipboardRenderer* renderer) : renderer_(renderer) {
    for (std::uint16_t f : formats) {
      std::string type = vClipboardMimeType(f);
      if (!type.empty()) types_.push_back({QString::fromStdString(type), f});
    }
  }
  // The clipboard may still own this object after the renderer is gone; requests then get an empty
  // value instead of reaching a dead pointer.
  void forgetRenderer() { renderer_ = nullptr; }
  VClipboardRenderer* renderer() const { return renderer_; }

  QStringList formats() const override {
    QStringList list;
    for (const auto& t : types_) list << t.first;
    return list;
  }
  bool hasFormat(const QString& type) const override { return formatOf(type) != 0; }

 protected:
  // Nothing is cached: each request that arrives here renders again. Text comes as UTF-8 bytes and
  // is decoded when Qt asks for a string.
  QVariant retrieveData(const QString& type, QMetaType meta) const override {
    std::uint16_t format = formatOf(type);
    if (!format || !renderer_) return {};
    std::optional<std::string> bytes = renderer_->renderFormat(format);
    if (!bytes) return {};
    QByteArray data = QByteArray::fromStdString(*bytes);
    if (meta.id() == QMetaType::QString) return QString::fromUtf8(data);
    return data;
  }

 private:
  std::uint16_t formatOf(const QString& type) const {
    for (const auto& t : types_)
      if (t.first == type) return t.second;
    return 0;
  }
  std::vector<std::pair<QString, std::uint16_t>> types_;
  VClipboardRenderer* renderer_;
};

// The one offer on the clipboard, if any. Kept for the whole run (never
// destroyed), so that renderers going away late still find it.
struct Offer {
  QPointer<OfferedData> data;              // null once the clipboard dropped it
  VClipboardRenderer* renderer = nullptr;  // whose offer it is, until told
  bool watching = false;
};
Offer& currentOffer() {
  static Offer* offer = new Offer;
  return *offer;
}

// Compares the object itself, not its contents: equal data put by someone else does not count as
// the offer.
bool offerIsCurrent() {
  Offer& offer = currentOffer();
  QClipboard* board = clipboard();
  return offer.data && board && board->mimeData() == offer.data.data();
}

// Another owner took the clipboard: the offer's renderer hears of it once.
void forgetOffer() {
  // Detaches the renderer before dropping the pointer, since the data object can live on in the
  // clipboard. It does not call clipboardTaken; that is left to the callers.
  Offer& offer = currentOffer();
  if (offer.data) offer.data->forgetRenderer();
  offer.data = nullptr;
  offer.renderer = nullptr;
}

void clipboardChanged() {
  Offer& offer = currentOffer();
  // The signal also comes for the program's own offer, which is still current and must not be
  // reported as lost.
  if (!offer.renderer || offerIsCurrent()) return;
  VClipboardRenderer* renderer = offer.renderer;
  // Cleared before the callback, so that a repeated signal finds no renderer and an offer made
  // inside clipboardTaken is not wiped afterwards.
  forgetOffer();
  renderer->clipboardTaken();
}

}  // namespace

// The derived part is already gone here, so nothing can be rendered any more; the offer is only
// detached. Data that should survive need vRenderOffer earlier.
VClipboardRenderer::~VClipboardRenderer() {
  if (currentOffer().renderer == this) forgetOffer();
}

bool vClipboardHoldsOffer(const VClipboardRenderer* renderer) {
  return renderer && currentOffer().renderer == renderer && offerIsCurrent();
}

void vRenderOffer(VClipboardRenderer* renderer, std::initializer_list<std::uint16_t> formats) {
  if (!vClipboardHoldsOffer(renderer)) return;
  auto rendered = std::make_unique<QMimeData>();
  for (std::uint16_t f : formats) {
    std::optional<std::string> bytes = renderer->renderFormat(f);
    // A format the renderer declines is missing from the new contents altogether.
    if (!bytes) continue;
    if (f == CF_TEXT) rendered->setText(vQString(*bytes));
    else if (std::string type = vClipboardMimeType(f); !type.empty())
      rendered->setData(QString::fromStdString(type), QByteArray::fromStdString(*bytes));
  }
  // Forgotten before the new data are set, so that clipboardChanged finds no renderer and does not
  // report a loss.
  forgetOffer();
  clipboard()->setMimeData(rendered.release());
}

std::uint16_t vRegisterClipboardFormat(std::string_view name) {
  if (name.empty()) return 0;
  auto& names = registered();
  std::string key = folded(name);
  auto it = std::find(names.begin(), names.end(), key);
  if (it != names.end()) return static_cast<std::uint16_t>(kFirstRegistered + (it - names.begin()));
  // Caps the numbers at 0xFFFE, which keeps the sum within 16 bits. Names already registered are
  // still found when the table is full.
  if (names.size() >= 0x3FFF) return 0;
  names.push_back(key);
  return static_cast<std::uint16_t>(kFirstRegistered + names.size() - 1);
}

std::string vClipboardMimeType(std::uint16_t format) {
  switch (format) {
    case CF_TEXT:
      return "text/plain";
    case CF_METAFILEPICT:
      return kSvgType;
    case CF_DIB:
    case CF_BITMAP:
      return "application/x-qt-image";
    default:
      break;
  }
  if (format < kFirstRegistered || static_cast<std::size_t>(format - kFirstRegistered) >= registered().size())
    return {};
  // Letters and digits stay, a blank becomes '-', anything else _xx, so
  // that two names never share a type.
  std::string type = "application/x-";
  static const char* hex = "0123456789abcdef";
  // "My-Data 1" is stored as "my-data 1" and gives "application/x-my_2ddata-1". An underscore
  // itself becomes _5f, so an escape cannot be confused with a plain character.
  for (unsigned char c : registered()[format - kFirstRegistered]) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) type += static_cast<char>(c);
    else if (c == ' ') type += '-';
    else type += {'_', hex[c >> 4], hex[c & 15]};
  }
  return type;
}

// The pointer is only kept, not owned; null stops further sessions from opening.
void vSetClipboardWindow(VDisplay* mainWindow) { gClipWindow = mainWindow; }
VDisplay* vClipboardWindow() { return gClipWindow; }

VMetaFilePict vSvgFrame(const std::string& svg) {
  VMetaFilePict frame;
  QXmlStreamReader xml(QByteArray::fromStdString(svg));
  while (!xml.atEnd() && !xml.isStartElement()) xml.readNext();
  if (!xml.isStartElement() || xml.name() != QLatin1String("svg")) return frame;
  auto attributes = xml.attributes();
  auto width = absoluteMillimetres(attributes.value("width").toString());
  auto height = absoluteMillimetres(attributes.value("height").toString());
  // The largest length in millimetres whose hundredfold still fits a signed 32-bit extent.
  constexpr double kMax = 0x7FFFFFFF / 100.0;
  if (width && height && *width > 0 && *height > 0 && *width < kMax && *height < kMax) {
    // 210mm by 297mm gives 21000 by 29700. The floor of 1 matters because a tiny length would
    // round to 0, which means no extent.
    frame.xExt = std::max(1, static_cast<int>(std::lround(*width * 100)));
    frame.yExt = std::max(1, static_cast<int>(std::lround(*height * 100)));
    return frame;
  }
  QStringList box = attributes.value("viewBox").toString().split(QRegularExpression("[\\s,]+"), Qt::SkipEmptyParts);
  if (box.size() == 4) {
    // The origin in the first two numbers is ignored. "0 0 200 100" has scale 5 and gives -1000 by
    // -500; for "0 0 5000 1" the short side rounds to 0 and is held at -1.
    double w = box[2].toDouble(), h = box[3].toDouble();
    if (w > 0 && h > 0 && std::isfinite(w) && std::isfinite(h)) {
      // Only the ratio counts; scaled so that neither side rounds to 0.
      double scale = 1000 / std::max(w, h);
      frame.xExt = -std::max(1, static_cast<int>(std::lround(w * scale)));
      frame.yExt = -std::max(1, static_cast<int>(std::lround(h * scale)));
    }
  }
  return frame;
}

VClipboardSession::VClipboardSession() {
  // A session made while another is open stays closed, and its methods report failure or nothing.
  if (!gClipWindow || gClipOpen || !clipboard()) return;
  open_ = gClipOpen = true;
}

VClipboardSession::~VClipboardSession() {
  if (!open_) return;
  // The clipboard takes ownership. A session that only read has nothing pending and leaves the
  // clipboard untouched.
  if (pending_) clipboard()->setMimeData(pending_.release());
  gClipOpen = false;
}

const QMimeData* VClipboardSession::current() const {
  if (!open_) return nullptr;
  return pending_ ? pending_.get() : clipboard()->mimeData();
}

QMimeData& VClipboardSession::pending() {
  if (!pending_) {
    // Putting a format keeps the others, as SetClipboardData does.
    pending_ = std::make_unique<QMimeData>();
    // Copying the data makes a delayed offer render all its formats now; when the session closes,
    // its renderer hears that the clipboard was taken.
    if (const QMimeData* now = clipboard()->mimeData())
      for (const QString& type : now->formats()) pending_->setData(type, now->data(type));
  }
  return *pending_;
}

bool VClipboardSession::empty() {
  if (!open_) return false;
  // The desktop clipboard is cleared only on closing. Having an empty object here also keeps
  // pending() from copying the old formats back in.
  pending_ = std::make_unique<QMimeData>();
  return true;
}

bool VClipboardSession::isAvailable(std::uint16_t format) const {
  const QMimeData* data = current();
  if (!data) return false;
  switch (format) {
    case CF_TEXT:
      return data->hasText();
    case CF_DIB:
    case CF_BITMAP:
      return data->hasImage();
    default: {
      std::string type = vClipboardMimeType(format);
      return !type.empty() && data->hasFormat(vQString(type));
    }
  }
}

std::optional<std::string> VClipboardSession::data(std::uint16_t format) const {
  if (!isAvailable(format)) return std::nullopt;
  const QMimeData* data = current();
  if (format == CF_TEXT) return vUtf8(data->text());
  std::string type = vClipboardMimeType(format);
  // Pictures can be available and still have no bytes here; dib() and copyBitmap() deliver them.
  if (type.empty() || format == CF_DIB || format == CF_BITMAP) return std::nullopt;
  return data->data(vQString(type)).toStdString();
}

bool VClipboardSession::setData(std::uint16_t format, std::string_view bytes) {
  if (!open_) return false;
  if (format == CF_TEXT) {
    // The text ends at its NUL, as the clipboard's text always did.
    std::string_view text = bytes.substr(0, bytes.find('\0'));
    // Without a NUL, find gives npos and the whole text is kept.
    pending().setText(vQString(text));
    return true;
  }
  if (format == CF_DIB) {
    QImage image = vDibToImage(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    // Refused before pending() is touched, so a bad block changes nothing in the session.
    if (image.isNull()) return false;
    pending().setImageData(image);
    return true;
  }
  std::string type = vClipboardMimeType(format);
  if (type.empty() || format == CF_BITMAP) return false;
  pending().setData(vQString(type), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  return true;
}

bool VClipboardSession::offer(std::initializer_list<std::uint16_t> formats, VClipboardRenderer* renderer) {
  if (!open_ || !renderer) return false;
  Offer& offer = currentOffer();
  if (!offer.watching) {
    // Connected once for the run, at the first offer; later offers share the connection.
    QObject::connect(clipboard(), &QClipboard::dataChanged, clipboardChanged);
    offer.watching = true;
  }
  // An offer that replaces its own renderer's earlier one takes nothing
  // from it; another renderer's hears that it lost the clipboard.
  VClipboardRenderer* before = offer.renderer;
  forgetOffer();
  auto data = std::make_unique<OfferedData>(formats, renderer);
  // Recorded before the clipboard gets the object, so that a change signal sent from within
  // setMimeData already finds the new offer.
  offer.data = data.get();
  offer.renderer = renderer;
  // Drops what was put earlier in this session; otherwise the destructor would overwrite the offer
  // with it.
  pending_.reset();
  clipboard()->setMimeData(data.release());
  // Told last, with the new offer in place. The session is still open, so the callback cannot open
  // one of its own.
  if (before && before != renderer) before->clipboardTaken();
  return true;
}

std::vector<std::uint8_t> VClipboardSession::dib() const {
  if (!isAvailable(CF_DIB)) return {};
  QImage image = qvariant_cast<QImage>(current()->imageData());
  return vImageToDib(image, 24);
}

bool VClipboardSession::bitmapSize(int& width, int& height) const {
  // Zeroed first, so every failure leaves 0 × 0.
  width = height = 0;
  if (!isAvailable(CF_BITMAP)) return false;
  QImage image = qvariant_cast<QImage>(current()->imageData());
  if (image.isNull()) return false;
  width = image.width();
  height = image.height();
  return true;
}

bool VClipboardSession::copyBitmap(VBitMap& into) const {
  if (!isAvailable(CF_BITMAP) || !into.hasBitmap()) return false;
  QImage image = qvariant_cast<QImage>(current()->imageData());
  if (image.isNull()) return false;
  QPaintDevice* device = into.beginPaint();
  bool ok = false;
  if (device) {
    // The painter's scope ends before endPaint, so painting is finished when the bitmap takes its
    // surface back.
    QPainter painter(device);
    // Source mode replaces the pixels instead of blending transparent ones with the old contents.
    // The image is drawn unscaled from the top left; a smaller one leaves the rest of the bitmap
    // as it was.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, image);
    ok = true;
  }
  into.endPaint();
  return ok;
}

std::optional<VMetaFilePict> VClipboardSession::metaFilePict() const {
  auto svg = data(CF_METAFILEPICT);
  if (!svg) return std::nullopt;
  return vSvgFrame(*svg);
}

bool VClipboardSession::playMetaFile(VBitMap& into, int width, int height) const {
  auto svg = data(CF_METAFILEPICT);
  // Nothing is cleared first, so the bitmap shows through wherever the picture does not paint.
  return svg && vPlaySvg(*svg, into, width, height, false);
}

bool vPlaySvg(const std::string& svg, VBitMap& into, int width, int height, bool clear) {
  if (!into.hasBitmap()) return false;
  QSvgRenderer renderer(QByteArray::fromStdString(svg));
  // Checked before painting begins, so a document that cannot be parsed leaves the bitmap
  // unchanged, even when clearing was asked for.
  if (!renderer.isValid()) return false;
  QPaintDevice* device = into.beginPaint();
  bool ok = false;
  if (device) {
    QPainter painter(device);
    if (clear) painter.fillRect(QRect(0, 0, width, height), Qt::white);
    renderer.render(&painter, QRectF(0, 0, width, height));
    ok = true;
  }
  into.endPaint();
  return ok;
}
