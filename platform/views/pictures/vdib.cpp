// Checking and laying out device-independent picture blocks.
#include "platform/views/pictures/vdib.h"

#include "platform/views/core/vbyteorder.h"

// Computes where the colour table and rows of a device-independent block lie, and builds headers
// for new blocks. vDibLayout reads the header, refuses depths and sizes it cannot handle, then
// takes the table length from vDibColourCount and the row stride from vDibRowBytes. It returns a
// layout only when header, table and rows together fit the given size. vDibInfoHeader uses the
// same row rule, so its image size agrees with what vDibLayout computes.
std::uint32_t vDibRowBytes(std::int64_t width, std::uint16_t bitCount) {
  // Rounds up to whole 32-bit words: 3 pixels of 24 bits make 72 bits, (72 + 31) >> 5 is 3 words,
  // so 12 bytes.
  std::int64_t bytes = ((width * bitCount + 31) >> 5) << 2;
  return bytes > 0 && bytes <= 0x7FFFFFFF ? static_cast<std::uint32_t>(bytes) : 0;
}

std::uint32_t vDibColourCount(std::uint32_t headerSize, std::uint16_t bitCount, std::uint32_t clrUsed) {
  // A used count also holds above 8 bits, because such a table still pushes the rows further back.
  if (headerSize >= kDibInfoHeaderSize && clrUsed != 0) return clrUsed;
  switch (bitCount) {
    case 1:
      return 2;
    case 4:
      return 16;
    case 8:
      return 256;
    default:
      return 0;
  }
}

std::optional<VDibLayout> vDibLayout(const std::uint8_t* block, std::size_t size) {
  if (!block || size < 4) return std::nullopt;
  VDibLayout l;
  l.headerSize = vGet32(block);
  std::int64_t width, height;
  std::uint16_t planes;
  std::uint32_t clrUsed = 0;
  if (l.headerSize == kDibCoreHeaderSize) {
    if (size < kDibCoreHeaderSize) return std::nullopt;
    // Core sides are unsigned 16-bit numbers, so a core block cannot be top-down.
    width = vGet16(block + 4);
    height = vGet16(block + 6);
    planes = vGet16(block + 8);
    l.bitCount = vGet16(block + 10);
    l.entrySize = 3;
  } else if (l.headerSize == kDibInfoHeaderSize || l.headerSize == 52 || l.headerSize == 56 || l.headerSize == 108 ||
             l.headerSize == 124) {
    if (size < l.headerSize) return std::nullopt;
    width = static_cast<std::int32_t>(vGet32(block + 4));
    height = static_cast<std::int32_t>(vGet32(block + 8));
    planes = vGet16(block + 12);
    l.bitCount = vGet16(block + 14);
    if (vGet32(block + 16) != 0) return std::nullopt;  // only uncompressed rows
    clrUsed = vGet32(block + 32);
  } else {
    return std::nullopt;
  }
  if (planes != 1) return std::nullopt;
  switch (l.bitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      return std::nullopt;
  }
  if (height < 0) {
    l.topDown = true;
    // Negating in 64 bits keeps even the lowest 32-bit height from overflowing.
    height = -height;
  }
  if (width <= 0 || height <= 0 || width > kDibMaxSide || height > kDibMaxSide || width * height > kDibMaxPixels)
    return std::nullopt;
  l.width = static_cast<std::int32_t>(width);
  l.height = static_cast<std::int32_t>(height);
  if (clrUsed > 256) return std::nullopt;
  // A 4-bit pixel can index only 16 entries, so a claim of 17 is refused.
  if (l.bitCount <= 8 && clrUsed > (1u << l.bitCount)) return std::nullopt;
  l.colours = vDibColourCount(l.headerSize, l.bitCount, clrUsed);
  l.rowBytes = vDibRowBytes(width, l.bitCount);
  std::uint64_t image = std::uint64_t{l.rowBytes} * static_cast<std::uint64_t>(height);
  std::uint64_t offset = std::uint64_t{l.headerSize} + std::uint64_t{l.colours} * l.entrySize;
  // Summed in 64 bits so that large claims cannot wrap: 8 bits with a full table after a 40-byte
  // header puts the rows at 40 + 256 * 4 = 1064.
  if (l.rowBytes == 0 || offset + image > size) return std::nullopt;
  l.imageSize = static_cast<std::uint32_t>(image);
  l.bitsOffset = static_cast<std::uint32_t>(offset);
  return l;
}

std::vector<std::uint8_t> vDibInfoHeader(std::int32_t width, std::int32_t height, std::uint16_t bitCount) {
  // The zero fill leaves the compression field at 0, the one value vDibLayout accepts, and the
  // used count unset.
  std::vector<std::uint8_t> header(kDibInfoHeaderSize, 0);
  vPut32(&header[0], kDibInfoHeaderSize);
  vPut32(&header[4], static_cast<std::uint32_t>(width));
  vPut32(&header[8], static_cast<std::uint32_t>(height));
  vPut16(&header[12], 1);
  vPut16(&header[14], bitCount);
  vPut32(&header[20], vDibRowBytes(width, bitCount) * static_cast<std::uint32_t>(height < 0 ? -height : height));
  return header;
}
