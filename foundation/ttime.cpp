// Dates and times.
#include "foundation/ttime.h"

#include <ctime>

#include "foundation/tstring.h"
#include "platform/win/winprofile.h"
#include "platform/win/winstring.h"

namespace {

// Keeps a moment as unsigned seconds and works out local calendar fields whenever a part is read,
// changed or shown. Getters go through localFields; setters go through change, which edits the
// fields and packs them again with fromFields. timeString and shortDateString also take their
// layout from one shared settings record, read from the profile on first use and kept until
// readIntlSettings runs again.
TIntlSettings gIntl;
bool gIntlRead = false;

std::tm localFields(std::uint32_t seconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm fields{};
  localtime_r(&t, &fields);
  return fields;
}

std::uint32_t fromFields(std::tm fields) {
  // Minus one makes mktime work out daylight saving for the new date; a flag left from the old
  // date could shift the hour.
  fields.tm_isdst = -1;
  std::time_t t = std::mktime(&fields);
  // A time before 1970, or a failed conversion, becomes 0.
  return t < 0 ? 0u : static_cast<std::uint32_t>(t);
}

}  // namespace

// 5 gives 2005 and 70 gives 1970; negative years and years from 100 up pass unchanged.
int widenYear(int year) {
  if (year >= 0 && year < 70) return 2000 + year;
  if (year >= 70 && year < 100) return 1900 + year;
  return year;
}

void readIntlSettings() {
  gIntl.iTime = GetProfileInt("intl", "iTime", 0);
  gIntl.iTLzero = GetProfileInt("intl", "iTLzero", 1);
  // Each resString default is used up within its own call, so the ring of four buffers is not
  // outrun.
  gIntl.sTime = GetProfileString("intl", "sTime", resString(5060), 2);
  gIntl.s1159 = GetProfileString("intl", "s1159", resString(5061), 10);
  gIntl.s2359 = GetProfileString("intl", "s2359", resString(5062), 10);
  gIntl.sShortDate = GetProfileString("intl", "sShortDate", resString(5058), 12);
  gIntlRead = true;
}

// The reference is to the shared record, so a later readIntlSettings changes what its holder sees.
const TIntlSettings& intlSettings() {
  if (!gIntlRead) readIntlSettings();
  return gIntl;
}

// Only the first character counts, in lower case; an empty picture or any other opening means
// month first.
int dateOrder() {
  const std::string& picture = intlSettings().sShortDate;
  if (!picture.empty() && picture[0] == 'd') return 1;
  if (!picture.empty() && picture[0] == 'y') return 2;
  return 0;
}

TTime::TTime() { setNow(); }

std::uint32_t TTime::setNow() {
  std::time_t now = std::time(nullptr);
  seconds_ = now < 0 ? 0u : static_cast<std::uint32_t>(now);
  return seconds_;
}

int TTime::year() const { return localFields(seconds_).tm_year + 1900; }
int TTime::month() const { return localFields(seconds_).tm_mon + 1; }
int TTime::day() const { return localFields(seconds_).tm_mday; }
int TTime::hour() const { return localFields(seconds_).tm_hour; }
int TTime::minute() const { return localFields(seconds_).tm_min; }
int TTime::second() const { return localFields(seconds_).tm_sec; }

// Each change is normalised by itself, so the order of setters matters: on 31 January, setMonth(2)
// in a year with a 28-day February gives 3 March, and a following setDay works on March.
template <typename Change>
void TTime::change(Change fields) {
  std::tm tm = localFields(seconds_);
  fields(tm);
  seconds_ = fromFields(tm);
}

void TTime::setDay(int day) {
  change([&](std::tm& tm) { tm.tm_mday = day; });
}

void TTime::setMonth(int month) {
  change([&](std::tm& tm) { tm.tm_mon = month - 1; });
}

void TTime::setYear(int year) {
  // 105 means 2005, while 1995 is taken as it stands.
  int full = year < 100 ? widenYear(year) : year <= 1900 ? 1900 + year : year;
  change([&](std::tm& tm) { tm.tm_year = full - 1900; });
}

void TTime::setTime(int hour, int minute, int second) {
  change([&](std::tm& tm) {
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
  });
}

std::unique_ptr<VString> TTime::format(const char* picture) const {
  std::tm tm = localFields(seconds_);
  char buffer[101];
  // When the text does not fit the buffer, strftime returns 0 and the result is an empty string.
  std::size_t n = std::strftime(buffer, sizeof buffer, picture, &tm);
  return std::make_unique<VString>(std::string_view(buffer, n));
}

std::unique_ptr<VString> TTime::timeString(int flags) const {
  const TIntlSettings& intl = intlSettings();
  std::tm tm = localFields(seconds_);
  bool clock24 = (flags & k24Hour) || intl.iTime != 0;
  int hour = tm.tm_hour;
  std::string suffix = intl.s1159;
  if (!clock24) {
    if (hour >= 12) suffix = intl.s2359;
    // Midnight and noon both leave 0 and are shown as 12; 13 becomes 1.
    hour %= 12;
    if (hour == 0) hour = 12;
  }
  std::string text = wsprintf(64, intl.iTLzero ? "%02d" : "%d", hour) + intl.sTime + wsprintf(64, "%02d", tm.tm_min);
  if (!(flags & kNoSeconds)) text += intl.sTime + wsprintf(64, "%02d", tm.tm_sec);
  if (!suffix.empty()) text += " " + suffix;
  return std::make_unique<VString>(text);
}

std::unique_ptr<VString> TTime::shortDateString() const {
  const std::string& picture = intlSettings().sShortDate;
  auto doubled = [&](char c, std::size_t times) {
    // Tests the run at the letter's first appearance: in MM/dd/yy two d's are found but not three
    // y's, so the year gets two digits.
    auto at = picture.find(c);
    return at != std::string::npos && picture.compare(at, times, std::string(times, c)) == 0;
  };
  bool dayWide = doubled('d', 2), monthWide = doubled('M', 2), fourDigits = doubled('y', 3);
  auto lastM = picture.rfind('M');
  // The character after the last M separates all parts: '-' for yy-MM-dd, and '/' when the picture
  // ends in M.
  char separator = lastM == std::string::npos || lastM + 1 >= picture.size() ? '/' : picture[lastM + 1];
  if (lastM == std::string::npos) separator = '/';
  std::tm tm = localFields(seconds_);
  int year = tm.tm_year + 1900;
  // Two-digit years are padded with zeros: 01/02/05.
  std::string y = fourDigits ? wsprintf(16, "%04d", year) : wsprintf(16, "%02d", year % 100);
  std::string m = wsprintf(16, monthWide ? "%02d" : "%d", tm.tm_mon + 1);
  std::string d = wsprintf(16, dayWide ? "%02d" : "%d", tm.tm_mday);
  std::string s(1, separator);
  std::string text;
  switch (picture.empty() ? 'M' : picture[0]) {
    case 'd':
      text = d + s + m + s + y;
      break;
    case 'y':
      text = y + s + m + s + d;
      break;
    default:
      text = m + s + d + s + y;
      break;
  }
  return std::make_unique<VString>(text);
}
