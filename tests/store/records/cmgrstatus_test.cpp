// Verifies the manager status: the supervisor options with the creation
// bits stored inverted, every version of the stored form, and the mail
// objects kept whole, handed out as copies and freed with their contents.
#include "store/records/cmgrstatus.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/views/core/varchiver.h"
#include "tests/store/support/recordimages.h"

// A mailbox with settings of its own, as the mail gateway stores them.
class TestMailBox : public VObject {
  V_CLASS(TestMailBox);

  // Reading makes an empty mailbox through vCreate first and fills it with getFrom afterwards, so
  // a constructor without arguments is needed.
  TestMailBox() = default;
  TestMailBox(const char* login, std::int32_t flags) : login(login), flags(flags) {}
  // The order written here is the stored form: a version number, the login, then the flags.
  // getFrom has to read in the same order, or the objects stored after the mailbox would be read
  // from the wrong place.
  void putTo(VArchiver& archive) const override {
    VTextMode text(archive);
    archive.putLong(0);
    archive.putObject(&login, true);
    archive.putLong(flags);
  }
  void getFrom(VArchiver& archive) override {
    VTextMode text(archive);
    // The version number is read only to step over it.
    archive.getLong();
    archive.getObject(&login);
    flags = archive.getLong();
  }

  VString login;
  std::int32_t flags = 0;
};

// The registration ties the stored class name to the function that makes the object. The readers
// below depend on it to turn "TestMailBox" in an image back into a mailbox.
V_REGISTER(TestMailBox, "TestMailBox", vCreate<TestMailBox>, &VObject::classRecord());

namespace {

using namespace std::string_literals;

// The flags value 1 is the anonymous bit alone. The two creation bits are clear, which means
// allowed, because they are stored inverted.
TEST(CMgrStatus, ANewRecordAllowsEverything) {
  CMgrStatus status;
  EXPECT_EQ(status.flags, 1);
  EXPECT_TRUE(status.allowAnonymous());
  EXPECT_TRUE(status.allowUserCreation());
  EXPECT_TRUE(status.allowTopicCreation());
  EXPECT_EQ(status.mailCheckMinutes, 10);
  EXPECT_TRUE(status.postMasterId.isEmpty());
  EXPECT_TRUE(status.postMasterLog.isEmpty());
  EXPECT_EQ(status.mailSystems(), nullptr);
  EXPECT_EQ(status.mailRouting(), nullptr);
  EXPECT_EQ(status.copyMailSystems(), nullptr);
  EXPECT_EQ(status.copyMailRouting(), nullptr);
}

// The anonymous bit is stored as it is, so refusing turns 1 into 0. The creation bits are set by a
// refusal: user creation gives 1 + 2 = 3 and topic creation 1 + 4 = 5. Allowing again must bring
// each record back to 1.
TEST(CMgrStatus, OptionsAndTheirBits) {
  struct Case {
    const char* name;
    void (CMgrStatus::*set)(bool);
    bool (CMgrStatus::*get)() const;
    std::uint16_t flagsWhenRefused;
  } cases[] = {
      {"anonymous", &CMgrStatus::setAllowAnonymous, &CMgrStatus::allowAnonymous, 0},
      {"user creation", &CMgrStatus::setAllowUserCreation, &CMgrStatus::allowUserCreation, 3},
      {"topic creation", &CMgrStatus::setAllowTopicCreation, &CMgrStatus::allowTopicCreation, 5},
  };
  for (const auto& c : cases) {
    CMgrStatus status;
    (status.*c.set)(false);
    EXPECT_EQ(status.flags, c.flagsWhenRefused) << c.name;
    EXPECT_FALSE((status.*c.get)()) << c.name;
    (status.*c.set)(true);
    EXPECT_EQ(status.flags, 1) << c.name;
    EXPECT_TRUE((status.*c.get)()) << c.name;
  }
}

// Each class name is written out once and later given by its number, counted from 0 in order of
// appearance. CMgrStatus is 0 and VString 1, so the login, the log name and both routing strings
// start with AC1. The 3 after the version is the flags value: 1 for anonymous plus 2 for refused
// user creation.
TEST(CMgrStatus, Version4StoredForm) {
  CMgrStatus status;
  status.setAllowUserCreation(false);
  status.postMasterId = "PM";
  auto systems = std::make_unique<VOrdCollect>();
  systems->add(new TestMailBox("joe", 2));
  status.setMailSystems(std::move(systems));
  status.mailCheckMinutes = 15;
  status.postMasterLog = "Log";
  auto routing = std::make_unique<VDictionary>();
  routing->atKeyPut(new VString("a@x"), new VString("Topic"));
  status.setMailRouting(std::move(routing));
  std::string image = imageOf(status);
  EXPECT_EQ(image,
            "BcCMgrStatus\r\no4\r\n3\r\nAcVString\r\no2\r\nPM\0"
            "AcVOrdCollect\r\no1\r\nAcVObjArray\r\no1\r\nAcTestMailBox\r\no0\r\nAC1\r\no3\r\njoe\0"
            "2\r\n"
            "15\r\nAC1\r\no3\r\nLog\0"
            "AcVDictionary\r\no1\r\nAC1\r\no3\r\na@x\0AC1\r\no5\r\nTopic\0"s);

  auto back = readImage<CMgrStatus>(image);
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(back->allowUserCreation());
  EXPECT_EQ(back->postMasterId.str(), "PM");
  EXPECT_EQ(back->mailCheckMinutes, 15);
  EXPECT_EQ(back->postMasterLog.str(), "Log");
  ASSERT_NE(back->mailSystems(), nullptr);
  ASSERT_EQ(back->mailSystems()->count(), 1u);
  auto* box = dynamic_cast<TestMailBox*>(back->mailSystems()->at(0));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->login.str(), "joe");
  EXPECT_EQ(box->flags, 2);
  ASSERT_NE(back->mailRouting(), nullptr);
  // A second string with the same text finds the entry, so the table read back compares keys by
  // content and not by address.
  VString key("a@x");
  auto* topic = dynamic_cast<VString*>(back->mailRouting()->getValueAtKey(&key));
  ASSERT_NE(topic, nullptr);
  EXPECT_EQ(topic->str(), "Topic");
}

// Each version adds to the end of the one before: version 1 the postmaster and the mailboxes, 2
// the minutes, 3 the log, 4 the routing table. What a version lacks must read as in a new record,
// so versions 0 and 1 give 10 minutes although later ones store 20.
TEST(CMgrStatus, OlderVersionsKeepTheValuesOfANewRecord) {
  struct Case {
    int version;
    const char* id;
    std::size_t systems;
    std::int16_t minutes;
    const char* log;
    bool routing;
  } cases[] = {
      {0, "", 0, 10, "", false},    {1, "PM", 1, 10, "", false}, {2, "PM", 1, 20, "", false},
      {3, "PM", 1, 20, "L", false}, {4, "PM", 1, 20, "L", true},
  };
  for (const auto& c : cases) {
    ImageBuilder b;
    // The flags 5 are 1 + 4, so topic creation is refused in every version. This shows that the
    // inverted bits are taken over without conversion.
    b.object("CMgrStatus").number(c.version).number(5);
    if (c.version > 0) {
      b.string("PM").object("VOrdCollect").number(1).object("VObjArray").number(1);
      b.object("TestMailBox").number(0).string("sue").number(0);
    }
    if (c.version > 1) b.number(20);
    if (c.version > 2) b.string("L");
    if (c.version > 3) b.object("VDictionary").number(0);
    auto status = readImage<CMgrStatus>(b.bytes());
    ASSERT_NE(status, nullptr) << c.version;
    EXPECT_EQ(status->flags, 5) << c.version;
    EXPECT_FALSE(status->allowTopicCreation()) << c.version;
    EXPECT_EQ(status->postMasterId.str(), c.id) << c.version;
    // Version 0 has no list at all, and the null pointer is counted as 0 here.
    EXPECT_EQ(status->mailSystems() ? status->mailSystems()->count() : 0u, c.systems) << c.version;
    EXPECT_EQ(status->mailCheckMinutes, c.minutes) << c.version;
    EXPECT_EQ(status->postMasterLog.str(), c.log) << c.version;
    EXPECT_EQ(status->mailRouting() != nullptr, c.routing) << c.version;
  }
}

// A copy has to reach down to the contents. If only the list were copied, both lists would point
// to the same mailbox, and the change of the login below would show in the status.
TEST(CMgrStatus, MailObjectsAreHandedOutAsCopies) {
  CMgrStatus status;
  auto systems = std::make_unique<VOrdCollect>();
  systems->add(new TestMailBox("ann", 1));
  status.setMailSystems(std::move(systems));
  auto routing = std::make_unique<VDictionary>();
  routing->atKeyPut(new VString("k"), new VString("v"));
  status.setMailRouting(std::move(routing));

  std::unique_ptr<VOrdCollect> copy = status.copyMailSystems();
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->count(), 1u);
  auto* box = dynamic_cast<TestMailBox*>(copy->at(0));
  ASSERT_NE(box, nullptr);
  EXPECT_NE(box, status.mailSystems()->at(0));
  box->login = "changed";
  EXPECT_EQ(static_cast<TestMailBox*>(status.mailSystems()->at(0))->login.str(), "ann");
  // The status frees only its own objects, so the test empties the copied list itself, and the
  // copied table further down likewise.
  copy->deleteAll();

  std::unique_ptr<VDictionary> table = status.copyMailRouting();
  ASSERT_NE(table, nullptr);
  VString key("k");
  EXPECT_NE(table->getValueAtKey(&key), nullptr);
  EXPECT_NE(table->getValueAtKey(&key), status.mailRouting()->getValueAtKey(&key));
  table->clear(true);
}

// TestCounted::alive is compared with its value at the start, not with zero, so objects counted
// elsewhere do not matter.
TEST(CMgrStatus, MailObjectsGoWithTheirContents) {
  int before = TestCounted::alive;
  {
    CMgrStatus status;
    auto systems = std::make_unique<VOrdCollect>();
    systems->add(new TestCounted);
    status.setMailSystems(std::move(systems));
    // Setting null must free the old list at once; the check that follows runs while the status
    // still exists.
    status.setMailSystems(nullptr);
    EXPECT_EQ(TestCounted::alive, before) << "a replaced list goes with its mailboxes";
    auto routing = std::make_unique<VDictionary>();
    routing->atKeyPut(new VString("k"), new TestCounted);
    status.setMailRouting(std::move(routing));
    auto again = std::make_unique<VOrdCollect>();
    again->add(new TestCounted);
    // This second list and the routing table are left in place, so that the end of the block tests
    // the destructor.
    status.setMailSystems(std::move(again));
  }
  EXPECT_EQ(TestCounted::alive, before);

  // The places swapped: a dictionary where the list belongs and the other way.
  ImageBuilder b;
  // Both objects are well formed but of the wrong class for their place. The reader has to take
  // each one whole to stay in step, then drop it.
  b.object("CMgrStatus").number(4).number(1).string("");
  b.object("VDictionary").number(1).string("k").object("TestCounted");
  b.number(10).string("");
  b.object("VOrdCollect").number(1).object("VObjArray").number(1).object("TestCounted");
  auto status = readImage<CMgrStatus>(b.bytes());
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->mailSystems(), nullptr);
  EXPECT_EQ(status->mailRouting(), nullptr);
  // The status is still alive here, so the misplaced objects were freed during the read and not by
  // its destructor.
  EXPECT_EQ(TestCounted::alive, before);
}

}  // namespace
