// Verifies users and groups: stored forms and older versions, the
// load-names-only switch, equality by id and order by name, members, and
// passwords kept only as verifiers.
#include "store/directory/tuser.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/addressspace.h"
#include "platform/crypto/passwordhash.h"
#include "platform/views/core/varchiver.h"
#include "platform/views/core/vowned.h"

namespace {

// Writes the user to an archive and reads it back. A field skipped or read in another order than
// written shows as a wrong value here.
TEST(TUser, RoundTripsEveryField) {
  TUser user(THandle(5, 1, 2), VString("ALICE"), VString("Alice Liddell"));
  user.setMailFlag(true);
  user.mailName = VString("alice@example.org");
  user.mailSystem = 3;
  user.setPassword(VString("RABBIT"));
  auto back = copyThroughArchive(user);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->name().str(), "ALICE");
  EXPECT_EQ(back->fullName().str(), "Alice Liddell");
  EXPECT_EQ(back->flags, TUser::kMailFlag);
  EXPECT_EQ(back->mailSystem, 3);
  EXPECT_EQ(back->mailName.str(), "alice@example.org");
  EXPECT_TRUE(back->passwordMatches("RABBIT", true));
  EXPECT_FALSE(back->passwordMatches("HATTER", true));
  EXPECT_TRUE(back->isEqual(&user));
}

TEST(TUser, VersionZeroRecordsKeepTheirDefaults) {
  // Three strings follow the handle 5, 1, 2, and no flags or mail fields. Each string's length
  // leaves out its closing zero byte: 3 for BOB, 4 for Desc. The zero bytes are appended
  // separately because a literal joined as a C string would end at them.
  std::string image = "AcTUser\r\no0\r\nAcTHandle\r\no5\r\n1\r\n2\r\nAcVString\r\no3\r\nBOB" + std::string(1, '\0') +
                      "AC2\r\no4\r\nDesc" + std::string(1, '\0') + "AC2\r\no6\r\nPLAIN!" + std::string(1, '\0');
  VArchiver a;
  a.assign(image.data(), image.size());
  std::unique_ptr<TUser> user = takeObjectOf<TUser>(a);
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(user->name().str(), "BOB");
  EXPECT_EQ(user->fullName().str(), "Desc");
  EXPECT_EQ(user->flags, 0);
  EXPECT_EQ(user->mailSystem, 0);
  EXPECT_TRUE(user->mailName.isEmpty());
  EXPECT_EQ(user->password().str(), "PLAIN!") << "a plain field of an earlier database is kept";
  // With true a plain field matches whatever the case; with false plain! is not PLAIN!.
  EXPECT_TRUE(user->passwordMatches("plain!", true));
  EXPECT_FALSE(user->passwordMatches("plain!", false));

  auto rewritten = copyThroughArchive(*user);
  ASSERT_NE(rewritten, nullptr);
  EXPECT_TRUE(isPasswordVerifier(rewritten->password().view())) << "the next write stores a verifier";
  EXPECT_TRUE(rewritten->passwordMatches("PLAIN!", true));
}

TEST(TUser, EqualityByIdAndOrderByName) {
  TUser a(THandle(1, 2, 3), VString("ZED"), VString()), b(THandle(1, 2, 3), VString("ANN"), VString());
  TUser c(THandle(9, 2, 3), VString("ANN"), VString());
  EXPECT_TRUE(a.isEqual(&b));
  EXPECT_FALSE(b.isEqual(&c));
  // The two share an id and are equal, yet compare orders them by name. A compare of 0 in turn, as
  // between b and c, does not mean the same entry.
  EXPECT_EQ(b.compare(&a), -1);
  EXPECT_EQ(b.compare(&c), 0);
  // Lower-case letters have the higher character codes, so ann sorts after ANN.
  EXPECT_EQ(TUser(THandle(), VString("ann"), VString()).compare(&b), 1) << "case counts";
}

TEST(TUser, PasswordsAreNeverStoredAsText) {
  TUser user;
  user.setPassword(VString("OPEN SESAME"));
  EXPECT_TRUE(isPasswordVerifier(user.password().view()));
  VArchiver a;
  a.putObject(&user);
  // The archived bytes are searched, not just the field, so a copy of the text written anywhere in
  // the record would be found.
  std::string image(a.buffer().begin(), a.buffer().end());
  EXPECT_EQ(image.find("OPEN SESAME"), std::string::npos);
  user.setPassword(VString());
  EXPECT_TRUE(user.password().isEmpty());
  EXPECT_TRUE(user.passwordMatches("", true));
  EXPECT_FALSE(user.passwordMatches("X", true));
}

TEST(TUser, APasswordThatCannotBeMadeAVerifierKeepsTheOldField) {
  TUser user;
  ASSERT_TRUE(user.setPassword(VString("RABBIT")));
  std::string before = user.password().str();
  bool set;
  {
    // Making a verifier needs memory, which the cap denies. setPassword has to report this and
    // leave the field alone. The block lifts the cap before the expectations run.
    AddressSpaceCap outOfMemory;
    set = user.setPassword(VString("HATTER"));
  }
  EXPECT_FALSE(set);
  EXPECT_EQ(user.password().str(), before) << "never an empty field, which would mean no password";
  EXPECT_TRUE(user.passwordMatches("RABBIT", true));

  // A plain field of an earlier database stays plain when its rewrite
  // cannot make a verifier.
  TUser old;
  // Puts the text into the field as it is, where setPassword would turn it into a verifier.
  old.setPasswordField(VString("PLAIN"));
  VArchiver a;
  {
    AddressSpaceCap outOfMemory;
    // Writing a plain field normally converts it. When that fails the record must still be
    // written, with the old text in it, or the user would lose the password.
    a.putObject(&old);
  }
  a.rewind();
  std::unique_ptr<TUser> back = takeObjectOf<TUser>(a);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->password().str(), "PLAIN");
  EXPECT_FALSE(back->passwordMatches("", true));
}

TEST(TUserGroup, MembersAndTheNamesOnlySwitch) {
  TUserGroup group(THandle(7, 1, 2), VString("STAFF"), VString("All staff"));
  THandle ann(1, 1, 2), bob(2, 1, 2);
  group.addMember(ann);
  group.addMember(bob);
  // The list is now ann, bob, ann. Removing ann once leaves bob, ann, so a member added twice
  // stays a member.
  group.addMember(ann);
  EXPECT_EQ(group.members().count(), 3u) << "no duplicate test";
  group.removeMember(THandle(99, 1, 2));
  EXPECT_EQ(group.members().count(), 3u);
  group.removeMember(ann);
  EXPECT_EQ(group.members().count(), 2u);
  EXPECT_TRUE(group.contains(ann)) << "only the first copy goes";

  auto full = copyThroughArchive(group);
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(full->members().count(), 2u);
  EXPECT_TRUE(full->contains(bob));

  // The switch belongs to the class, not to one object, so it governs the reads that follow until
  // it is put back. Left on, it would make later groups load without their members, and a rewrite
  // of such a group could store it empty.
  bool previous = TUser::setLoadNamesOnly(true);
  auto names = copyThroughArchive(group);
  TUser::setLoadNamesOnly(previous);
  ASSERT_NE(names, nullptr);
  EXPECT_EQ(names->name().str(), "STAFF");
  EXPECT_TRUE(names->members().isEmpty());
  EXPECT_TRUE(names->fullName().isEmpty());
}

}  // namespace
