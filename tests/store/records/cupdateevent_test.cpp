// Verifies update events: the stored form as text lines in any archive.
#include "store/records/cupdateevent.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/store/support/recordimages.h"

namespace {

using namespace std::string_literals;

// Topic and comment follow the version, each on a line of its own, and keep their sign.
TEST(CUpdateEvent, StoredFormAndBack) {
  CUpdateEvent event(12, -3);
  std::string image = imageOf(event);
  EXPECT_EQ(image, "BcCUpdateEvent\r\no0\r\n12\r\n-3\r\n"s);
  auto back = readImage<CUpdateEvent>(image);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->topic, 12);
  EXPECT_EQ(back->comment, -3);
  // This image also starts with A where the written one starts with B, and the reader must accept
  // both.
  auto later = readImage<CUpdateEvent>("AcCUpdateEvent\r\no5\r\n1\r\n2\r\n"s);
  ASSERT_NE(later, nullptr) << "the version is read and ignored";
  EXPECT_EQ(later->comment, 2);
}

}  // namespace
