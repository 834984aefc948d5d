// Verifies a record's keys as the engine stores them: taken as a view of
// the record where its bytes are the key, else cut or padded, and the two
// always the same key.
#include "platform/isam/isamlayout.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/isam/ctifiledef.h"

TEST(IsamKeyLayout, AKeyViewedInTheRecordIsTheKeyCutOrPadded) {
  using namespace std::string_literals;
  struct Case {
    const char* what;
    IsamKeyLayout key;
    std::string record;
    std::string expected;
    bool inRecord;  // the view must be of the record's own bytes, not a copy
  };
  auto layout = [](int length, int offset, int segment, int mode) {
    IsamKeyLayout k;
    k.length = length;
    k.offset = offset;
    k.segmentLength = segment;
    k.mode = mode;
    return k;
  };
  const Case cases[] = {
      {"bytes inside the record", layout(4, 2, 4, kSegmentBytes), "abCDEFgh", "CDEF", true},
      {"a serial number inside the record", layout(4, 0, 4, kSegmentSerial), "\0\0\0\x07xyz"s, "\0\0\0\x07"s, true},
      {"bytes to the record's very end", layout(3, 5, 3, kSegmentBytes), "abcdeXYZ", "XYZ", true},
      {"bytes past the record's end", layout(4, 6, 4, kSegmentBytes), "abcdefGH", "GH\0\0"s, false},
      {"a segment shorter than the key", layout(6, 0, 4, kSegmentBytes), "ABCDxx", "ABCD\0\0"s, false},
      {"an offset past the record", layout(2, 9, 2, kSegmentBytes), "abc", "\0\0"s, false},
      {"a text up to its NUL", layout(5, 0, 5, kSegmentText), "AB\0CD"s, "AB   ", false},
      {"a text filling its segment", layout(3, 1, 3, kSegmentText), "xABC", "ABC", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string scratch = "left over";
    std::string_view view = c.key.of(c.record, scratch);
    EXPECT_EQ(std::string(view), c.expected);
    EXPECT_EQ(c.key.of(c.record), c.expected);
    bool inRecord = view.data() >= c.record.data() && view.data() + view.size() <= c.record.data() + c.record.size();
    if (c.inRecord) {
      EXPECT_TRUE(inRecord);
    }
  }
}
