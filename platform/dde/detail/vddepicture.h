// Pictures poked by other programs arrive as PNG files; the program keeps
// pictures as device-independent blocks. The size the block would have is
// worked out from the PNG header alone, so a picture over the limit is
// refused before a single row is decoded.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vdde {

// The block size of a picture whose sides are more than a block may have.
inline constexpr std::uint64_t kNoBlockHoldsIt = UINT64_MAX;

struct PngSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint16_t bitCount = 0;  // of the block it becomes: 1, or 24
  std::uint64_t dibBytes = 0;  // header, colour table and rows; or kNoBlockHoldsIt
};

// The block size of the PNG, read from its header; none when the bytes
// are no PNG we read.
std::optional<PngSize> pngDibSize(std::span<const std::uint8_t> png);

enum class PictureResult { kOk, kNotPicture, kTooLarge };
// Decodes the PNG into a block of at most `limit` bytes.
PictureResult pngToDib(std::span<const std::uint8_t> png, std::uint32_t limit, std::vector<std::uint8_t>& dib);

}  // namespace vdde
