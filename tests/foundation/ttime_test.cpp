// Verifies dates and times in a pinned time zone: calendar setters, the 12-
// and 24-hour clock, the short date picture and the win.ini defaults.
#include "foundation/ttime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "tests/support/tempdir.h"

namespace {

// Builds moments from plain calendar fields and checks how TTime reads, changes and prints them.
// The zone is set to UTC before each test, so the fields given to at() come back unchanged
// whatever the machine's own zone. Printing also depends on the international settings, which
// readIntlSettings loads for the process as a whole; a test that changes them goes through intl(),
// which writes and rereads. TearDown restores the directories before the last reread, so that one
// test's formats don't reach the next.
class Times : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    readIntlSettings();
  }
  void TearDown() override {
    dirs_.restore();
    readIntlSettings();
  }
  void intl(const std::string& keys) {
    dirs_.writeWinIni("[intl]\n" + keys);
    readIntlSettings();
  }
  static TTime at(int year, int month, int day, int hour = 12, int minute = 0) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    // The unsigned 32-bit count holds moments up to 2106; a signed one would already overflow in
    // January 2038.
    return TTime(static_cast<std::uint32_t>(timegm(&tm)));
  }
  UserDirs dirs_{"ttime"};
};

TEST_F(Times, SettersNormaliseLikeMktime) {
  TTime t = at(1995, 3, 10);
  // Month 0 is the one before January, so March 1995 becomes December 1994. By the same count -11
  // lies twelve months before January 1995, which is January 1994.
  t.setMonth(0);
  EXPECT_EQ(t.year(), 1994);
  EXPECT_EQ(t.month(), 12);
  TTime u = at(1995, 3, 10);
  u.setMonth(-11);
  EXPECT_EQ(u.year(), 1994);
  EXPECT_EQ(u.month(), 1);
  TTime v = at(1995, 1, 10);
  v.setDay(32);
  EXPECT_EQ(v.month(), 2);
  EXPECT_EQ(v.day(), 1);
  struct Case {
    int typed, year;
  } years[] = {{94, 1994}, {1996, 1996}, {5, 2005}, {69, 2069}, {70, 1970}, {105, 2005}};
  // Two-digit years turn at 70: 69 gives 2069 and 70 gives 1970. 105 counts from 1900 and gives
  // 2005, while 1996 stands as typed.
  for (const auto& c : years) {
    TTime y = at(2000, 6, 1);
    y.setYear(c.typed);
    EXPECT_EQ(y.year(), c.year) << c.typed;
  }
  TTime w = at(2000, 6, 1);
  w.setTime(23, 59, 30);
  EXPECT_EQ(w.hour(), 23);
  EXPECT_EQ(w.second(), 30);
}

TEST_F(Times, DatesAfter2038Work) {
  TTime t = at(2040, 5, 6);
  EXPECT_GT(t.seconds(), 2147483647u);
  EXPECT_EQ(t.year(), 2040);
  EXPECT_EQ(t.shortDateString()->str(), "05/06/40");
}

TEST_F(Times, TimeStringsByTheSettings) {
  EXPECT_EQ(at(1994, 8, 16, 14, 5).timeString(TTime::kNoSeconds)->str(), "02:05 PM");
  EXPECT_EQ(at(1994, 8, 16, 0, 30).timeString(TTime::kNoSeconds)->str(), "12:30 AM");
  EXPECT_EQ(at(1994, 8, 16, 14, 5).timeString(TTime::kNoSeconds | TTime::k24Hour)->str(), "14:05 AM");
  EXPECT_EQ(at(1994, 8, 16, 14, 5).timeString(0)->str(), "02:05:00 PM");
  // iTime=1 chooses the 24-hour clock, iTLzero=0 drops the hour's leading zero and sTime replaces
  // the colon. The minutes keep their zero, hence 7.05.
  intl("iTime=1\niTLzero=0\nsTime=.\ns1159=\n");
  EXPECT_EQ(at(1994, 8, 16, 7, 5).timeString(TTime::kNoSeconds)->str(), "7.05");
}

TEST_F(Times, ShortDatesByThePicture) {
  struct Case {
    const char* picture;
    TTime when;
    const char* expected;
    int order;
  } cases[] = {
      {nullptr, at(1994, 8, 16), "08/16/94", 0},        {nullptr, at(2005, 1, 2), "01/02/05", 0},
      {"dd.MM.yyyy", at(1994, 8, 16), "16.08.1994", 1}, {"yy-M-d", at(1996, 3, 4), "96-3-4", 2},
      {"d/M/yy", at(1996, 3, 4), "4/3/96", 1},          {"yy/MM/d", at(1996, 3, 4), "96/03/4", 2},
  };
  for (const auto& c : cases) {
    // A null picture writes no sShortDate key, which tests the default. The order expected is 0
    // for month first, 1 for day first and 2 for year first.
    intl(c.picture ? std::string("sShortDate=") + c.picture + "\n" : "");
    EXPECT_EQ(c.when.shortDateString()->str(), c.expected) << (c.picture ? c.picture : "default");
    EXPECT_EQ(dateOrder(), c.order) << (c.picture ? c.picture : "default");
  }
}

TEST_F(Times, FormatUsesStrftime) {
  EXPECT_EQ(at(1994, 12, 21, 9, 30).format("%m/%d/%y %H:%M")->str(), "12/21/94 09:30");
}

}  // namespace
