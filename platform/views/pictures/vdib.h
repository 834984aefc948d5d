// The device-independent picture block: an info header (40 bytes, or a
// longer one that starts the same) or a 12-byte core header, the colour
// table, then the rows of bits, bottom row first unless the height is
// negative. Blocks come from the database and the clipboard, so every size
// a header claims is checked against the block before anything is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

constexpr std::uint32_t kDibInfoHeaderSize = 40;
constexpr std::uint32_t kDibCoreHeaderSize = 12;
constexpr std::uint32_t kBmpFileHeaderSize = 14;
// Larger pictures are refused rather than decoded into gigabytes.
constexpr std::int32_t kDibMaxSide = 32767;
constexpr std::int64_t kDibMaxPixels = std::int64_t{1} << 26;

struct VDibLayout {
  std::uint32_t headerSize = 0;  // 12, 40 or a longer info header
  std::int32_t width = 0;
  std::int32_t height = 0;       // rows, always positive here
  bool topDown = false;          // the header's height was negative
  std::uint16_t bitCount = 0;    // 1, 4, 8, 16, 24 or 32
  std::uint32_t colours = 0;     // colour-table entries
  std::uint32_t entrySize = 4;   // 3 with the core header
  std::uint32_t rowBytes = 0;    // padded to 32 bits
  std::uint32_t imageSize = 0;   // rowBytes * height
  std::uint32_t bitsOffset = 0;  // header and colour table

  std::uint32_t colourTableSize() const { return colours * entrySize; }
  std::uint32_t usedSize() const { return bitsOffset + imageSize; }
};

// The layout of a block, or none when the header is not one we read
// (compressed, planes other than 1, odd bit counts) or claims more than the
// block holds.
std::optional<VDibLayout> vDibLayout(const std::uint8_t* block, std::size_t size);

// Bytes of one row, padded to 32 bits; 0 when it would not fit 32 bits.
std::uint32_t vDibRowBytes(std::int64_t width, std::uint16_t bitCount);
// Entries of the colour table: with an info header the used count when it
// is set, else 2, 16 or 256 for 1, 4 or 8 bits and none for more.
std::uint32_t vDibColourCount(std::uint32_t headerSize, std::uint16_t bitCount, std::uint32_t clrUsed);

// A 40-byte info header for the size and bit count, image size filled in.
std::vector<std::uint8_t> vDibInfoHeader(std::int32_t width, std::int32_t height, std::uint16_t bitCount);
