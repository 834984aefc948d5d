// Verifies that the DIB layout reader takes the headers the program meets
// and refuses every block whose header claims more than the block holds.
#include <gtest/gtest.h>

#include <vector>

#include "platform/views/core/vbyteorder.h"
#include "platform/views/pictures/vdib.h"

namespace {

// Builds a block exactly as long as its header claims, with table and pixels left zero. For 33 by
// 2 at 1 bit that is 40 + 8 + 16 = 64 bytes.
std::vector<std::uint8_t> infoBlock(std::int32_t w, std::int32_t h, std::uint16_t bits, std::uint32_t clrUsed = 0) {
  std::vector<std::uint8_t> b = vDibInfoHeader(w, h, bits);
  vPut32(&b[32], clrUsed);
  std::uint32_t colours = vDibColourCount(40, bits, clrUsed);
  // A negative height only marks top-down rows, so its absolute value counts them.
  b.resize(40 + 4 * colours + vDibRowBytes(w, bits) * static_cast<std::uint32_t>(h < 0 ? -h : h));
  return b;
}

TEST(DibLayout, ReadsTheHeadersThePictureFormatsUse) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> block;
    std::uint32_t headerSize, colours, entrySize, rowBytes, bitsOffset;
    bool topDown;
  };
  // Three 4-bit pixels take 2 bytes, padded to 4; with 12 bytes of header and 48 of table, the
  // bits start at 60.
  std::vector<std::uint8_t> core(12 + 16 * 3 + 4 * 2, 0);
  vPut32(&core[0], 12);
  vPut16(&core[4], 3);
  vPut16(&core[6], 2);
  vPut16(&core[8], 1);
  vPut16(&core[10], 4);
  // Thirty-three 1-bit pixels need 5 bytes, padded to 8. Three used colours put the bits at 40 +
  // 12 = 52, where a full table of 256 would put them at 1064.
  Case cases[] = {
      {"33-wide mono rows pad to 8", infoBlock(33, 2, 1), 40, 2, 4, 8, 48, false},
      {"24-bit has no table", infoBlock(5, 3, 24), 40, 0, 4, 16, 40, false},
      {"used colours shorten the table", infoBlock(4, 4, 8, 3), 40, 3, 4, 4, 52, false},
      {"negative height is top-down", infoBlock(4, -2, 4), 40, 16, 4, 4, 104, true},
      {"core header has 3-byte entries", core, 12, 16, 3, 4, 60, false},
  };
  for (const auto& c : cases) {
    auto l = vDibLayout(c.block.data(), c.block.size());
    // The checks below dereference the layout, so a refusal has to end the test here.
    ASSERT_TRUE(l) << c.name;
    EXPECT_EQ(l->headerSize, c.headerSize) << c.name;
    EXPECT_EQ(l->colours, c.colours) << c.name;
    EXPECT_EQ(l->entrySize, c.entrySize) << c.name;
    EXPECT_EQ(l->rowBytes, c.rowBytes) << c.name;
    EXPECT_EQ(l->bitsOffset, c.bitsOffset) << c.name;
    EXPECT_EQ(l->topDown, c.topDown) << c.name;
    EXPECT_EQ(l->usedSize(), c.block.size()) << c.name;
  }
}

TEST(DibLayout, RefusesBadOrOverclaimingHeaders) {
  // This block is accepted in form: 40 + 1024 + 64 = 1128 bytes. Each case spoils one thing in a
  // fresh copy, so the refusal can be traced to that.
  auto good = infoBlock(8, 8, 8);
  struct Case {
    const char* name;
    std::size_t offset;  // field to overwrite, or the size to cut to
    std::uint32_t value;
    int width;  // 2 or 4 bytes, 0: cut the block
  };
  // Planes and bits are neighbouring 2-byte fields, so they are written with width 2 to leave the
  // other intact. A header size of 124 moves the end of the bits to 124 + 1024 + 64 = 1212, past
  // the 1128 there are. 0xFFFFFFF0 reads as a width of -16.
  Case cases[] = {
      {"unknown header size", 0, 20, 4},
      {"a longer header pushes the bits past the end", 0, 124, 4},
      {"zero width", 4, 0, 4},
      {"negative width", 4, 0xFFFFFFF0u, 4},
      {"zero height", 8, 0, 4},
      {"two planes", 12, 2, 2},
      {"three bits a pixel", 14, 3, 2},
      {"run-length compressed", 16, 1, 4},
      {"more colours than the bits can name", 32, 300, 4},
      {"a huge width the block cannot hold", 4, 30000, 4},
      {"a huge height", 8, 0x7FFFFFFF, 4},
      {"one byte of bits short", good.size() - 1, 0, 0},
      {"colour table cut off", 40 + 100, 0, 0},
      {"header cut off", 20, 0, 0},
  };
  for (const auto& c : cases) {
    auto block = good;
    if (c.width == 4) vPut32(&block[c.offset], c.value);
    else if (c.width == 2) vPut16(&block[c.offset], c.value);
    else block.resize(c.offset);
    EXPECT_FALSE(vDibLayout(block.data(), block.size())) << c.name;
  }
  // A null block is refused even when the size given would be enough for a header.
  EXPECT_FALSE(vDibLayout(nullptr, 100));
}

}  // namespace
