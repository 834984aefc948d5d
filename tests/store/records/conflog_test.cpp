// Verifies change-log entries: the fixed 10-byte record both ways, short
// records refused, and the display names of the change types.
#include "store/records/conflog.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

// The first four bytes are the time, the next two the type and the last four the id, each with its
// low byte first. The id -2 is therefore FE FF FF FF.
TEST(ConfLog, RecordIsTimeTypeIdLittleEndian) {
  ConfLog entry(8, -2, 0x01020304);
  std::string record = entry.toRecord();
  EXPECT_EQ(record, "\x04\x03\x02\x01\x08\x00\xFE\xFF\xFF\xFF"s);
  ConfLog back;
  ASSERT_TRUE(back.fromRecord(record));
  EXPECT_EQ(back.time, 0x01020304u);
  EXPECT_EQ(back.type, 8);
  EXPECT_EQ(back.id, -2);

  // The extreme values show which fields have a sign: all bits set read as -1 in the type but as
  // 0xFFFFFFFF in the time.
  ConfLog high(-1, 0x7FFFFFFF, 0xFFFFFFFF);
  ASSERT_TRUE(back.fromRecord(high.toRecord()));
  EXPECT_EQ(back.type, -1);
  EXPECT_EQ(back.id, 0x7FFFFFFF);
  EXPECT_EQ(back.time, 0xFFFFFFFFu);
}

TEST(ConfLog, AShortRecordChangesNothing) {
  ConfLog entry(5, 6, 7);
  // Nine bytes are one short of a record. Time and type would fit, yet neither may be taken over.
  EXPECT_FALSE(entry.fromRecord("\x01\x02\x03\x04\x05\x06\x07\x08\x09"s));
  EXPECT_FALSE(entry.fromRecord(""));
  EXPECT_EQ(entry.type, 5);
  EXPECT_EQ(entry.id, 6);
  EXPECT_EQ(entry.time, 7u);
  ConfLog fresh;
  EXPECT_EQ(fresh.type, 0);
  EXPECT_EQ(fresh.time, 0u);
}

TEST(ConfLog, TypeNames) {
  struct Case {
    std::int16_t type;
    const char* name;
  } cases[] = {
      {0, "Initial"},      {1, "StartSeqno"}, {2, "Add"},       {3, "Delete"},      {4, "Move"},
      {5, "Rename"},       {6, "InfoChange"}, {7, "MbrChange"}, {8, "Append"},      {9, "AppendChange"},
      {10, "GroupChange"}, {11, "Unknown"},   {-1, "Unknown"},  {32767, "Unknown"},
  };
  for (const auto& c : cases) EXPECT_EQ(ConfLog::typeName(c.type).str(), c.name) << c.type;
  VString first = ConfLog::typeName(2);
  // The further calls would overwrite the first name if the names shared one buffer.
  for (int i = 0; i < 5; ++i) ConfLog::typeName(3);
  EXPECT_EQ(first.str(), "Add") << "a name stays what it was";
}

}  // namespace
