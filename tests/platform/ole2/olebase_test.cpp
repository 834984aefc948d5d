// Verifies the component layer's ground: GUIDs equal only on all 16 bytes
// and stored in their documented byte order, the result values the program
// relies on, and the DOS date and time words as file times.
#include <gtest/gtest.h>

#include "platform/ole2/olebase.h"

namespace {

TEST(Guid, EqualOnlyWhenAllSixteenBytesAre) {
  const GUID base{0x00020906, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  auto bytes = guidBytes(base);
  // Flipping the lowest bit of one byte leaves the other fifteen equal, so a comparison that
  // skipped part of a field would fail here and name the byte.
  for (std::size_t i = 0; i < 16; ++i) {
    auto changed = bytes;
    changed[i] ^= 0x01;
    EXPECT_FALSE(IsEqualGUID(base, guidFromBytes(changed.data()))) << "byte " << i;
  }
  EXPECT_TRUE(IsEqualGUID(base, guidFromBytes(bytes.data())));
  EXPECT_FALSE(IsEqualIID(IID_IUnknown, IID_IStream));
  // The leading 0x0A is the low byte of the 32-bit first field, which must read as 0x0000000A;
  // taken big-endian it would be 0x0A000000 and the comparison would fail.
  const std::uint8_t stored[16] = {0x0A, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
  EXPECT_EQ(guidFromBytes(stored), IID_ILockBytes) << "the first three fields are stored little-endian";
}

TEST(Results, CarryTheirOle2Values) {
  struct Row {
    HRESULT value;
    std::uint32_t expected;
  } rows[] = {
      {S_OK, 0},
      {S_FALSE, 1},
      {E_NOTIMPL, 0x80000001},
      {E_NOINTERFACE, 0x80000004},
      {E_FAIL, 0x80000008},
      {STG_E_ACCESSDENIED, 0x80030005},
      {STG_E_LOCKVIOLATION, 0x80030021},
      {STG_E_MEDIUMFULL, 0x80030070},
      {OLE_E_INVALIDRECT, 0x8004000D},
      {INPLACE_E_NOTOOLSPACE, 0x800401A1},
      {MK_E_UNAVAILABLE, 0x800401E3},
      {RPC_E_CALL_REJECTED, 0x80010001},
  };
  for (const Row& r : rows) EXPECT_EQ(static_cast<std::uint32_t>(r.value), r.expected);
  // Success means a clear top bit, not zero: S_FALSE is 1 and still succeeds, while 0x80000008 has
  // the bit set and fails.
  EXPECT_TRUE(succeeded(S_FALSE));
  EXPECT_TRUE(failed(E_FAIL));
}

TEST(DosTimes, BecomeFileTimesAndBack) {
  struct Row {
    const char* name;
    std::uint16_t date, time;
    std::uint64_t ticks;  // 0: refused
  } rows[] = {
      {"1 January 1980, midnight", (0 << 9) | (1 << 5) | 1, 0, 119600064000000000ull},
      {"27 December 2026, 09:38:52", (46 << 9) | (12 << 5) | 27, (9 << 11) | (38 << 5) | 26,
       119600064000000000ull + (17162ull * 86400 + 9 * 3600 + 38 * 60 + 52) * 10000000ull},
      {"29 February 2024", (44 << 9) | (2 << 5) | 29, 0, 119600064000000000ull + 16130ull * 86400 * 10000000ull},
      {"month 0", (10 << 9) | (0 << 5) | 1, 0, 0},
      {"31 April", (10 << 9) | (4 << 5) | 31, 0, 0},
      {"hour 24", (10 << 9) | (1 << 5) | 1, 24 << 11, 0},
  };
  // A DOS date packs years since 1980, month and day, and a DOS time holds its seconds halved. For
  // 27 December 2026 that gives 46 * 365 + 12 leap days + 360 = 17162 days, with 52 seconds stored
  // as 26.
  for (const Row& r : rows) {
    FILETIME time;
    bool ok = CoDosDateTimeToFileTime(r.date, r.time, &time);
    EXPECT_EQ(ok, r.ticks != 0) << r.name;
    // A refused row has no file time to compare or convert back.
    if (!ok) continue;
    EXPECT_EQ((std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime, r.ticks) << r.name;
    std::uint16_t date = 0, clock = 0;
    // The way back can be exact because the accepted rows all have even seconds.
    ASSERT_TRUE(CoFileTimeToDosDateTime(&time, &date, &clock));
    EXPECT_EQ(date, r.date) << r.name;
    EXPECT_EQ(clock, r.time) << r.name;
  }
}

}  // namespace
