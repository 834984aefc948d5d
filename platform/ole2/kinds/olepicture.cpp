// Picture: PNG, JPEG, GIF, BMP or SVG bytes, drawn scaled to the extent;
// its natural size is the picture's at 96 dots per inch.
#include <QByteArray>
#include <QMimeDatabase>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ole2/kinds/olepackage.h"
#include "platform/views/pictures/vport.h"

namespace {

// The cached presentation is kept no larger than this on its longer side;
// the picture itself draws from its own bytes.
constexpr int kPresentationLimit = 1024;
constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";

class Picture final : public OleFileObject {
 public:
  Picture() : OleFileObject(CLSID_KonferraPicture) {}

 protected:
  bool acceptsBytes(const std::string& bytes) const override {
    // Read once: the bytes accepted are the ones the object takes next.
    checked_ = {svg(bytes), QImage()};
    if (!checked_.svg) checked_.image = decode(bytes);
    return checked_.svg || !checked_.image.isNull();
  }
  void bytesChanged(bool accepted) override {
    Checked read = std::move(checked_);
    checked_ = {};
    if (!accepted) {
      read.svg = svg(bytes());
      read.image = read.svg ? QImage() : decode(bytes());
    }
    // Drawings stay vectors, drawn afresh at every size.
    svg_ = std::move(read.svg);
    image_ = std::move(read.image);
  }
  SIZEL naturalExtent() const override {
    QSize size = svg_ ? svg_->defaultSize() : image_.size();
    if (size.isEmpty()) size = {96, 96};
    return {himetricOfPixels(size.width()), himetricOfPixels(size.height())};
  }
  QImage renderContent() const override { return render(presentationSize()); }
  // A PNG shown at its own size is its own presentation.
  std::string renderedPng() const override {
    if (svg_ || image_.isNull() || presentationSize() != image_.size() || !bytes().starts_with(kPngSignature))
      return {};
    return bytes();
  }
  bool drawContent(VPort* port, const RECT& bounds) const override {
    QSize size(bounds.right - bounds.left, bounds.bottom - bounds.top);
    if (size.isEmpty() || (!svg_ && image_.isNull())) return false;
    port->drawImage(render(size), bounds.left, bounds.top);
    return true;
  }

 private:
  QSize presentationSize() const {
    SIZEL extent = naturalExtent();
    QSize size(pixelsOfHimetric(extent.cx), pixelsOfHimetric(extent.cy));
    if (std::max(size.width(), size.height()) > kPresentationLimit)
      size.scale(kPresentationLimit, kPresentationLimit, Qt::KeepAspectRatio);
    return size;
  }
  static QImage decode(const std::string& bytes) {
    QImage image;
    image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
    return image;
  }
  static std::shared_ptr<QSvgRenderer> svg(const std::string& bytes) {
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    if (!QMimeDatabase().mimeTypeForData(data).inherits(QStringLiteral("image/svg+xml"))) return nullptr;
    auto renderer = std::make_shared<QSvgRenderer>(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return renderer->isValid() ? renderer : nullptr;
  }
  QImage render(QSize size) const {
    if (!svg_) return image_.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    svg_->render(&painter);
    return image;
  }

  QImage image_;
  std::shared_ptr<QSvgRenderer> svg_;
  // What acceptsBytes made of the bytes it was given last.
  struct Checked {
    std::shared_ptr<QSvgRenderer> svg;
    QImage image;
  };
  mutable Checked checked_;
};

}  // namespace

OleKind olePictureKind() {
  OleKind kind;
  kind.clsid = CLSID_KonferraPicture;
  kind.progId = "Konferra.Picture";
  kind.fullName = "Konferra Picture";
  kind.shortName = "Picture";
  kind.verbs = {{0, "&Edit", 0, OLEVERBATTRIB_ONCONTAINERMENU}};
  kind.iconName = "olepicture";
  // The two keep the same streams: any picture is also a file.
  kind.convertsTo = {CLSID_KonferraPackage};
  kind.make = makeOleObject<Picture>;
  return kind;
}
