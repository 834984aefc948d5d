// Pictures: the DIB copy, display sizes, drawing, .BMP files, copies and
// the archive form.
#include "foundation/pictures/tbitmap.h"

#include <algorithm>
#include <cstring>

#include "platform/views/core/varchiver.h"
#include "platform/views/core/vbyteorder.h"
#include "platform/views/pictures/vdib.h"
#include "platform/views/pictures/vport.h"
#include "platform/views/core/vstream.h"

namespace {

// Whether `size` bytes of a block can still follow: a text archive writes
// four bytes as one number line of at least three characters.
bool blockCanFollow(VArchiver& archive, std::int32_t size) {
  if (archive.isText() && size % 4 == 0) return archive.checkCount(size / 4, 3);
  return archive.checkCount(size, 1);
}

// The archive form's two leading longs.
constexpr std::int32_t kFormFirst = 2;
constexpr std::int32_t kFormSecond = 157;

// Pieces of a file write, as the format has always been written.
constexpr std::size_t kWritePiece = 32767;

// Whether a text archive's block is raw bytes: a DIB begins with its
// header's 32-bit size, whose upper three bytes are 0. Older text images
// held the block as number lines or escaped characters, where a 0 byte
// never appears.
bool rawBlockFollows(VArchiver& archive) {
  std::uint8_t head[4] = {1, 1, 1, 1};
  return archive.peek(head, sizeof head) == sizeof head && head[1] == 0 && head[2] == 0 && head[3] == 0;
}

}  // namespace

TBitMap::TBitMap() = default;
TBitMap::TBitMap(const char* resourceName) : VBitMap(resourceName) {}
TBitMap::TBitMap(int width, int height, VPort* port) : VBitMap(width, height, port) {}
TBitMap::TBitMap(int width, int height, bool monochrome) : VBitMap(width, height, monochrome) {}

TBitMap::TBitMap(std::span<const std::uint8_t> dib) {
  if (dib.empty()) return;
  std::vector<std::uint8_t> copy(dib.begin(), dib.end());
  if (createFromDIB(copy.data(), copy.size(), nullptr)) dib_ = std::move(copy);
}

TBitMap::~TBitMap() = default;

void TBitMap::makeEmpty() {
  dib_.clear();
  freeBitmap();
}

std::span<const std::uint8_t> TBitMap::getDIB() const {
  if (!dib_.empty()) return dib_;
  VBitmapInfo info;
  if (!getObject(info)) return {};
  int depth = info.planes * info.bitsPixel;
  std::uint16_t bitCount = depth <= 1 ? 1 : depth <= 4 ? 4 : depth <= 8 ? 8 : 24;
  std::vector<std::uint8_t> block = vDibInfoHeader(info.width, info.height, bitCount);
  std::uint32_t imageSize = vGet32(&block[20]);
  block.resize(kDibInfoHeaderSize + 4 * vDibColourCount(kDibInfoHeaderSize, bitCount, 0) + imageSize);
  if (!getDIBits(block.data(), block.size())) return {};
  dib_ = std::move(block);
  return dib_;
}

bool TBitMap::createFromDIB(const std::uint8_t* dib, std::size_t size, VPort* port) {
  if (!dib) return false;
  return createDIBitmap(dib, size, port);
}

void TBitMap::displaySize(VPort* port, int& width, int& height) const {
  // The bitmap's own pixels, not a subclass's idea of its size.
  VBitMap::getSize(width, height);
  VDeviceCaps caps = port ? port->deviceCaps() : VPort::screenCaps();
  width = static_cast<int>(width * caps.logPixelsX / 100.0);
  height = static_cast<int>(height * caps.logPixelsY / 100.0);
}

bool TBitMap::drawDIB(VPort* port, int x, int y) {
  if (!port || !port->hasDevice()) return false;
  auto dib = getDIB();
  auto layout = vDibLayout(dib.data(), dib.size());
  if (!layout) return false;
  int width, height;
  displaySize(port, width, height);
  port->save();
  int old = port->stretchMode(COLORONCOLOR);
  port->stretchDIBits(x, y, width, height, 0, 0, layout->width, layout->height, dib.data(), dib.size(), SRCCOPY);
  port->stretchMode(old);
  port->restore();
  return true;
}

bool TBitMap::stretchDraw(VPort* port, int x, int y, int width, int height) {
  if (!port || !hasBitmap() || !port->hasDevice() || !openDC()) return false;
  int w, h;
  VBitMap::getSize(w, h);
  port->save();
  port->stretchMode(COLORONCOLOR);
  bool drawn = port->stretchBitmap(*this, 0, 0, w, h, x, y, width, height, SRCCOPY);
  port->restore();
  closeDC();
  return drawn;
}

bool TBitMap::drawFitted(VPort* port, int x, int y, int width, int height) {
  if (!port || !hasBitmap() || width <= 0 || height <= 0) return false;
  int w, h;
  getSize(w, h);
  if (w <= 0 || h <= 0) return false;
  // Compared and scaled in integers: the picture is relatively taller when
  // h / height >= w / width.
  if (std::int64_t{h} * width >= std::int64_t{w} * height) {
    int drawn = static_cast<int>(std::int64_t{w} * height / h);
    return stretchDraw(port, x + (width - drawn) / 2, y, drawn, height);
  }
  int drawn = static_cast<int>(std::int64_t{h} * width / w);
  return stretchDraw(port, x, y + (height - drawn) / 2, width, drawn);
}

std::unique_ptr<VString> TBitMap::fileType() const { return std::make_unique<VString>("BMP"); }

bool TBitMap::writeFile(const std::string& path) {
  auto dib = getDIB();
  auto layout = vDibLayout(dib.data(), dib.size());
  if (!layout) return false;
  VFile file;
  if (!file.open(path, VFile::Create)) return false;
  std::uint8_t header[kBmpFileHeaderSize] = {'B', 'M'};
  vPut32(header + 2, kBmpFileHeaderSize + layout->usedSize());
  vPut32(header + 10, kBmpFileHeaderSize + layout->bitsOffset);
  bool ok = file.write(header, sizeof header) == sizeof header;
  for (std::size_t done = 0; ok && done < layout->usedSize();) {
    std::size_t piece = std::min<std::size_t>(kWritePiece, layout->usedSize() - done);
    ok = file.write(dib.data() + done, piece) == piece;
    done += piece;
  }
  file.close();
  return ok;
}

bool TBitMap::loadFile(const std::string& path) {
  dib_.clear();
  return VBitMap::loadFile(path);
}

bool TBitMap::copyFrom(const VObject* other) {
  if (!other || !other->isKindOf(TBitMap::classRecord())) return false;
  if (other == this) return true;
  const auto& picture = *static_cast<const TBitMap*>(other);
  if (picture.hasDIB()) {
    std::vector<std::uint8_t> copy = picture.dib_;
    if (!createFromDIB(copy.data(), copy.size(), nullptr)) return false;
    dib_ = std::move(copy);
    return true;
  }
  makeEmpty();
  if (!picture.hasBitmap()) return true;
  int w, h;
  picture.VBitMap::getSize(w, h);
  // A blank bitmap like the other's, filled by the copier.
  VPort source(const_cast<TBitMap*>(&picture));
  TBitMap blank(w, h, &source);
  VPort target(&blank);
  target.rasterOp(R2_COPYPEN);
  if (!target.copyBitmap(picture, 0, 0)) return false;
  takeBitmap(blank);
  return true;
}

void TBitMap::putTo(VArchiver& archive) const {
  auto dib = getDIB();
  archive.putLong(kFormFirst);
  archive.putLong(kFormSecond);
  archive.putLong(static_cast<std::int32_t>(dib.size()));
  // The block goes as its bytes in either mode.
  if (!dib.empty()) archive.write(dib.data(), dib.size());
}

void TBitMap::getFrom(VArchiver& archive) {
  makeEmpty();
  std::int32_t first = archive.getLong();
  std::int32_t second = archive.getLong();
  if ((first & 0xFFFF) == kFormFirst && (second & 0xFFFF) == kFormSecond) {
    std::int32_t size = archive.getLong();
    if (size == 0) return;
    bool raw = !archive.isText() || rawBlockFollows(archive);
    if (raw ? !archive.checkCount(size, 1) : !blockCanFollow(archive, size)) return;
    std::vector<std::uint8_t> block(static_cast<std::size_t>(size));
    if (raw) {
      archive.read(block.data(), block.size());
    } else {
      archive.getBlock(block.data(), static_cast<std::uint32_t>(size));
    }
    // A block that does not check out leaves the picture empty.
    if (createFromDIB(block.data(), block.size(), nullptr)) dib_ = std::move(block);
    return;
  }
  // The older form: a device bitmap's description and its bits.
  std::uint8_t raw[10] = {};
  archive.getBlock(raw, sizeof raw);
  std::int32_t count = archive.getLong();
  if (count <= 0 || !blockCanFollow(archive, count)) return;
  std::vector<std::uint8_t> bits(static_cast<std::size_t>(count));
  archive.getBlock(bits.data(), static_cast<std::uint32_t>(count));
  VBitmapInfo info;
  info.type = static_cast<std::int16_t>(vGet16(raw));
  info.width = static_cast<std::int16_t>(vGet16(raw + 2));
  info.height = static_cast<std::int16_t>(vGet16(raw + 4));
  info.widthBytes = static_cast<std::int16_t>(vGet16(raw + 6));
  info.planes = raw[8];
  info.bitsPixel = raw[9];
  createIndirect(info, bits.data(), bits.size());
}

V_REGISTER(TBitMap, "TBitMap", vCreate<TBitMap>, &VBitMap::classRecord());
