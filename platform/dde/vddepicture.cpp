// PNG to device-independent block, sized from the header first.
#include "platform/dde/detail/vddepicture.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <algorithm>

#include "platform/views/pictures/vbitmap.h"
#include "platform/views/pictures/vdib.h"

namespace vdde {

namespace {

QByteArray bytesOf(std::span<const std::uint8_t> png) {
  return QByteArray::fromRawData(reinterpret_cast<const char*>(png.data()), static_cast<qsizetype>(png.size()));
}

}  // namespace

std::optional<PngSize> pngDibSize(std::span<const std::uint8_t> png) {
  // The signature, then the header chunk: its length (13), its type, the
  // width and height, the bit depth and the colour type.
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  static constexpr std::uint8_t kHeader[8] = {0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  if (png.size() < 8 + 8 + 13 || !std::equal(kSignature, kSignature + 8, png.begin()) ||
      !std::equal(kHeader, kHeader + 8, png.begin() + 8))
    return std::nullopt;
  auto big32 = [&](std::size_t at) {
    return std::uint32_t{png[at]} << 24 | std::uint32_t{png[at + 1]} << 16 | std::uint32_t{png[at + 2]} << 8 |
           png[at + 3];
  };
  std::uint32_t width = big32(16), height = big32(20);
  std::uint8_t depth = png[24], colourType = png[25];
  // PNG sides go up to 2^31 - 1; more is no PNG.
  if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) return std::nullopt;
  PngSize answer;
  answer.width = static_cast<std::int32_t>(width);
  answer.height = static_cast<std::int32_t>(height);
  // A one-bit grey or two-colour picture stays one bit, as when a file is
  // loaded; every other becomes a 24-bit block.
  answer.bitCount = depth == 1 && (colourType == 0 || colourType == 3) ? 1 : 24;
  // A picture is still a picture when its sides are more than a block may
  // have: it is too large for any limit, not of another kind.
  if (width > std::uint32_t(kDibMaxSide) || height > std::uint32_t(kDibMaxSide)) {
    answer.dibBytes = kNoBlockHoldsIt;
    return answer;
  }
  std::uint64_t rows = std::uint64_t{vDibRowBytes(answer.width, answer.bitCount)} * height;
  answer.dibBytes = kDibInfoHeaderSize + 4ull * vDibColourCount(kDibInfoHeaderSize, answer.bitCount, 0) + rows;
  return answer;
}

PictureResult pngToDib(std::span<const std::uint8_t> png, std::uint32_t limit, std::vector<std::uint8_t>& dib) {
  std::optional<PngSize> size = pngDibSize(png);
  if (!size) return PictureResult::kNotPicture;
  if (size->dibBytes > limit) return PictureResult::kTooLarge;
  QByteArray bytes = bytesOf(png);
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "png");
  QImage image = reader.read();
  if (image.isNull() || image.width() != size->width || image.height() != size->height)
    return PictureResult::kNotPicture;
  std::vector<std::uint8_t> block = vImageToDib(image, size->bitCount);
  if (block.empty()) return PictureResult::kNotPicture;
  if (block.size() > limit) return PictureResult::kTooLarge;
  dib = std::move(block);
  return PictureResult::kOk;
}

}  // namespace vdde
