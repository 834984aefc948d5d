// Bitmaps over Qt images, and the conversions between a device-independent
// block and an image.
#include "platform/views/kernel/vqstring.h"
#include "platform/views/pictures/vbitmap.h"

#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "platform/views/core/vbyteorder.h"
#include "platform/views/pictures/vdib.h"
#include "platform/views/pictures/detail/vgapalette.h"
#include "platform/views/pictures/vport.h"
#include "resources/pictures.h"

// Keeps a bitmap as one Qt image with a separately recorded depth: depth 1 is held as a monochrome
// image, depths up to 8 as an indexed one, and deeper ones as 32-bit colour. Resources, files,
// device-independent blocks and raw device bits are converted to such an image and installed
// through setImage. Painting goes straight to a 32-bit image; the others are painted on a 32-bit
// copy that beginPaint makes and the matching endPaint converts back. vDibToImage reads a block,
// getDIBits fills one laid out by its header, and vImageToDib builds a whole one through a
// temporary bitmap.
const QList<QRgb>& vgaTable() {
  static const QList<QRgb> table{qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
                                 qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
                                 qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
                                 qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
  return table;
}

namespace {

// The order fixes the meaning of a bit throughout: 0 is black, 1 is white.
const QList<QRgb>& monoTable() {
  static const QList<QRgb> table{qRgb(0, 0, 0), qRgb(255, 255, 255)};
  return table;
}

// 8-bit device pictures name palette entries we cannot know; the VGA colours
// followed by a colour cube is as good a guess as any.
const QList<QRgb>& table256() {
  static const QList<QRgb> table = [] {
    QList<QRgb> t = vgaTable();
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b) t.append(qRgb(r * 51, g * 51, b * 51));
    // The VGA colours and the cube make 16 + 216 = 232 entries; the last 24 are a grey ramp, entry
    // 232 giving 0 and entry 255 giving 255.
    while (t.size() < 256) {
      int grey = static_cast<int>((t.size() - 232) * 255 / 23);
      t.append(qRgb(grey, grey, grey));
    }
    return t;
  }();
  return table;
}

// Gives a null image for a side that is not positive or is over the limit, and callers take that
// as failure. A given image lends its colour table, so that a compatible bitmap's indices mean the
// same colours.
QImage blank(int width, int height, int depth, const QImage* like) {
  if (width <= 0 || height <= 0 || width > kDibMaxSide || height > kDibMaxSide) return {};
  QImage image;
  if (depth == 1) {
    image = QImage(width, height, QImage::Format_Mono);
    image.setColorTable(monoTable());
  } else if (depth <= 8) {
    image = QImage(width, height, QImage::Format_Indexed8);
    image.setColorTable(like && like->colorCount() ? like->colorTable() : (depth == 4 ? vgaTable() : table256()));
  } else {
    image = QImage(width, height, QImage::Format_RGB32);
  }
  // New Qt images hold undefined pixels; this sets them all to 0, which is black in the tables
  // here.
  if (!image.isNull()) image.fill(0);
  return image;
}

// The depth a bitmap compatible with the port gets: the port's bitmap's,
// or the screen's.
int compatibleDepth(VPort* port) {
  // The kind test is what makes the cast below valid, as a port's display may be something other
  // than a bitmap.
  if (port && port->display() && port->display()->isKindOf(VBitMap::classRecord())) {
    int depth = static_cast<const VBitMap*>(port->display())->depth();
    // An empty bitmap has depth 0 and falls through to the screen's depth.
    if (depth) return depth;
  }
  return 32;
}

// Each pixel goes to the nearer of black and white by a threshold, without a dither pattern.
QImage toMono(const QImage& image) {
  return image.convertToFormat(QImage::Format_Mono, monoTable(), Qt::ThresholdDither | Qt::AvoidDither);
}

}  // namespace

VBitMap::VBitMap() = default;

VBitMap::VBitMap(const char* resourceName) { loadResource(resourceName); }

VBitMap::VBitMap(int width, int height, VPort* port) {
  int depth = compatibleDepth(port);
  const VBitMap* like = port && port->display() && port->display()->isKindOf(VBitMap::classRecord())
                            ? static_cast<const VBitMap*>(port->display())
                            : nullptr;
  QImage image = blank(width, height, depth, like ? like->image() : nullptr);
  // A bad size leaves the bitmap empty, which hasBitmap tells.
  if (!image.isNull()) setImage(image, depth);
}

VBitMap::VBitMap(int width, int height, bool monochrome) {
  QImage image = blank(width, height, monochrome ? 1 : 32, nullptr);
  if (!image.isNull()) setImage(image, monochrome ? 1 : 32);
}

VBitMap::~VBitMap() = default;

void VBitMap::getSize(int& width, int& height) const {
  width = image_ ? image_->width() : 0;
  height = image_ ? image_->height() : 0;
}

// Opens are counted and fail on an empty bitmap; a close without an open is ignored.
bool VBitMap::openDC() {
  if (!image_) return false;
  ++dcOpen_;
  return true;
}

void VBitMap::closeDC() {
  if (dcOpen_ > 0) --dcOpen_;
}

bool VBitMap::hasBitmap() const { return image_ != nullptr; }

bool VBitMap::getObject(VBitmapInfo& info) const {
  if (!image_) return false;
  info.type = 0;
  info.width = static_cast<std::int16_t>(image_->width());
  info.height = static_cast<std::int16_t>(image_->height());
  // Rows are rounded up to whole 16-bit words: 10 pixels at 1 bit need 2 bytes, 3 pixels at 24
  // bits need 10.
  info.widthBytes = static_cast<std::int16_t>(((image_->width() * depth_ + 15) / 16) * 2);
  info.planes = 1;
  info.bitsPixel = static_cast<std::uint8_t>(depth_);
  return true;
}

// The depth is recorded as given, not checked against the image's format. A null image empties the
// bitmap.
void VBitMap::setImage(const QImage& image, int depth) {
  if (image.isNull()) {
    freeBitmap();
    return;
  }
  // The copy shares its pixels with the source until one of them is written to.
  image_ = std::make_unique<QImage>(image);
  depth_ = depth;
}

void VBitMap::freeBitmap() {
  image_.reset();
  surface_.reset();
  depth_ = 0;
}

void VBitMap::takeBitmap(VBitMap& other) {
  // Without this test, taking from itself would end in freeing its own image.
  if (&other == this) return;
  image_ = std::move(other.image_);
  depth_ = other.depth_;
  surface_.reset();
  other.freeBitmap();
}

namespace {

// A resource picture decoded once: a window of a thousand topics draws the
// same panel a thousand times. The images are shared, and one painted on
// gets its own copy first, so the decoded picture never changes.
struct DecodedResource {
  QImage image;
  int depth = 0;
};

// Guards the table below, which is keyed by the address of the picture entry and keeps what it has
// decoded.
std::mutex gDecodedMutex;
std::unordered_map<const KPictureEntry*, DecodedResource> gDecoded;

std::optional<DecodedResource> decodeResource(const KPictureEntry& entry) {
  const auto* bytes = static_cast<const std::uint8_t*>(entry.data);
  // The size is tested first, so that the two signature bytes are read only when they exist.
  if (entry.size > kBmpFileHeaderSize && bytes[0] == 'B' && bytes[1] == 'M') {
    const std::uint8_t* block = bytes + kBmpFileHeaderSize;
    std::size_t size = entry.size - kBmpFileHeaderSize;
    // The layout is read as well because vDibToImage returns 32-bit colour whatever the block
    // held, and the original bit count is needed below.
    auto layout = vDibLayout(block, size);
    QImage image = vDibToImage(block, size);
    if (!layout || image.isNull()) return std::nullopt;
    // Like LoadBitmap: a 1-bit picture stays monochrome, others follow the
    // screen.
    if (layout->bitCount == 1) return DecodedResource{toMono(image), 1};
    return DecodedResource{image, 32};
  }
  // Anything without the BMP signature is left to Qt's own decoders, which recognise the format
  // from the data.
  QImage image = QImage::fromData(bytes, static_cast<int>(entry.size));
  if (image.isNull()) return std::nullopt;
  if (image.depth() == 1) return DecodedResource{toMono(image), 1};
  return DecodedResource{image.convertToFormat(QImage::Format_RGB32), 32};
}

}  // namespace

bool VBitMap::loadResource(const char* name) {
  // The old picture goes first, so a failed load leaves the bitmap empty rather than unchanged.
  freeBitmap();
  const KPictureEntry* entry = name ? kFindPicture(name) : nullptr;
  if (!entry) return false;
  // Held through the decoding, so two threads asking for the same picture decode it once.
  std::lock_guard<std::mutex> lock(gDecodedMutex);
  auto it = gDecoded.find(entry);
  if (it == gDecoded.end()) {
    std::optional<DecodedResource> decoded = decodeResource(*entry);
    // A failure is not stored; the next request tries again.
    if (!decoded) return false;
    it = gDecoded.emplace(entry, std::move(*decoded)).first;
  }
  setImage(it->second.image, it->second.depth);
  return true;
}

bool VBitMap::loadFile(const std::string& path) {
  freeBitmap();
  QImageReader reader(vQString(path));
  // By what the file holds, not its name: Qt takes a ".dib" name for a
  // block without the file header, where such files hold whole .BMP files.
  reader.setDecideFormatFromContent(true);
  QImage image = reader.read();
  if (image.isNull() || image.width() > kDibMaxSide || image.height() > kDibMaxSide) return false;
  if (image.depth() == 1) setImage(toMono(image), 1);
  else setImage(image.convertToFormat(QImage::Format_RGB32), 32);
  return true;
}

// The caller's block must already hold its header, which chooses the bit count and row order. The
// size must match the bitmap's exactly, and nothing is written before these checks pass.
bool VBitMap::getDIBits(std::uint8_t* block, std::size_t size) const {
  if (!image_) return false;
  auto layout = vDibLayout(block, size);
  if (!layout || layout->width != image_->width() || layout->height != image_->height()) return false;
  const VDibLayout& l = *layout;
  // The colour table and an image whose pixels index it.
  QImage source;
  QList<QRgb> table;
  if (l.bitCount == 1) {
    source = image_->format() == QImage::Format_Mono ? *image_ : toMono(*image_);
    table = source.colorTable();
  } else if (l.bitCount <= 8) {
    // An indexed image whose table fits keeps its own indices: 16 colours go unchanged into 4 or 8
    // bits. A table of 256 does not fit 4 bits, so those pixels are matched to the VGA colours
    // instead.
    if (image_->format() == QImage::Format_Indexed8 && image_->colorCount() <= (1 << l.bitCount)) {
      source = *image_;
    } else {
      const QList<QRgb>& wanted = l.bitCount == 4 ? vgaTable() : table256();
      source = image_->convertToFormat(QImage::Format_Indexed8, wanted, Qt::ThresholdDither | Qt::AvoidDither);
    }
    table = source.colorTable();
  } else {
    source = image_->convertToFormat(QImage::Format_RGB32);
  }
  std::uint8_t* colours = block + l.headerSize;
  // Entries beyond the image's table stay black, and the unused fourth byte of an entry stays 0.
  std::memset(colours, 0, l.colourTableSize());
  for (std::uint32_t i = 0; i < l.colours && i < static_cast<std::uint32_t>(table.size()); ++i) {
    std::uint8_t* entry = colours + i * l.entrySize;
    // The block stores blue, green, red.
    entry[0] = static_cast<std::uint8_t>(qBlue(table[i]));
    entry[1] = static_cast<std::uint8_t>(qGreen(table[i]));
    entry[2] = static_cast<std::uint8_t>(qRed(table[i]));
  }
  std::uint8_t* bits = block + l.bitsOffset;
  // The 4-bit case merges half-bytes with OR and needs zeros to start from; row padding also stays
  // 0.
  std::memset(bits, 0, l.imageSize);
  for (int r = 0; r < l.height; ++r) {
    // Rows normally run from the bottom up: with height 3, stored row 0 is image row 2.
    int y = l.topDown ? r : l.height - 1 - r;
    const uchar* in = source.constScanLine(y);
    std::uint8_t* out = bits + static_cast<std::size_t>(r) * l.rowBytes;
    switch (l.bitCount) {
      case 1: {
        // Only the bytes the row uses: the image's padding is not ours to
        // store, and bits past the width stay 0.
        std::size_t used = static_cast<std::size_t>((l.width + 7) / 8);
        std::memcpy(out, in, used);
        // With width 10, two bytes are used and the mask's low byte is 0xC0, which keeps the last
        // two pixels and clears six bits.
        if (l.width % 8) out[used - 1] &= static_cast<std::uint8_t>(0xFF00 >> (l.width % 8));
        break;
      }
      case 4:
        // The even pixel takes the high half of the byte, the odd one the low half.
        for (int x = 0; x < l.width; ++x) out[x / 2] |= static_cast<std::uint8_t>((in[x] & 0x0F) << (x % 2 ? 0 : 4));
        break;
      case 8:
        std::memcpy(out, in, static_cast<std::size_t>(l.width));
        break;
      default: {
        const auto* pixels = reinterpret_cast<const QRgb*>(in);
        for (int x = 0; x < l.width; ++x) {
          QRgb p = pixels[x];
          if (l.bitCount == 16) {
            // Five bits a colour with red highest: white becomes 0x7FFF.
            vPut16(out + 2 * x,
                   static_cast<std::uint32_t>(((qRed(p) >> 3) << 10) | ((qGreen(p) >> 3) << 5) | (qBlue(p) >> 3)));
          } else {
            // Three or four bytes a pixel; at 32 bits the fourth keeps the 0 set above.
            std::uint8_t* o = out + x * (l.bitCount / 8);
            o[0] = static_cast<std::uint8_t>(qBlue(p));
            o[1] = static_cast<std::uint8_t>(qGreen(p));
            o[2] = static_cast<std::uint8_t>(qRed(p));
          }
        }
      }
    }
  }
  return true;
}

// The image takes the depth of the port's bitmap, or 32. Unlike the loading methods, a failure
// here leaves the old picture in place.
bool VBitMap::createDIBitmap(const std::uint8_t* block, std::size_t size, VPort* port) {
  QImage image = vDibToImage(block, size);
  if (image.isNull()) return false;
  int depth = compatibleDepth(port);
  if (depth == 1) setImage(toMono(image), 1);
  else if (depth <= 8)
    setImage(image.convertToFormat(QImage::Format_Indexed8, depth == 4 ? vgaTable() : table256()), depth);
  else setImage(image, 32);
  return true;
}

// Reads bits in the device's own layout: rows from the top down, each widthBytes long. All checks
// come before the first read, and a failure keeps the old picture.
bool VBitMap::createIndirect(const VBitmapInfo& info, const std::uint8_t* bits, std::size_t count) {
  int width = info.width, height = info.height, planes = info.planes, bpp = info.bitsPixel;
  bool planar = planes == 4 && bpp == 1;  // the planes of a 16-colour screen
  if (!bits || width <= 0 || height <= 0 || (planes != 1 && !planar)) return false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
  std::size_t need = static_cast<std::size_t>(((width * bpp + 15) / 16) * 2);
  // The field is signed, so it is read back as unsigned to keep widths above 32767 from turning
  // negative.
  std::size_t rowBytes = static_cast<std::size_t>(static_cast<std::uint16_t>(info.widthBytes));
  // A row may be longer than its pixels need but not shorter, and all rows of all planes must lie
  // within count.
  if (rowBytes < need || rowBytes * static_cast<std::size_t>(height) * static_cast<std::size_t>(planes) > count)
    return false;
  int depth = planes * bpp;
  QImage image = blank(width, height, depth, nullptr);
  if (image.isNull()) return false;
  for (int y = 0; y < height; ++y) {
    uchar* out = image.scanLine(y);
    if (planar) {
      for (int x = 0; x < width; ++x) {
        int index = 0;
        for (int p = 0; p < 4; ++p) {
          // The four planes of one row follow each other before the next row starts: with 10 bytes
          // a row, row 2 of plane 1 begins at byte 90.
          const std::uint8_t* row = bits + (static_cast<std::size_t>(y) * 4 + p) * rowBytes;
          // Plane 0 gives the lowest bit of the index, so a pixel set in planes 0 and 3 has index
          // 9.
          if (row[x / 8] & (0x80 >> (x % 8))) index |= 1 << p;
        }
        out[x] = static_cast<uchar>(index);
      }
      continue;
    }
    const std::uint8_t* in = bits + static_cast<std::size_t>(y) * rowBytes;
    switch (bpp) {
      case 1:
        // Copies only the needed bytes, as the source rows may be longer than the image's.
        std::memcpy(out, in, need);
        break;
      case 4:
        for (int x = 0; x < width; ++x) out[x] = static_cast<uchar>(x % 2 ? in[x / 2] & 0x0F : in[x / 2] >> 4);
        break;
      case 8:
        std::memcpy(out, in, static_cast<std::size_t>(width));
        break;
      default: {
        auto* pixels = reinterpret_cast<QRgb*>(out);
        for (int x = 0; x < width; ++x) {
          if (bpp == 16) {
            unsigned v = vGet16(in + 2 * x);
            // Device pixels have six bits of green, unlike the five in a 16-bit block; each part
            // is scaled so that its maximum gives 255.
            pixels[x] = qRgb(((v >> 11) & 31) * 255 / 31, ((v >> 5) & 63) * 255 / 63, (v & 31) * 255 / 31);
          } else {
            const std::uint8_t* p = in + x * (bpp / 8);
            pixels[x] = qRgb(p[2], p[1], p[0]);
          }
        }
      }
    }
  }
  setImage(image, depth);
  return true;
}

QPaintDevice* VBitMap::beginPaint() {
  if (!image_) return nullptr;
  // Nested calls are counted and get the same device, so their painting adds up on one picture.
  if (painting_++ > 0) return surface_ ? surface_.get() : image_.get();
  if (image_->format() == QImage::Format_RGB32) return image_.get();
  // Qt cannot paint on an indexed image, so drawing goes to a 32-bit copy, which is also used for
  // monochrome.
  surface_ = std::make_unique<QImage>(image_->convertToFormat(QImage::Format_RGB32));
  return surface_.get();
}

void VBitMap::endPaint() {
  // Only the outermost end converts back; a 32-bit bitmap has no surface and is already up to
  // date.
  if (painting_ == 0 || --painting_ > 0 || !surface_ || !image_) return;
  // Colours mixed while painting are brought back to black and white here, or below to the
  // bitmap's own colour table.
  if (depth_ == 1) *image_ = toMono(*surface_);
  else *image_ = surface_->convertToFormat(QImage::Format_Indexed8, image_->colorTable(), Qt::ThresholdDither);
  surface_.reset();
}

const QPaintDevice* VBitMap::device() const { return image_.get(); }

V_REGISTER(VBitMap, "VBitMap", vCreate<VBitMap>, &VDisplay::classRecord());

// The result is 32-bit colour for every bit count; a block that vDibLayout refuses gives a null
// image.
QImage vDibToImage(const std::uint8_t* block, std::size_t size) {
  auto layout = vDibLayout(block, size);
  if (!layout) return {};
  const VDibLayout& l = *layout;
  // A pixel may name an entry past the table: it shows black, never reads on.
  QList<QRgb> table(l.bitCount <= 8 ? (1 << l.bitCount) : 0, qRgb(0, 0, 0));
  for (std::uint32_t i = 0; i < l.colours && i < static_cast<std::uint32_t>(table.size()); ++i) {
    const std::uint8_t* e = block + l.headerSize + i * l.entrySize;
    table[static_cast<qsizetype>(i)] = qRgb(e[2], e[1], e[0]);
  }
  QImage image(l.width, l.height, QImage::Format_RGB32);
  if (image.isNull()) return {};
  for (int r = 0; r < l.height; ++r) {
    int y = l.topDown ? r : l.height - 1 - r;
    const std::uint8_t* in = block + l.bitsOffset + static_cast<std::size_t>(r) * l.rowBytes;
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < l.width; ++x) {
      switch (l.bitCount) {
        case 1:
          // The leftmost pixel is the highest bit: pixel 10 is in byte 1, shifted down by 5.
          out[x] = table[(in[x / 8] >> (7 - x % 8)) & 1];
          break;
        case 4:
          out[x] = table[(in[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F];
          break;
        case 8:
          out[x] = table[in[x]];
          break;
        case 16: {
          unsigned v = vGet16(in + 2 * x);
          // The five bits of each colour are scaled to the full range: 31 gives 255, 16 gives 131.
          out[x] = qRgb(((v >> 10) & 31) * 255 / 31, ((v >> 5) & 31) * 255 / 31, (v & 31) * 255 / 31);
          break;
        }
        default: {
          const std::uint8_t* p = in + x * (l.bitCount / 8);
          out[x] = qRgb(p[2], p[1], p[0]);
        }
      }
    }
  }
  return image;
}

std::vector<std::uint8_t> vImageToDib(const QImage& image, std::uint16_t bitCount) {
  if (image.isNull()) return {};
  std::vector<std::uint8_t> block = vDibInfoHeader(image.width(), image.height(), bitCount);
  // Makes room behind the header for a colour table of 4-byte entries and the pixels, whose size
  // in bytes the header holds at offset 20.
  block.resize(kDibInfoHeaderSize + 4 * vDibColourCount(kDibInfoHeaderSize, bitCount, 0) + vGet32(&block[20]));
  VBitMap holder;
  // The image goes through a bitmap so that getDIBits does the packing; one-bit images stay
  // monochrome, others pass as 32-bit colour.
  holder.setImage(image.depth() == 1 ? toMono(image) : image.convertToFormat(QImage::Format_RGB32),
                  image.depth() == 1 ? 1 : 32);
  if (!holder.getDIBits(block.data(), block.size())) return {};
  return block;
}
