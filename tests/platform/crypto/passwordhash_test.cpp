// Verifies password verifiers: salted (two verifiers of one password
// differ), matching only their own password, and told apart from plain text.
#include "platform/crypto/passwordhash.h"

#include <gtest/gtest.h>

namespace {

TEST(PasswordVerifier, MatchesOnlyItsOwnPassword) {
  std::string one = makePasswordVerifier("SECRET");
  std::string two = makePasswordVerifier("SECRET");
  ASSERT_FALSE(one.empty());
  EXPECT_NE(one, two) << "salted";
  EXPECT_EQ(one.find("SECRET"), std::string::npos);
  EXPECT_TRUE(checkPasswordVerifier(one, "SECRET"));
  EXPECT_TRUE(checkPasswordVerifier(two, "SECRET"));
  EXPECT_FALSE(checkPasswordVerifier(one, "secret"));
  EXPECT_FALSE(checkPasswordVerifier(one, ""));
  EXPECT_TRUE(isPasswordVerifier(one));
}

TEST(PasswordVerifier, EmptyPasswordsAndPlainFields) {
  EXPECT_EQ(makePasswordVerifier(""), "");
  EXPECT_FALSE(isPasswordVerifier("SECRET"));
  EXPECT_FALSE(isPasswordVerifier(""));
  EXPECT_FALSE(checkPasswordVerifier("SECRET", "SECRET")) << "plain text is no verifier";
  EXPECT_FALSE(checkPasswordVerifier("$argon2id$broken", "x"));
}

}  // namespace
