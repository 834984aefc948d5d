// Verifies member records: equality by id, the stored form, and older
// versions whose extra text is read past so the image stays in step.
#include "store/records/cmemberdata.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/tinteger.h"
#include "store/directory/tuser.h"
#include "tests/store/support/recordimages.h"

namespace {

using namespace std::string_literals;

// Equality needs both the same class and the same three id numbers. The TUser below carries the id
// 1, 2, 3 of the first record and is still unequal, and a null argument gives false.
TEST(CMemberData, EqualWhenTheIdsAre) {
  CMemberData a(THandle(1, 2, 3)), same(THandle(1, 2, 3)), other(THandle(1, 2, 4));
  TUser user(THandle(1, 2, 3), VString("X"), VString());
  EXPECT_TRUE(a.isEqual(&same));
  EXPECT_FALSE(a.isEqual(&other));
  EXPECT_FALSE(a.isEqual(&user)) << "only another member record";
  EXPECT_FALSE(a.isEqual(nullptr));
  EXPECT_TRUE(CMemberData().id().isEmpty());
}

TEST(CMemberData, StoredForm) {
  CMemberData member(THandle(7, -1, 2));
  std::string image = imageOf(member);
  EXPECT_EQ(image, "BcCMemberData\r\no3\r\nAcTHandle\r\no7\r\n-1\r\n2\r\n"s);
  auto back = readImage<CMemberData>(image);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->isEqual(&member));
}

// Versions 0 to 2 hold one string more than version 3, the form written now.
TEST(CMemberData, OlderVersionsCarryATextAfterTheId) {
  for (int version : {0, 1, 2, 3}) {
    ImageBuilder b;
    b.object("CMemberData").number(version).handle(4, 5, 6);
    if (version < 3) b.string("old name");
    // Should the reader leave the old text unread, the bytes of "old name" would be taken for the
    // start of this TLong. Getting 99 back therefore shows that the member record consumed exactly
    // its own part.
    b.object("TLong").number(99);  // the next record of the image
    // Both objects must be taken from one archive, because its read position is what is being
    // checked.
    VArchiver a;
    a.assign(b.bytes().data(), b.bytes().size());
    std::unique_ptr<CMemberData> member = takeObjectOf<CMemberData>(a);
    ASSERT_NE(member, nullptr) << version;
    EXPECT_EQ(member->id().third, 6) << version;
    std::unique_ptr<TLong> next = takeObjectOf<TLong>(a);
    ASSERT_NE(next, nullptr) << version << ": the image stays in step";
    EXPECT_EQ(next->value, 99);
  }
}

}  // namespace
