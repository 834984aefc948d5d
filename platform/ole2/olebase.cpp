// GUIDs in their stored form and the DOS and file times.
#include "platform/ole2/olebase.h"

#include <chrono>

namespace {

// Ten million 100-nanosecond ticks make a second; dividing by this drops any fraction.
constexpr std::uint64_t kTicksPerSecond = 10000000;
// Days from 1 January 1601 to 1 January 1970.
constexpr std::int64_t kDays1601To1970 = 134774;

// Days since 1 January 1970 of a civil date (proleptic Gregorian).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from 1 March so that the leap day comes last; January and February belong to
  // the year before. 1 January 1970 is worked out as a day of 1969.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // The day within the March-based year, from 0: 1 January gives (153 * 10 + 2) / 5 + 1 - 1 = 306.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years have 146097 days, and 719468 puts day 0 at 1 January 1970: 4 * 146097 + 135080 -
  // 719468 = 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of daysFromCivil, through the same March-based years: day 0 gives era 4, doe 135080,
// yoe 369, doy 306 and mp 10, which is 1 January 1970.
void civilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

}  // namespace

// Shifts fix the byte order whatever the host's: a data1 of 0x00000112 is stored as 12 01 00 00,
// while data4 is copied as it stands.
std::array<std::uint8_t, 16> guidBytes(const GUID& id) {
  std::array<std::uint8_t, 16> b{};
  for (int i = 0; i < 4; ++i) b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(id.data1 >> (8 * i));
  b[4] = static_cast<std::uint8_t>(id.data2);
  b[5] = static_cast<std::uint8_t>(id.data2 >> 8);
  b[6] = static_cast<std::uint8_t>(id.data3);
  b[7] = static_cast<std::uint8_t>(id.data3 >> 8);
  for (std::size_t i = 0; i < 8; ++i) b[8 + i] = id.data4[i];
  return b;
}

// Reads 16 bytes without a null check, so the caller must have that many.
GUID guidFromBytes(const std::uint8_t* b) {
  GUID id;
  id.data1 = static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
             static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
  id.data2 = static_cast<std::uint16_t>(b[4] | b[5] << 8);
  id.data3 = static_cast<std::uint16_t>(b[6] | b[7] << 8);
  for (std::size_t i = 0; i < 8; ++i) id.data4[i] = b[8 + i];
  return id;
}

// The DOS words are local time and so is the result: no zone is applied.
bool CoDosDateTimeToFileTime(std::uint16_t dosDate, std::uint16_t dosTime, FILETIME* time) {
  unsigned year = 1980u + (dosDate >> 9), month = dosDate >> 5 & 15u, day = dosDate & 31u;
  unsigned hour = dosTime >> 11, minute = dosTime >> 5 & 63u, second = (dosTime & 31u) * 2;
  if (!time || month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59) return false;
  // A day of 31 passes the range check in every month, so the date goes to a day count and back:
  // 31 April returns as 1 May and is refused.
  std::int64_t days = daysFromCivil(year, month, day);
  std::int64_t y;
  unsigned m, d;
  civilFromDays(days, y, m, d);
  if (m != month || d != day) return false;  // 31 April and the like
  std::uint64_t seconds =
      static_cast<std::uint64_t>(days + kDays1601To1970) * 86400 + hour * 3600 + minute * 60 + second;
  std::uint64_t ticks = seconds * kTicksPerSecond;
  time->dwLowDateTime = static_cast<DWORD>(ticks);
  time->dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return true;
}

// The outputs are written only on success; years outside 1980 to 2107 do not fit the seven year
// bits.
bool CoFileTimeToDosDateTime(const FILETIME* time, std::uint16_t* dosDate, std::uint16_t* dosTime) {
  if (!time || !dosDate || !dosTime) return false;
  std::uint64_t ticks = static_cast<std::uint64_t>(time->dwHighDateTime) << 32 | time->dwLowDateTime;
  std::int64_t seconds = static_cast<std::int64_t>(ticks / kTicksPerSecond);
  std::int64_t days = seconds / 86400 - kDays1601To1970;
  // DOS seconds have two-second steps, so odd ones round down: a rest of 3723 is stored as 1 hour,
  // 2 minutes and 1 step, read back as 01:02:02.
  std::int64_t rest = seconds % 86400;
  std::int64_t y;
  unsigned m, d;
  civilFromDays(days, y, m, d);
  if (y < 1980 || y > 2107) return false;
  *dosDate = static_cast<std::uint16_t>((y - 1980) << 9 | m << 5 | d);
  *dosTime = static_cast<std::uint16_t>(rest / 3600 << 11 | (rest / 60 % 60) << 5 | (rest % 60) / 2);
  return true;
}

// The system clock counts from 1970 in UTC, so the days since 1601 are added as ticks.
FILETIME coFileTimeNow() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  auto ticks = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100) +
               static_cast<std::uint64_t>(kDays1601To1970) * 86400 * kTicksPerSecond;
  return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}
