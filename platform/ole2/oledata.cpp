// Data objects over MIME data and the calls that make objects from them.
#include "platform/ole2/oledata.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QUrl>
#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/ole2/detail/olebuiltin.h"
#include "platform/ole2/olekinds.h"
#include "platform/views/kernel/vqstring.h"
#include "platform/views/pictures/vbitmap.h"

namespace {

// Handled apart from the other image types: it is kept out of the raster types and offered as
// CF_METAFILEPICT instead.
constexpr const char* kSvgType = "image/svg+xml";

struct FileFormats {
  CLIPFORMAT fileName = vRegisterClipboardFormat("FileName");
  CLIPFORMAT embeddedObject = vRegisterClipboardFormat("Embedded Object");
  CLIPFORMAT embedSource = vRegisterClipboardFormat("Embed Source");
  CLIPFORMAT linkSource = vRegisterClipboardFormat("Link Source");
  CLIPFORMAT objectDescriptor = vRegisterClipboardFormat("Object Descriptor");
};
// The formats are registered on the first call, and later calls get the same numbers.
const FileFormats& fileFormats() {
  static const FileFormats formats;
  return formats;
}

bool isRasterType(const QString& type) { return type.startsWith("image/") && type != kSvgType; }

// The picture of the data: the toolkit's own image, else the first image
// type that decodes.
QImage imageOf(const QMimeData& mime) {
  // An image that is announced may still convert to a null QImage; the encoded types below are
  // then tried in the order the data list them.
  if (mime.hasImage()) {
    QImage image = qvariant_cast<QImage>(mime.imageData());
    if (!image.isNull()) return image;
  }
  for (const QString& type : mime.formats()) {
    if (!isRasterType(type)) continue;
    QImage image;
    if (image.loadFromData(mime.data(type))) return image;
  }
  return {};
}

// Judges by type names alone and decodes nothing, so a query stays cheap. A yes here does not
// promise that imageOf gets an image, which is why GetData checks again.
bool hasRaster(const QMimeData& mime) {
  if (mime.hasImage()) return true;
  for (const QString& type : mime.formats())
    if (isRasterType(type)) return true;
  return false;
}

// Keeps the order of the URLs and drops remote ones, so the result can be empty although the data
// have URLs.
std::vector<std::string> localFiles(const QMimeData& mime) {
  std::vector<std::string> files;
  if (!mime.hasUrls()) return files;
  for (const QUrl& url : mime.urls())
    if (url.isLocalFile() && !url.toLocalFile().isEmpty()) files.push_back(vUtf8(url.toLocalFile()));
  return files;
}

std::vector<std::uint8_t> bytesOf(std::string_view text, bool terminate) {
  std::vector<std::uint8_t> bytes(text.begin(), text.end());
  if (terminate) bytes.push_back(0);
  return bytes;
}

// Little-endian, lowest byte first: 0x0134 becomes 34 01 00 00. The block must already reach to at
// + 4, since nothing is appended here.
void put32(std::vector<std::uint8_t>& block, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) block[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The descriptor of the object a file becomes: its class, drawn as its
// content, named by its kind's full type and by the file it is made of.
std::vector<std::uint8_t> objectDescriptor(const std::string& file) {
  // The fixed header comes first, zeroed, so that fields not set below read as 0. The two names
  // are appended behind it and found by their offsets from the start of the block.
  std::vector<std::uint8_t> block(kObjectDescriptorSize, 0);
  const CLSID& clsid = isPictureFile(file) ? CLSID_KonferraPicture : CLSID_KonferraPackage;
  auto id = guidBytes(clsid);
  std::memcpy(&block[4], id.data(), id.size());
  put32(block, kObjectDescriptorAspectOffset, DVASPECT_CONTENT);
  const OleKind* kind = oleKindOf(clsid);
  // The offset is the block's size just before the text is appended. With a header of H bytes and
  // the type "Abc", the type starts at H, its NUL is at H + 3 and the source name starts at H + 4.
  put32(block, kObjectDescriptorTypeOffset, static_cast<std::uint32_t>(block.size()));
  // A class without a known kind gives an empty name: the offset then points at a lone NUL.
  const std::string type = kind ? kind->fullName : std::string();
  block.insert(block.end(), type.begin(), type.end());
  block.push_back(0);
  put32(block, kObjectDescriptorSourceOffset, static_cast<std::uint32_t>(block.size()));
  block.insert(block.end(), file.begin(), file.end());
  block.push_back(0);
  // The total size goes in last, because both names have to be in the block before it is known.
  put32(block, 0, static_cast<std::uint32_t>(block.size()));
  return block;
}

// One data object over one of three sources: a file list of its own, the live clipboard, or
// borrowed MIME data. A set files_ wins over the other two, and clipboard_ over mime_. GetData and
// QueryGetData both go through files() and mime(), so they see the same source.
class MimeDataObject final : public OleCounted<IDataObject, IID_IDataObject> {
 public:
  // The MIME data are borrowed and not deleted here. Their owner must call oleForgetMimeData
  // before they go away if the object may still be held.
  static MimeDataObject* onMime(const QMimeData* mime) {
    auto* object = new MimeDataObject;
    object->mime_ = mime;
    return object;
  }
  // Keeps no pointer to the clipboard's data: mime() asks for them on each call, so the object
  // follows the clipboard when its content changes.
  static MimeDataObject* onClipboard() {
    auto* object = new MimeDataObject;
    object->clipboard_ = true;
    return object;
  }
  static MimeDataObject* onFile(std::string path) {
    auto* object = new MimeDataObject;
    object->files_ = std::vector<std::string>{std::move(path)};
    return object;
  }

  // Cuts the object off from its source while others may still hold it. The empty but set files_
  // stops files() from looking further and mime() gives null, so from then on every format is
  // answered with DV_E_FORMATETC.
  void forget() {
    mime_ = nullptr;
    clipboard_ = false;
    files_ = std::vector<std::string>{};
  }

  std::vector<std::string> files() const {
    if (files_) return *files_;
    const QMimeData* data = mime();
    return data ? localFiles(*data) : std::vector<std::string>{};
  }

  HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (!format || !medium) return E_INVALIDARG;
    *medium = STGMEDIUM{};
    // Settles format, aspect and medium before anything is built. On failure the caller is left
    // with the empty medium set above.
    if (HRESULT hr = QueryGetData(format); hr != S_OK) return hr;
    const FileFormats& f = fileFormats();
    CLIPFORMAT cf = format->cfFormat;
    // Files come before everything else: while there are any, text and pictures of the same data
    // are not offered. Just the first file is described; oleSplitFiles gives each of several files
    // an object of its own.
    if (std::vector<std::string> offered = files(); !offered.empty()) {
      if (cf == f.fileName) *medium = oleMemoryMedium(bytesOf(offered.front(), true));
      else if (cf == f.objectDescriptor) *medium = oleMemoryMedium(objectDescriptor(offered.front()));
      // The storages and streams of the object formats are never handed
      // out: OleCreateFromData and OleCreateLinkFromData read the file.
      else return E_NOTIMPL;
      return S_OK;
    }
    // Relies on the query above: without files, mediumOf offers nothing when mime() is null, so
    // that case has already returned.
    const QMimeData& mime = *this->mime();
    switch (cf) {
      case CF_TEXT:
        *medium = oleMemoryMedium(bytesOf(vUtf8(mime.text()), true));
        return S_OK;
      case CF_DIB: {
        std::vector<std::uint8_t> dib = vImageToDib(imageOf(mime), 24);
        if (dib.empty()) return E_OUTOFMEMORY;
        *medium = oleMemoryMedium(std::move(dib));
        return S_OK;
      }
      case CF_BITMAP: {
        QImage image = imageOf(mime);
        // Reached when a raster type was announced but none of the data decoded.
        if (image.isNull()) return E_OUTOFMEMORY;
        auto* bitmap = new VBitMap;
        // RGB32 has no alpha channel, so transparency is not carried over. The bitmap belongs to
        // the medium from here on, and ReleaseStgMedium deletes it by its TYMED_GDI tag.
        bitmap->setImage(image.convertToFormat(QImage::Format_RGB32), 24);
        medium->tymed = TYMED_GDI;
        medium->data = bitmap;
        return S_OK;
      }
      case CF_METAFILEPICT: {
        auto* picture = new OleMetaFilePict;
        // The picture travels as its SVG text, not as a real metafile; readers get at it through
        // oleMetaFilePictOf.
        picture->svg = mime.data(kSvgType).toStdString();
        picture->frame = vSvgFrame(picture->svg);
        medium->tymed = TYMED_MFPICT;
        medium->data = picture;
        return S_OK;
      }
      default: {
        QByteArray bytes = mime.data(vQString(vClipboardMimeType(cf)));
        *medium = oleMemoryMedium(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        return S_OK;
      }
    }
  }
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }

  // A tymed of 0 accepts whatever medium the format comes in; otherwise one common bit is enough.
  // CF_DIB asked for with TYMED_GDI alone gives DV_E_TYMED, because it is offered in
  // TYMED_HGLOBAL.
  HRESULT QueryGetData(FORMATETC* format) override {
    if (!format) return E_INVALIDARG;
    DWORD medium = mediumOf(format->cfFormat);
    if (!medium) return DV_E_FORMATETC;
    if (format->dwAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    if (format->tymed && !(format->tymed & medium)) return DV_E_TYMED;
    return S_OK;
  }
  HRESULT GetCanonicalFormatEtc(FORMATETC* format, FORMATETC* out) override {
    if (!format || !out) return E_INVALIDARG;
    *out = *format;
    // GetData does not look at the target device, so the canonical form names none.
    out->ptd = nullptr;
    return hresult(0x00040130);  // DATA_S_SAMEFORMATETC
  }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC** out) override {
    if (out) *out = nullptr;
    // Formats cannot be listed; a caller has to ask for each one with QueryGetData.
    return E_NOTIMPL;
  }
  HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD* connection) override {
    if (connection) *connection = 0;
    return OLE_E_ADVISENOTSUPPORTED;
  }
  HRESULT DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT EnumDAdvise(IEnumSTATDATA** out) override {
    if (out) *out = nullptr;
    return OLE_E_ADVISENOTSUPPORTED;
  }

 private:
  MimeDataObject() = default;

  const QMimeData* mime() const {
    if (!clipboard_) return mime_;
    // Qt's clipboard needs a QGuiApplication; without one the object behaves as if it had no data.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    return app ? QGuiApplication::clipboard()->mimeData() : nullptr;
  }

  // The medium a format is offered in, 0 when it is not offered.
  DWORD mediumOf(CLIPFORMAT cf) const {
    const FileFormats& f = fileFormats();
    if (!files().empty()) {
      if (cf == f.fileName || cf == f.objectDescriptor) return TYMED_HGLOBAL;
      // This answer lets OleQueryCreateFromData see an object in the data, although GetData
      // refuses the storage itself.
      if (cf == f.embeddedObject || cf == f.embedSource) return TYMED_ISTORAGE;
      if (cf == f.linkSource) return TYMED_ISTREAM;
      return 0;
    }
    const QMimeData* data = mime();
    if (!data) return 0;
    switch (cf) {
      case CF_TEXT:
        return data->hasText() ? TYMED_HGLOBAL : 0;
      case CF_DIB:
        return hasRaster(*data) ? TYMED_HGLOBAL : 0;
      case CF_BITMAP:
        return hasRaster(*data) ? TYMED_GDI : 0;
      case CF_METAFILEPICT:
        return data->hasFormat(kSvgType) ? TYMED_MFPICT : 0;
      default: {
        // Registered formats start at 0xC000. Predefined ones below that, other than the cases
        // above, have no MIME type to look up.
        if (cf < 0xC000) return 0;
        std::string type = vClipboardMimeType(cf);
        return !type.empty() && data->hasFormat(vQString(type)) ? TYMED_HGLOBAL : 0;
      }
    }
  }

  const QMimeData* mime_ = nullptr;
  bool clipboard_ = false;
  // Unset means the files come from the MIME data; set but empty means there are none, as after
  // forget().
  std::optional<std::vector<std::string>> files_;
};

// Null for a data object of another class, and for a null pointer too.
MimeDataObject* ours(IDataObject* data) { return dynamic_cast<MimeDataObject*>(data); }

// A medium of 0 asks for the format in any medium. Null data offer nothing.
bool offers(IDataObject* data, CLIPFORMAT format, DWORD medium) {
  FORMATETC query;
  query.cfFormat = format;
  query.tymed = medium;
  return data && data->QueryGetData(&query) == S_OK;
}

// The first file the data name in "FileName".
std::optional<std::string> fileNameOf(IDataObject* data) {
  STGMEDIUM medium;
  if (failed(OleStdGetData(data, fileFormats().fileName, nullptr, DVASPECT_CONTENT, &medium))) return std::nullopt;
  std::optional<std::string> name;
  // A foreign object may answer in another medium; that counts as no name, and the medium is still
  // released below.
  if (const OleMemory* block = oleMemoryOf(medium)) {
    const auto& b = block->bytes;
    // The name ends at the first NUL, or at the end of the block if there is none, so padding
    // behind it is ignored. An empty name counts as none.
    auto end = std::find(b.begin(), b.end(), std::uint8_t{0});
    if (end != b.begin()) name = std::string(b.begin(), end);
  }
  ReleaseStgMedium(&medium);
  return name;
}

}  // namespace

// The medium owns the new block; whoever receives it must end with ReleaseStgMedium.
STGMEDIUM oleMemoryMedium(std::vector<std::uint8_t> bytes) {
  STGMEDIUM medium;
  medium.tymed = TYMED_HGLOBAL;
  medium.data = new OleMemory{std::move(bytes)};
  return medium;
}

// The tag is checked before the cast because it alone tells what data points to. The pointer
// returned lives no longer than the medium's content.
const OleMemory* oleMemoryOf(const STGMEDIUM& medium) {
  return medium.tymed == TYMED_HGLOBAL ? static_cast<const OleMemory*>(medium.data) : nullptr;
}

const OleMetaFilePict* oleMetaFilePictOf(const STGMEDIUM& medium) {
  return medium.tymed == TYMED_MFPICT ? static_cast<const OleMetaFilePict*>(medium.data) : nullptr;
}

VBitMap* oleBitmapOf(const STGMEDIUM& medium) {
  return medium.tymed == TYMED_GDI ? static_cast<VBitMap*>(medium.data) : nullptr;
}

// With pUnkForRelease set, the data belong to that object and are not deleted here. Otherwise
// tymed picks the type to delete, which must match what GetData and oleMemoryMedium allocated. The
// medium is emptied at the end, so a second call does nothing.
void ReleaseStgMedium(STGMEDIUM* medium) {
  if (!medium) return;
  if (medium->pUnkForRelease) {
    medium->pUnkForRelease->Release();
  } else if (medium->data) {
    switch (medium->tymed) {
      case TYMED_HGLOBAL:
        delete static_cast<OleMemory*>(medium->data);
        break;
      case TYMED_MFPICT:
        delete static_cast<OleMetaFilePict*>(medium->data);
        break;
      case TYMED_GDI:
        delete static_cast<VBitMap*>(medium->data);
        break;
      case TYMED_ISTREAM:
      case TYMED_ISTORAGE:
        static_cast<IUnknown*>(medium->data)->Release();
        break;
      default:
        break;
    }
  }
  *medium = STGMEDIUM{};
}

IDataObject* oleDataObjectOnMime(const QMimeData* data) { return MimeDataObject::onMime(data); }

// Null and foreign data objects are ignored.
void oleForgetMimeData(IDataObject* data) {
  if (MimeDataObject* object = ours(data)) object->forget();
}

HRESULT OleGetClipboard(IDataObject** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return E_FAIL;
  *out = MimeDataObject::onClipboard();
  return S_OK;
}

std::vector<std::string> oleOfferedFiles(IDataObject* data) {
  // Our own object can list all its files; a foreign one is asked for "FileName", which yields one
  // at most.
  if (MimeDataObject* object = ours(data)) return object->files();
  std::vector<std::string> files;
  if (std::optional<std::string> name = fileNameOf(data)) files.push_back(*name);
  return files;
}

std::vector<IDataObject*> oleSplitFiles(IDataObject* data) {
  std::vector<IDataObject*> pieces;
  if (!data) return pieces;
  std::vector<std::string> files = oleOfferedFiles(data);
  // With no file or just one there is nothing to split, so the object itself is the single piece.
  // The added reference lets the caller release it like any other piece. Three files give three
  // new objects, which hold their paths and no longer depend on the source.
  if (files.size() < 2) {
    data->AddRef();
    pieces.push_back(data);
    return pieces;
  }
  for (std::string& file : files) pieces.push_back(MimeDataObject::onFile(std::move(file)));
  return pieces;
}

// An object is preferred to a picture: OLE_S_STATIC says that a static picture is all the data can
// give, and S_FALSE that there is neither.
HRESULT OleQueryCreateFromData(IDataObject* data) {
  const FileFormats& f = fileFormats();
  if (offers(data, f.embeddedObject, 0) || offers(data, f.embedSource, 0)) return S_OK;
  for (CLIPFORMAT picture : {CF_METAFILEPICT, CF_DIB, CF_BITMAP})
    if (offers(data, picture, 0)) return OLE_S_STATIC;
  return S_FALSE;
}

HRESULT OleQueryLinkFromData(IDataObject* data) { return offers(data, fileFormats().linkSource, 0) ? S_OK : S_FALSE; }

HRESULT OleCreateFromData(IDataObject* data, const IID& iid, DWORD render, FORMATETC* format, IOleClientSite* site,
                          IStorage* storage, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!data) return E_INVALIDARG;
  const FileFormats& f = fileFormats();
  // Pictures alone are refused here, even though OleQueryCreateFromData answers OLE_S_STATIC for
  // them.
  if (!offers(data, f.embeddedObject, 0) && !offers(data, f.embedSource, 0)) return DV_E_FORMATETC;
  std::optional<std::string> file = fileNameOf(data);
  // The object is made from the file and not from the offered storage, so data that name no file
  // cannot be used.
  if (!file) return DV_E_FORMATETC;
  return OleCreateFromFile(CLSID_NULL, file->c_str(), iid, render, format, site, storage, out);
}

HRESULT OleCreateLinkFromData(IDataObject* data, const IID& iid, DWORD render, FORMATETC* format, IOleClientSite* site,
                              IStorage* storage, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!data) return E_INVALIDARG;
  if (OleQueryLinkFromData(data) != S_OK) return DV_E_FORMATETC;
  std::optional<std::string> file = fileNameOf(data);
  if (!file) return DV_E_FORMATETC;
  return OleCreateLinkToFile(file->c_str(), iid, render, format, site, storage, out);
}

// The order of the entries is the priority: the result is the index of the first one the data
// offer. Null arguments, an empty list and no match all give -1.
int OleStdGetPriorityClipboardFormat(IDataObject* data, const OLEUIPASTEENTRY* entries, int count) {
  if (!data || !entries) return -1;
  for (int i = 0; i < count; ++i) {
    FORMATETC query = entries[i].fmtetc;
    if (data->QueryGetData(&query) == S_OK) return i;
  }
  return -1;
}

HRESULT OleStdGetData(IDataObject* data, CLIPFORMAT format, void* targetDevice, DWORD aspect, STGMEDIUM* medium) {
  if (!medium) return E_POINTER;
  *medium = STGMEDIUM{};
  if (!data) return E_INVALIDARG;
  FORMATETC query;
  query.cfFormat = format;
  query.ptd = targetDevice;
  query.dwAspect = aspect;
  // Storages and streams are left out, so asking a MimeDataObject for "Embed Source" this way
  // gives DV_E_TYMED.
  query.tymed = TYMED_HGLOBAL | TYMED_MFPICT | TYMED_GDI;
  return data->GetData(&query, medium);
}

bool OleStdReadObjectDescriptor(IDataObject* data, std::string* fullType, std::string* source) {
  if (!data) return false;
  STGMEDIUM medium;
  if (failed(OleStdGetData(data, vRegisterClipboardFormat("Object Descriptor"), nullptr, DVASPECT_CONTENT, &medium)))
    return false;
  const OleMemory* block = oleMemoryOf(medium);
  // The whole header must be there before name() reads an offset from it. A shorter block answers
  // false and leaves both outputs as they were.
  bool read = block && block->bytes.size() >= kObjectDescriptorSize;
  // A name is a NUL-ended text at the offset given, inside the block.
  auto name = [&](std::size_t field) {
    const std::vector<std::uint8_t>& b = block->bytes;
    std::uint32_t at = static_cast<std::uint32_t>(b[field]) | static_cast<std::uint32_t>(b[field + 1]) << 8 |
                       static_cast<std::uint32_t>(b[field + 2]) << 16 | static_cast<std::uint32_t>(b[field + 3]) << 24;
    std::string text;
    // An offset of 0 means no name, and one past the end gives an empty text: 500 in a block of
    // 120 bytes reads nothing. A missing NUL stops at the end of the block.
    for (std::size_t i = at; at != 0 && i < b.size() && b[i] != 0; ++i) text += static_cast<char>(b[i]);
    return text;
  };
  if (read && fullType) *fullType = name(kObjectDescriptorTypeOffset);
  if (read && source) *source = name(kObjectDescriptorSourceOffset);
  // Released after the names are copied, since the block belongs to the medium.
  ReleaseStgMedium(&medium);
  return read;
}
