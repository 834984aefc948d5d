// Verifies the class registry: lookup by exact name, factories, the
// kind-of test through up to three bases, and refusal of a second
// registration under one name.
#include "platform/views/core/vobject.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/views/core/vcollect.h"
#include "platform/views/core/vstring.h"

namespace {

class BaseA : public VObject {
  V_CLASS(BaseA);
};
V_REGISTER(BaseA, "RegistryBaseA", vCreate<BaseA>, &VObject::classRecord());

// Registered without a factory, so its record can be found and tested against but make() gives
// null.
class BaseB : public VObject {
  V_CLASS(BaseB);
};
V_REGISTER(BaseB, "RegistryBaseB", nullptr, &VObject::classRecord());

// In C++ this derives from BaseA alone; BaseB is a base only through the record registered below.
// The kind-of test for BaseB can therefore succeed only by following the records, not the C++
// inheritance.
class Both : public BaseA {
  V_CLASS(Both);
};
V_REGISTER(Both, "RegistryBoth", vCreate<Both>, &BaseA::classRecord(), &BaseB::classRecord());

TEST(VClassRegistry, FindsClassesByExactName) {
  EXPECT_EQ(VClass::find("RegistryBaseA"), &BaseA::classRecord());
  // Neither another case nor a mere prefix of a registered name finds the class.
  EXPECT_EQ(VClass::find("registrybasea"), nullptr);
  EXPECT_EQ(VClass::find("RegistryBase"), nullptr);
  EXPECT_EQ(VClass::find("VString"), &VString::classRecord());
  EXPECT_EQ(VClass::find("VOrdCollect"), &VOrdCollect::classRecord());
}

TEST(VClassRegistry, FactoriesMakeObjectsOfTheirClassOrNothing) {
  std::unique_ptr<VObject> made(VClass::find("RegistryBoth")->make());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->isA(), &Both::classRecord());
  EXPECT_EQ(BaseB::classRecord().make(), nullptr);
  EXPECT_EQ(Both::classRecord().instanceSize(), sizeof(Both));
}

TEST(VClassRegistry, KindOfWalksEveryBase) {
  Both both;
  EXPECT_TRUE(both.isKindOf(Both::classRecord()));
  EXPECT_TRUE(both.isKindOf(BaseA::classRecord()));
  EXPECT_TRUE(both.isKindOf(BaseB::classRecord()));
  EXPECT_TRUE(both.isKindOf(VObject::classRecord()));
  EXPECT_FALSE(both.isKindOf(VString::classRecord()));
  BaseA a;
  EXPECT_FALSE(a.isKindOf(Both::classRecord()));
}

TEST(VClassRegistryDeathTest, RegisteringANameTwiceFailsLoudly) {
#ifdef NDEBUG
  GTEST_SKIP() << "only debug builds stop on a second registration";
#else
  // The statement runs in a child process, so the second registration leaves this process's
  // registry as it was. The child must die with the given words on its error output.
  EXPECT_DEATH({ static VClass again("RegistryBaseA", 1, nullptr, {}); }, "registered twice");
#endif
}

TEST(VStringBasics, BinarySafeAndComparedWithoutCase) {
  // The explicit length carries the NUL into the string; a plain C string would end after "a".
  VString a(std::string_view("a\0b", 3));
  EXPECT_EQ(a.length(), 3u);
  VString upper("HELLO"), lower("hello"), other("help");
  EXPECT_TRUE(upper.isEqual(&lower));
  EXPECT_EQ(upper.compare(&lower), 0);
  // "hello" and "help" part at the fourth letter, l before p. The result is exactly -1, 0 or 1,
  // not just a sign.
  EXPECT_EQ(lower.compare(&other), -1);
  EXPECT_EQ(other.compare(&lower), 1);
  EXPECT_EQ(VString("ab").compare(&lower), -1);
}

}  // namespace
