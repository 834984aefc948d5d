// Verifies taking over what an archive reads: an object of the asked class
// comes back owned, anything else is freed with everything it holds, and a
// back-reference to an object that already has its owner gives null.
#include "platform/views/core/vowned.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/views/core/vcollect.h"
#include "platform/views/core/vstring.h"

namespace {

// Counts its living instances, to see what a wrong-class read leaves behind.
class Counted : public VObject {
  V_CLASS(Counted);

  Counted() { ++alive; }
  ~Counted() override { --alive; }
  void getFrom(VArchiver&) override {}
  void putTo(VArchiver&) const override {}

  static inline int alive = 0;
};
V_REGISTER(Counted, "Counted", vCreate<Counted>, &VObject::classRecord());

// A list holding a dictionary and a counted object, the dictionary a
// counted key and value: everything a reader owns at once.
std::string nestedImage() {
  Counted key, value, loose;
  VDictionary dictionary;
  dictionary.atKeyPut(&key, &value);
  VOrdCollect list;
  list.add(&dictionary);
  list.add(&loose);
  VArchiver archive;
  archive.putObject(&list);
  std::string image(archive.buffer().begin(), archive.buffer().end());
  dictionary.clear(false);
  list.clear();
  return image;
}

TEST(TakeObjectOf, KeepsTheAskedClassAndFreesAnyOtherWithItsContents) {
  const std::string image = nestedImage();
  ASSERT_EQ(Counted::alive, 0);
  {
    VArchiver archive;
    archive.assign(image.data(), image.size());
    std::unique_ptr<VString> wrong = takeObjectOf<VString>(archive);
    EXPECT_EQ(wrong, nullptr);
    EXPECT_EQ(Counted::alive, 0) << "the list, the dictionary and what they held are freed";
  }
  VArchiver archive;
  archive.assign(image.data(), image.size());
  std::unique_ptr<VOrdCollect> list = takeObjectOf<VOrdCollect>(archive);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->count(), 2u);
  EXPECT_EQ(Counted::alive, 3);
  freeWithContents(list.release());
  EXPECT_EQ(Counted::alive, 0);
}

TEST(TakeObjectOf, ARecordsObjectOfAnotherClassIsFreedWithItsContents) {
  auto list = std::make_unique<VOrdCollect>();
  list->add(new Counted);
  EXPECT_EQ(takeObjectOf<VString>(std::move(list)), nullptr);
  EXPECT_EQ(Counted::alive, 0);
  EXPECT_EQ(takeObjectOf<VString>(static_cast<VObject*>(nullptr)), nullptr);
}

TEST(TakeObjectOf, ABackReferenceGivesNoSecondOwner) {
  VString text("once");
  VArchiver archive;
  archive.putObject(&text);
  archive.putObject(&text);
  archive.rewind();
  std::unique_ptr<VString> first = takeObjectOf<VString>(archive);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->str(), "once");
  EXPECT_EQ(takeObjectOf<VString>(archive), nullptr);
}

TEST(TakeObjectOf, ACopyThroughTheArchiveIsItsOwn) {
  VString text("copied");
  std::unique_ptr<VString> copy = copyThroughArchive(text);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy.get(), &text);
  EXPECT_TRUE(copy->isEqual(&text));
}

}  // namespace
