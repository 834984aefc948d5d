// Verifies the comparison of texts without case: ASCII and other letters,
// texts that turn from ASCII to other characters part way, and bytes that
// are no valid UTF-8.
#include "platform/views/core/vstring.h"

#include <gtest/gtest.h>

namespace {

TEST(VStringNoCase, ComparesLettersWithoutCase) {
  struct Case {
    const char* a;
    const char* b;
    int order;  // of a against b
  };
  const Case cases[] = {
      {"harbour", "HARBOUR", 0},
      {"harbour", "HARBOURS", -1},
      {"", "", 0},
      {"ABC", "abd", -1},
      {"Z", "a", 1},
      {"[", "a", 1},  // folded: 'A' comes before '['
      {"stra\xc3\x9f"
       "e",
       "STRA\xc3\x9f"
       "E",
       0},
      {"\xc3\xa4pfel", "\xc3\x84PFEL", 0},
      {"ab\xc3\xa4", "AB\xc3\x84", 0},
      {"ab\xc3\xa4", "ABZ", 1},
      {"abz", "AB\xc3\x84", -1},
      {"ab\xff", "AB\xff", 0},
      {"ab\xff", "AB\xc3\x84", 1},  // an invalid byte after every character
      {"ab\xfe", "ab\xff", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(vCompareNoCase(c.a, c.b), c.order);
    EXPECT_EQ(vCompareNoCase(c.b, c.a), -c.order);
  }
}

}  // namespace
