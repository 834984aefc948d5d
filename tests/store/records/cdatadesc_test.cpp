// Verifies described data records: the stored form, strings before flags.
#include "store/records/detail/cdatadesc.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/store/support/recordimages.h"

namespace {

using namespace std::string_literals;

// The flags are stored last, as decimal text, so 0x8001 becomes 32769 and must not come back
// negative. The second string is left unset and still takes its place in the image, as length 0
// with no text after it.
TEST(CDataDesc, StoredFormAndBack) {
  CDataDesc desc;
  desc.flags = 0x8001;
  desc.first = "one";
  desc.third = "three";
  std::string image = imageOf(desc);
  EXPECT_EQ(image,
            "BcCDataDesc\r\no0\r\nAcVString\r\no3\r\none\0AC1\r\no0\r\nAC1\r\no5\r\nthree\0"
            "32769\r\n"s);
  auto back = readImage<CDataDesc>(image);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->flags, 0x8001);
  EXPECT_EQ(back->first.str(), "one");
  EXPECT_TRUE(back->second.isEmpty());
  EXPECT_EQ(back->third.str(), "three");
}

}  // namespace
