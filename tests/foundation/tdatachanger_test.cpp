// Verifies the string changers: the compressor's exact packed bytes, the
// encipherer's round trip for every byte at every position, and how a
// reading changer follows the archive's change-type record.
#include "foundation/tdatachanger.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/views/core/varchiver.h"
#include "platform/views/core/vstring.h"

namespace {

using namespace std::string_literals;

// Builds the string from a range, not from a C string, so zero bytes inside the data are kept.
std::string rest(const VArchiver& a, std::size_t from) {
  return std::string(a.buffer().begin() + static_cast<std::ptrdiff_t>(from), a.buffer().end());
}

// Writes into a fresh archive and returns all of it, terminator included. The length passed on
// does not count a terminator.
std::string changed(VDataChanger& changer, const std::string& text) {
  VArchiver a;
  changer.putString(text.data(), static_cast<std::uint32_t>(text.size()), a);
  return rest(a, 0);
}

// Reads an image back, given the length of the plain text. The buffer has one extra byte and is
// filled with 'x', so the zero found at its end must have been written by getString. The position
// check shows that the image's own terminator was read too; otherwise the next item in an archive
// would start one byte early.
std::string unchanged(VDataChanger& changer, const std::string& image, std::size_t length) {
  VArchiver a;
  a.assign(image.data(), image.size());
  std::string buffer(length + 1, 'x');
  changer.getString(buffer.data(), static_cast<std::uint32_t>(length), a);
  EXPECT_EQ(buffer[length], '\0');
  EXPECT_EQ(a.position(), image.size()) << "the whole image is consumed";
  return buffer.substr(0, length);
}

// Characters become 6-bit codes, high bits first. 'a' is 37 and 'b' is 38, so 100101 100110 padded
// with zeros gives 96 60. Code 63 announces plain bytes, which start at the next byte boundary: in
// "a%b", 100101 111111 gives 97 F0, then '%' follows as itself. A '0' byte ends the plain run when
// packed text follows, and 'b' starts afresh as 98. "ZJQ" ends while still plain and has no such
// '0'.
TEST(TCompressor, PacksToTheKnownBytes) {
  struct Case {
    // The s suffix on the literals keeps their zero bytes, which a plain C string would cut off.
    std::string text, packed;
  } cases[] = {
      {"ab", "\x96\x60\x00"s},
      {"Z",
       "\xFC"
       "Z\x00"s},
      {"Za",
       "\xFC"
       "Z0\x94\x00"s},
      {"abcd", "\x96\x69\xE8\x00"s},
      {"", "\x00"s},
      {"ZJQ",
       "\xFC"
       "ZJQ\x00"s},
      {"a%b", "\x97\xF0%0\x98\x00"s},
  };
  TCompressor compressor(TDataChanger::kCompress, 0);
  for (const auto& c : cases) {
    EXPECT_EQ(changed(compressor, c.text), c.packed) << c.text;
    EXPECT_EQ(unchanged(compressor, c.packed, c.text.size()), c.text) << c.text;
  }
}

TEST(TCompressor, RoundTripsTextsWithAndWithoutEscapes) {
  TCompressor compressor(TDataChanger::kCompress, 0);
  const std::string texts[] = {
      "hello, world.",
      "Quiz: JAZZ!",
      "x",
      "0000",
      "a\tb\r\nc",
      std::string(1, '\xFF') + "ok\x01",
      "Bx",
      "The quick brown fox jumps over the lazy dog 0123456789.",
  };
  for (const auto& text : texts) {
    std::string packed = changed(compressor, text);
    EXPECT_EQ(unchanged(compressor, packed, text.size()), text) << text;
  }
  // No escape: 13 characters in 10 packed bytes and the terminator.
  EXPECT_EQ(changed(compressor, "hello, world.").size(), 11u);
}

TEST(TCompressor, PackedZeroBytesDoNotEndTheString) {
  // 'F' (code 16, low four bits zero) followed by '0' (code 1) packs a 0x00.
  TCompressor compressor(TDataChanger::kCompress, 0);
  std::string packed = changed(compressor, "aF0");
  // The codes 37, 16 and 1 are 100101 010000 000001, or 95 00 40 in bytes. A reader must therefore
  // go by the number of characters and not stop at the first zero.
  EXPECT_EQ(packed, "\x95\x00\x40\x00"s);
  EXPECT_EQ(unchanged(compressor, packed, 3), "aF0");
}

TEST(TCompressor, WithoutTablesStringsArePlain) {
  // Built from a key alone, with no change type set, the compressor writes and reads plain text
  // with a terminator.
  TCompressor reader(5);
  EXPECT_EQ(changed(reader, "ab"), "ab\0"s);
  EXPECT_EQ(unchanged(reader, "ab\0"s, 2), "ab");
}

TEST(TEncrypter, EveryByteAtEveryPositionRoundTripsAndNeverBecomesZero) {
  TEncrypter cipher(TDataChanger::kEncipher, 123457);
  // Starts at 1 because zero is the terminator. The text repeats one value 70 times, so each value
  // is tried at 70 positions.
  for (int v = 1; v < 256; ++v) {
    std::string text(70, static_cast<char>(v));
    std::string image = changed(cipher, text);
    ASSERT_EQ(image.size(), text.size() + 1);
    EXPECT_EQ(image.back(), '\0');
    // The first zero must be the last byte, or a stored string would seem to end early.
    EXPECT_EQ(image.find('\0'), image.size() - 1) << v;
    EXPECT_EQ(unchanged(cipher, image, text.size()), text) << v;
  }
}

TEST(TEncrypter, KeysGiveDifferentImagesAndNoKeyIsPlain) {
  // Key 0 means no enciphering: the text comes out as it went in.
  TEncrypter one(TDataChanger::kEncipher, 1), two(TDataChanger::kEncipher, 2), none(TDataChanger::kEncipher, 0);
  EXPECT_NE(changed(one, "secret text"), changed(two, "secret text"));
  EXPECT_NE(changed(one, "secret text"), "secret text\0"s);
  EXPECT_EQ(changed(none, "plain"), "plain\0"s);
}

TEST(TEncrypter, TablesAreStableAcrossBuilds) {
  // Stored records depend on the tables: this image must never change.
  TEncrypter cipher(TDataChanger::kEncipher, 42);
  std::string image = changed(cipher, "Konferra");
  std::string hex;
  // Taken as unsigned char, because a negative char would be widened and print more than two
  // digits.
  for (unsigned char c : image) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", c);
    hex += two;
  }
  EXPECT_EQ(hex, "7fa1c322412a243200");
}

// The record store keeps one reader per file and sets it to each record's
// type in turn: it must read every record as a new reader would, whatever
// it read before.
TEST(DataChangers, AReaderKeptAcrossRecordsFollowsEachRecordsType) {
  TEncrypter cipher(TDataChanger::kEncipher, 77);
  TCompressor packer(TDataChanger::kCompress, 77);
  const std::string text = "Konferra, 1994.";
  // Indexed by change type below, which works only while kEncipher is 1 and kCompress is 2. The
  // empty first entry is not read, since kNone uses plain instead.
  const std::string images[] = {"", changed(cipher, text), changed(packer, text)};
  const std::string plain = text + '\0';
  // The readers share the writers' key, 77, but learn the change type later, through
  // setChangeType.
  TEncrypter encrypterReader(77);
  TCompressor compressorReader(77);
  struct Reader {
    const char* name;
    // A reference, so whatever state a reader builds up is carried from step to step.
    TDataChanger& changer;
    bool readsPacked;
  } readers[] = {{"encrypter", encrypterReader, false}, {"compressor", compressorReader, true}};
  // Goes back to enciphering after other types and also repeats it, so anything left over from an
  // earlier record would spoil a later one.
  const std::uint16_t sequence[] = {TDataChanger::kEncipher, TDataChanger::kNone,     TDataChanger::kCompress,
                                    TDataChanger::kEncipher, TDataChanger::kEncipher, TDataChanger::kNone};
  for (const Reader& reader : readers) {
    for (std::size_t step = 0; step < std::size(sequence); ++step) {
      const std::uint16_t type = sequence[step];
      // The encrypter cannot unpack, so it skips this step and goes straight from a plain record
      // to an enciphered one.
      if (type == TDataChanger::kCompress && !reader.readsPacked) continue;
      reader.changer.setChangeType(type);
      const std::string& image = type == TDataChanger::kNone ? plain : images[type];
      EXPECT_EQ(unchanged(reader.changer, image, text.size()), text) << reader.name << " at step " << step;
      EXPECT_EQ(reader.changer.changeType(), type);
    }
  }
}

}  // namespace
