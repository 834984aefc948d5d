// The clipboard's program side: reading and writing objects, text and
// pictures.
#include "foundation/pictures/vclipboard.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

#include "foundation/pictures/tbitmap.h"
#include "foundation/pictures/tlivegraphic.h"
#include "platform/views/core/varchiver.h"
#include "platform/views/core/vcollect.h"
#include "platform/views/pictures/vdib.h"
#include "platform/views/pictures/vdisplay.h"
#include "platform/views/pictures/vport.h"
#include "platform/views/core/vstring.h"

namespace {

// Pictures made from foreign sizes stay within what a bitmap may be.
constexpr int kMaxPictureSide = 8192;

// Carries objects to and from the clipboard. put writes a VString as plain text and anything else
// as an archive image; get reverses this and also turns metafiles, DIBs and bitmaps into TBitMap
// pictures. Reading, writing and querying each open their own VClipboardSession and give up when
// that fails. The number of the private format is shared state: the constructor and objectFormat
// both fill it, and zero means not yet registered.
std::uint16_t gObjectFormat = 0;

// MulDiv: a * b / c rounded, 0 for c = 0 (where MulDiv answers -1).
int mulDiv(std::int64_t a, std::int64_t b, std::int64_t c) {
  if (c == 0) return 0;
  std::int64_t p = a * b;
  // Half of c is added before dividing, so ties round away from zero: 96 * 1000 / 2540 becomes
  // (96000 + 1270) / 2540 = 38.
  std::int64_t q = (p >= 0) == (c > 0) ? (std::llabs(p) + std::llabs(c) / 2) / std::llabs(c)
                                       : -((std::llabs(p) + std::llabs(c) / 2) / std::llabs(c));
  return static_cast<int>(std::clamp<std::int64_t>(q, INT32_MIN, INT32_MAX));
}

// The class name of an archived object: from two bytes in (after the mode
// byte and 'c') to the first CR or LF.
std::string archivedClassName(const std::string& data) {
  // substr(2) throws on data shorter than two bytes, so that case is answered first.
  if (data.size() < 2) return {};
  std::size_t end = data.find_first_of("\r\n", 2);
  return data.substr(2, end == std::string::npos ? std::string::npos : end - 2);
}

// A pasted graphic may name a stream that another picture owns.
void markCopies(VObject* object, int depth = 0) {
  // The depth limit ends the recursion even when a collection contains itself.
  if (!object || depth > 32) return;
  if (object->isKindOf(TLiveGraphic::classRecord())) {
    static_cast<TLiveGraphic*>(object)->markAsCopy();
  } else if (object->isKindOf(VOrdCollect::classRecord())) {
    for (VObject* item : *static_cast<VOrdCollect*>(object)) markCopies(item, depth + 1);
  } else if (object->isKindOf(VObjArray::classRecord())) {
    for (VObject* item : static_cast<VObjArray*>(object)->elements()) markCopies(item, depth + 1);
  }
}

// The one instance made at start-up registers the format for everyone.
const VClipBoard gStartupClipBoard;

}  // namespace

VClipBoard::VClipBoard() { gObjectFormat = vRegisterClipboardFormat(kObjectFormatName); }
VClipBoard::~VClipBoard() = default;

std::uint16_t VClipBoard::objectFormat() {
  // Static initialisation elsewhere may call this before gStartupClipBoard is constructed, so the
  // format is registered on demand.
  if (!gObjectFormat) gObjectFormat = vRegisterClipboardFormat(kObjectFormatName);
  return gObjectFormat;
}

bool VClipBoard::isEmpty() const {
  VClipboardSession clip;
  // A clipboard that cannot be opened counts as empty, as does one holding only pictures.
  if (!clip.isOpen()) return true;
  return !clip.isAvailable(CF_TEXT) && !clip.isAvailable(objectFormat());
}

// A requested format that is not on the clipboard falls through to the text at the end. One that
// is there but cannot be converted gives null instead, without trying the text.
std::unique_ptr<VObject> VClipBoard::get(std::uint16_t format) const {
  VClipboardSession clip;
  if (!clip.isOpen()) return nullptr;
  if (format == CF_METAFILEPICT && clip.isAvailable(CF_METAFILEPICT)) {
    auto frame = clip.metaFilePict();
    if (!frame) return nullptr;
    VPort window(vClipboardWindow());
    int width, height;
    metafilePictureSize(*frame, window.deviceCaps(), width, height);
    auto picture = std::make_unique<TBitMap>(width, height, &window);
    {
      // A metafile paints only what its records cover, so the picture is filled with white first.
      // The inner scope ends this port before playMetaFile draws into the same picture.
      VPort port(picture.get());
      VBrush white(0x00FFFFFF);
      port.brush(&white);
      port.fillRect(0, 0, width, height);
    }
    if (!clip.playMetaFile(*picture, width, height)) return nullptr;
    return picture;
  }
  if (format == CF_DIB && clip.isAvailable(CF_DIB)) {
    std::vector<std::uint8_t> dib = clip.dib();
    auto picture = std::make_unique<TBitMap>(std::span<const std::uint8_t>(dib));
    // The constructor leaves the picture empty for a bad block; the test turns that into null.
    return picture->hasBitmap() ? std::move(picture) : nullptr;
  }
  if (format == CF_BITMAP && clip.isAvailable(CF_BITMAP)) {
    int width, height;
    if (!clip.bitmapSize(width, height)) return nullptr;
    VPort window(vClipboardWindow());
    auto picture = std::make_unique<TBitMap>(width, height, &window);
    if (!clip.copyBitmap(*picture)) return nullptr;
    return picture;
  }
  std::uint16_t objectData = format ? format : objectFormat();
  if (format != CF_TEXT && clip.isAvailable(objectData)) {
    auto data = clip.data(objectData);
    if (!data) return nullptr;
    VArchiver archive;
    archive.assign(data->data(), data->size());
    std::unique_ptr<VObject> object(archive.getObject());
    // The mark keeps the pasted graphic's destructor from removing the stored stream. A graphic
    // with an empty handle loses it again when loadObject obtains a new stream for it.
    markCopies(object.get());
    return object;
  }
  if (auto text = clip.data(CF_TEXT)) return std::make_unique<VString>(*text);
  return nullptr;
}

bool VClipBoard::put(const VObject* object, std::uint32_t initialSize, bool emptyFirst, std::uint16_t format) {
  if (!object) return false;
  VClipboardSession clip;
  if (!clip.isOpen()) return false;
  // This comes after the null and session checks, so a refused call leaves the old contents in
  // place.
  if (emptyFirst) clip.empty();
  std::string data;
  std::uint16_t target;
  if (object->isKindOf(VString::classRecord())) {
    data = static_cast<const VString*>(object)->str();
    target = CF_TEXT;
  } else {
    VArchiver archive;
    archive.reserve(initialSize);
    archive.seek(0);
    archive.putObject(object, false);
    // The image is copied by its range, not as a C string, so zero bytes inside it survive.
    data.assign(archive.buffer().begin(), archive.buffer().end());
    target = format ? format : objectFormat();
  }
  // The block ends with a NUL, as readers of the text expect.
  data.push_back('\0');
  return clip.setData(target, data);
}

bool VClipBoard::holds(const VClass& c) const {
  VClipboardSession clip;
  if (!clip.isOpen()) return false;
  // When object data is present it alone decides, just as get(0) prefers it to text. The name must
  // match exactly: an object of a derived class does not count as its base.
  if (auto data = clip.data(objectFormat())) return archivedClassName(*data) == c.name();
  return &c == &VString::classRecord() && clip.isAvailable(CF_TEXT);
}

bool VClipBoard::empty() {
  VClipboardSession clip;
  return clip.isOpen() && clip.empty();
}

void metafilePictureSize(const VMetaFilePict& picture, const VDeviceCaps& caps, int& width, int& height) {
  width = height = 64;
  std::int64_t x = picture.xExt, y = picture.yExt;
  auto logical = [&](std::int64_t unitsPerMetre) {
    // 64 logical units of a metric or English mode on this device.
    width = mulDiv(64, std::int64_t{caps.horzRes} * 1000, std::int64_t{caps.horzSize} * unitsPerMetre);
    height = mulDiv(64, std::int64_t{caps.vertRes} * 1000, std::int64_t{caps.vertSize} * unitsPerMetre);
  };
  switch (picture.mapMode) {
    case MM_ISOTROPIC:
    case MM_ANISOTROPIC:
      if (x > 0 && y > 0) {
        // Positive extents are in 0.01 mm, 2540 to the inch: an extent of 1270 at 96 dots per inch
        // gives 48 pixels.
        width = mulDiv(caps.logPixelsX, x, 2540);
        height = mulDiv(caps.logPixelsY, y, 2540);
      } else if (x < 0 && y < 0 && caps.horzRes > 0 && caps.vertRes > 0) {
        // Negative extents give only a ratio, which is scaled to fit 64 device pixels a side. With
        // 1280 pixels over 320 mm and 960 over 240 mm, 64 pixels are 1600 units; extents -4 and -3
        // give sx = 400 and sy = 533, so t = 400 and the size at 96 dots per inch is 60 by 45.
        std::int64_t sx = std::int64_t{caps.horzSize} * 64 * 100 / caps.horzRes / -x;
        std::int64_t sy = std::int64_t{caps.vertSize} * 64 * 100 / caps.vertRes / -y;
        std::int64_t t = std::min(sx, sy);
        width = mulDiv(caps.logPixelsX, -(t * x), 2540);
        height = mulDiv(caps.logPixelsY, -(t * y), 2540);
      }
      break;
    case MM_LOMETRIC:
      // The argument is the mode's units per metre. On 1280 pixels over 320 mm, 64 units of 0.1 mm
      // are 6.4 mm, or 25.6 pixels, rounded to 26.
      logical(10000);
      break;  // 0.1 mm
    case MM_HIMETRIC:
      logical(100000);
      break;  // 0.01 mm
    case MM_LOENGLISH:
      logical(3937);
      break;  // 0.01 inch
    case MM_HIENGLISH:
      logical(39370);
      break;  // 0.001 inch
    case MM_TWIPS:
      logical(56693);
      break;  // 1/1440 inch
    default:
      break;  // MM_TEXT: device pixels
  }
  // mulDiv answers 0 for a device that reports no physical size; the clamp raises that to 1, so
  // the picture always has a pixel.
  width = std::clamp(width, 1, kMaxPictureSide);
  height = std::clamp(height, 1, kMaxPictureSide);
}

V_REGISTER(VClipBoard, "VClipBoard", vCreate<VClipBoard>, &VObject::classRecord());
