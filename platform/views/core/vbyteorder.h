// Integers as little- or big-endian bytes, whatever the machine's order:
// the archive's binary numbers, record keys and images, pictures. Up to
// eight bytes; a wider value keeps its low bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The value of `count` bytes at `at`.
inline std::uint64_t vLittleEndianAt(const void* at, std::size_t count = 4) {
  const auto* bytes = static_cast<const unsigned char*>(at);
  std::uint64_t value = 0;
  for (std::size_t i = count; i-- > 0;) value = value << 8 | bytes[i];
  return value;
}

inline std::uint64_t vBigEndianAt(const void* at, std::size_t count = 4) {
  const auto* bytes = static_cast<const unsigned char*>(at);
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < count; ++i) value = value << 8 | bytes[i];
  return value;
}

// Writes the value's low `count` bytes at `at`.
inline void vPutLittleEndian(void* at, std::uint64_t value, std::size_t count = 4) {
  auto* bytes = static_cast<unsigned char*>(at);
  for (std::size_t i = 0; i < count; ++i, value >>= 8) bytes[i] = static_cast<unsigned char>(value);
}

inline void vPutBigEndian(void* at, std::uint64_t value, std::size_t count = 4) {
  auto* bytes = static_cast<unsigned char*>(at);
  for (std::size_t i = count; i-- > 0; value >>= 8) bytes[i] = static_cast<unsigned char>(value);
}

// The value's low `count` bytes as a string, to append to a key or image.
inline std::string vLittleEndian(std::uint64_t value, std::size_t count = 4) {
  std::string bytes(count, '\0');
  vPutLittleEndian(bytes.data(), value, count);
  return bytes;
}

inline std::string vBigEndian(std::uint64_t value, std::size_t count = 4) {
  std::string bytes(count, '\0');
  vPutBigEndian(bytes.data(), value, count);
  return bytes;
}

// The 16- and 32-bit little-endian fields of pictures and their headers.
inline std::uint16_t vGet16(const void* at) { return static_cast<std::uint16_t>(vLittleEndianAt(at, 2)); }
inline std::uint32_t vGet32(const void* at) { return static_cast<std::uint32_t>(vLittleEndianAt(at, 4)); }
inline void vPut16(void* at, std::uint32_t value) { vPutLittleEndian(at, value, 2); }
inline void vPut32(void* at, std::uint32_t value) { vPutLittleEndian(at, value, 4); }
