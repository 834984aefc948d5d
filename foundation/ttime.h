// TTime: a point in time as a 32-bit count of seconds since 1970, shown by
// the user's international settings (win.ini [intl]).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/views/core/vstring.h"

class TTime {
 public:
  // Now.
  TTime();
  // Stored times are unsigned seconds, so dates after January 2038 work.
  explicit TTime(std::uint32_t seconds) : seconds_(seconds) {}

  std::uint32_t seconds() const { return seconds_; }
  std::uint32_t setNow();
  void setSeconds(std::uint32_t seconds) { seconds_ = seconds; }

  int year() const;
  int month() const;
  int day() const;
  int hour() const;
  int minute() const;
  int second() const;

  // Setters change one calendar field in local time and normalise.
  void setDay(int day);
  void setMonth(int month);
  // Below 100 a two-digit year (00-69 → 2000-2069, 70-99 → 1970-1999); up
  // to 1900 years since 1900; else the year itself.
  void setYear(int year);
  void setTime(int hour, int minute, int second);

  // strftime of the local time, at most 100 characters.
  std::unique_ptr<VString> format(const char* picture) const;
  enum TimeFlags { k24Hour = 1, kNoSeconds = 4 };
  std::unique_ptr<VString> timeString(int flags) const;
  std::unique_ptr<VString> shortDateString() const;

 private:
  template <typename Change>
  void change(Change fields);
  std::uint32_t seconds_ = 0;
};

// The [intl] settings the program shows times and dates by.
struct TIntlSettings {
  int iTime = 0;
  int iTLzero = 1;
  std::string sTime = ":";
  std::string s1159 = "AM";
  std::string s2359 = "PM";
  std::string sShortDate = "MM/dd/yy";
};

// Reads the six keys of [intl] with their defaults.
void readIntlSettings();
const TIntlSettings& intlSettings();
// 0 month first, 1 day first, 2 year first, by the short date picture.
int dateOrder();
// A year as typed or stored in two digits, widened to four.
int widenYear(int year);
