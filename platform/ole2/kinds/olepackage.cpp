// Package: any file, kept whole; drawn as the desktop's icon for its type
// with the file name under it.
#include "platform/ole2/kinds/olepackage.h"

#include <QIcon>
#include <QMimeDatabase>

#include "platform/views/pictures/vport.h"

namespace {

class Package final : public OleFileObject {
 public:
  Package() : OleFileObject(CLSID_KonferraPackage) {}

 protected:
  QImage renderContent() const override { return iconWithLabel(); }
  // Drawn afresh, not from the cache: the cache may be another kind's
  // (a picture converted to a package).
  bool drawContent(VPort* port, const RECT& bounds) const override {
    QSize size(bounds.right - bounds.left, bounds.bottom - bounds.top);
    if (size.isEmpty()) return false;
    return port->drawImage(iconWithLabel().scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), bounds.left,
                           bounds.top);
  }
  SIZEL naturalExtent() const override {
    QImage box = iconWithLabel();
    return {himetricOfPixels(box.width()), himetricOfPixels(box.height())};
  }
  std::string iconLabel() const override { return fileName().empty() ? OleObjectBase::iconLabel() : fileName(); }
  QImage iconPicture() const override {
    QMimeType type = QMimeDatabase().mimeTypeForName(QString::fromStdString(mimeType()));
    if (type.isValid()) {
      QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
      if (!icon.isNull()) return icon.pixmap(32, 32).toImage();
    }
    return OleObjectBase::iconPicture();
  }
};

}  // namespace

OleKind olePackageKind() {
  OleKind kind;
  kind.clsid = CLSID_KonferraPackage;
  kind.progId = "Konferra.Package";
  kind.fullName = "Konferra Package";
  kind.shortName = "Package";
  kind.verbs = {{0, "&Open", 0, OLEVERBATTRIB_ONCONTAINERMENU}};
  kind.iconName = "olepackage";
  kind.make = makeOleObject<Package>;
  return kind;
}
