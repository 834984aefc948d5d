// Verifies the byte orders of keys, images and pictures: each value's low
// bytes in both orders, read back, on any machine.
#include "platform/views/core/vbyteorder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using namespace std::string_literals;

TEST(ByteOrder, LowBytesInBothOrdersAndBack) {
  struct Case {
    std::uint64_t value;
    std::size_t count;
    std::string little, big;
    std::uint64_t readBack;
  } cases[] = {
      {0x01020304, 4, "\x04\x03\x02\x01"s, "\x01\x02\x03\x04"s, 0x01020304},
      {0xFFFFFFFF, 4, "\xFF\xFF\xFF\xFF"s, "\xFF\xFF\xFF\xFF"s, 0xFFFFFFFF},
      {0xABCD, 2, "\xCD\xAB"s, "\xAB\xCD"s, 0xABCD},
      {0x0102030405060708, 8, "\x08\x07\x06\x05\x04\x03\x02\x01"s, "\x01\x02\x03\x04\x05\x06\x07\x08"s,
       0x0102030405060708},
      {0x123456, 2, "\x56\x34"s, "\x34\x56"s, 0x3456},  // a wider value keeps its low bytes
      {0x80, 1, "\x80"s, "\x80"s, 0x80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(vLittleEndian(c.value, c.count), c.little);
    EXPECT_EQ(vBigEndian(c.value, c.count), c.big);
    EXPECT_EQ(vLittleEndianAt(c.little.data(), c.count), c.readBack);
    EXPECT_EQ(vBigEndianAt(c.big.data(), c.count), c.readBack);
  }
  // A negative 32-bit number keeps its two's-complement bytes.
  EXPECT_EQ(vBigEndian(static_cast<std::uint32_t>(std::int32_t{-2})), "\xFF\xFF\xFF\xFE"s);
  EXPECT_EQ(static_cast<std::int32_t>(vGet32("\xFE\xFF\xFF\xFF")), -2);
  unsigned char field[2];
  vPut16(field, 0x1234);
  EXPECT_EQ(vGet16(field), 0x1234);
}

}  // namespace
