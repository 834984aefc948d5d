// Verifies a topic's members over a real database and directory: adding and
// removing users and groups with their state records, stamps and log
// entries, membership through nested (and cyclic) groups, access by kind,
// and the member users who take comments by mail.
#include "store/topics/conffuncctree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "tests/store/support/conferencefixture.h"
#include "store/topics/cappend.h"
#include "store/topics/cinfo.h"
#include "store/records/cmemberdata.h"
#include "store/topics/cstatus.h"

namespace {

// Builds a topic that reaches its users directly, through nested groups and through a cycle, then
// checks what ConfFuncCtree answers and what it leaves behind. SetUp fills the directory first,
// since groups hold the ids of their members. Topic 50 then gets OUTER, BOB and LOOP1: OUTER leads
// to STAFF and ALICE, LOOP1 to LOOP2 and DAVE, and no path leads to CAROL. Tests read state
// records and log entries from ws_.manager, and set TestClock::now before a change to recognise
// the stamp it writes.
class Members : public ::testing::Test {
 protected:
  Members() { ws_.attach(db_.store()); }
  void SetUp() override {
    dir_ = ws_.server.directory();
    for (const char* name : {"ALICE", "BOB", "CAROL", "DAVE"}) users_[name] = dir_->getUser(VString(name));
    // CAROL is left without the mail flag, so that the mail test can add CAROL as a member and
    // still expect the name to be missing.
    for (const char* name : {"ALICE", "BOB", "DAVE"}) {
      users_[name]->setMailFlag(true);
      ASSERT_EQ(dir_->updateEntry(*users_[name]), 0);
    }
    staff_ = group("STAFF", {users_["ALICE"]->id()});
    outer_ = group("OUTER", {staff_->id()});
    // The cycle takes two steps: LOOP1 is stored empty so that LOOP2 can hold its id, then LOOP1
    // gets LOOP2's id and is stored again.
    loop1_ = group("LOOP1", {});
    loop2_ = group("LOOP2", {loop1_->id(), users_["DAVE"]->id()});
    loop1_->addMember(loop2_->id());
    ASSERT_EQ(dir_->updateEntry(*loop1_), 0);
    topic_ = ws_.createTopic(50);
    // Groups and users are added through the same call; the casts give the list a single element
    // type.
    for (const TUser* member : {static_cast<const TUser*>(outer_.get()), static_cast<const TUser*>(users_["BOB"].get()),
                                static_cast<const TUser*>(loop1_.get())}) {
      ASSERT_EQ(topic_->addMember(*member), 0) << member->name().str();
    }
  }
  std::unique_ptr<TUserGroup> group(const char* name, std::initializer_list<THandle> members) {
    std::unique_ptr<TUserGroup> g = dir_->getGroup(VString(name));
    for (const THandle& id : members) g->addMember(id);
    // EXPECT and not ASSERT: a failing ASSERT returns without a value, which does not compile in a
    // function that returns one.
    EXPECT_EQ(dir_->updateEntry(*g), 0);
    return g;
  }
  void setKind(std::int16_t kind) {
    // The stored information is read, changed and written back, so the other fields keep their
    // values.
    std::unique_ptr<CInfo> info = topic_->getInfo();
    info->kind = kind;
    ASSERT_EQ(topic_->putInfo(std::move(info)), 0);
  }
  std::size_t logged(std::int16_t type) { return ws_.manager.countStored(type, 50); }

  // Declared first, so the clock is built before the workstation and the database and outlives
  // them both.
  TestClock clock_{1'000'000};
  Workstation ws_;
  // Takes the address of ws_.server, so it has to stay declared after ws_. The constructor body
  // joins the two once both exist.
  TestDatabase db_{"members", &ws_.server};
  TDirectory* dir_ = nullptr;
  std::map<std::string, std::unique_ptr<TUser>> users_;
  std::unique_ptr<TUserGroup> staff_, outer_, loop1_, loop2_;
  std::unique_ptr<ConfFuncCtree> topic_;
};

TEST_F(Members, AccessByKindAndMembership) {
  struct Case {
    std::int16_t kind;
    const char* user;
    bool access;
  };
  // Private and chat topics ask for membership; public and root ones let in CAROL, whom no member
  // group contains. DAVE's row also proves that the search ends: LOOP1 leads to LOOP2, which leads
  // back to LOOP1.
  const Case cases[] = {
      {CInfo::kPrivate, "ALICE", true},  // through STAFF inside OUTER
      {CInfo::kPrivate, "BOB", true},    // her own member record
      {CInfo::kPrivate, "DAVE", true},   // through groups that contain each other
      {CInfo::kPrivate, "CAROL", false}, {CInfo::kChat, "BOB", true},   {CInfo::kChat, "CAROL", false},
      {CInfo::kPublic, "CAROL", true},   {CInfo::kRoot, "CAROL", true},
  };
  for (const Case& c : cases) {
    setKind(c.kind);
    EXPECT_EQ(topic_->canAccess(*users_[c.user]), c.access) << "kind " << c.kind << ", " << c.user;
  }
  // The kind is still kRoot from the last case, so CAROL has access and yet is no member: isMember
  // does not go by the kind.
  EXPECT_TRUE(topic_->isMember(*users_["ALICE"]));
  EXPECT_FALSE(topic_->isMember(*users_["CAROL"]));
  TUser stranger(THandle(999, 9, 9), VString("STRANGER"), VString());
  EXPECT_FALSE(topic_->isMember(stranger));
  ASSERT_EQ(topic_->addMember(stranger), 0);
  EXPECT_TRUE(topic_->isMember(stranger)) << "an own member record needs no directory entry";

  std::unique_ptr<ConfFuncCtree> bare = ws_.openTopic(51);
  EXPECT_FALSE(bare->canAccess(*users_["ALICE"])) << "a topic without information is open to nobody";
}

TEST_F(Members, AddingWritesTheMemberTheUsersStateAStampAndALogEntry) {
  std::unique_ptr<ConfFuncCtree> topic = ws_.createTopic(60);
  topic->addAppend(makeComment("ALICE", "one"));
  topic->addAppend(makeComment("ALICE", "two"));
  // SetUp has already added BOB, and adding a user writes a state record, so the list is emptied
  // to leave CAROL's alone in it. The log is not emptied; its growth is measured from before.
  ws_.manager.userRecords.clear();
  std::size_t before = ws_.manager.logged.size();
  TestClock::now = 2'000'000;
  ASSERT_EQ(topic->addMember(*users_["CAROL"]), 0);
  ASSERT_EQ(ws_.manager.userRecords.size(), 1u);
  EXPECT_EQ(ws_.manager.userRecords[0].topic, 60);
  EXPECT_TRUE(ws_.manager.userRecords[0].user.isEqual(&users_["CAROL"]->id()));
  EXPECT_EQ(ws_.manager.userRecords[0].lastRead, 2) << "a new member has read everything there is";
  EXPECT_EQ(topic->lastInfoChangeTime(), 2'000'000u);
  EXPECT_EQ(topic->lastChangeTime(), 2'000'000u);
  ASSERT_EQ(topic->addMember(*staff_), 0);
  EXPECT_EQ(ws_.manager.userRecords.size(), 1u) << "a group has no state record";
  // One entry for CAROL and one for STAFF: a group is logged even though it gets no state record.
  ASSERT_EQ(ws_.manager.logged.size(), before + 2);
  EXPECT_EQ(ws_.manager.logged.back().type, kLogMemberChange);
  EXPECT_EQ(ws_.manager.logged.back().id, 60);

  EXPECT_NE(topic->addMember(*users_["CAROL"]), 0) << "a member is added once";
  std::unique_ptr<VOrdCollect> members = topic->listMembers();
  EXPECT_EQ(members->count(), 2u);
  members->deleteAll();
  ASSERT_NE(topic->getMember(*users_["CAROL"]), nullptr);
  // BOB belongs to topic 50, not to this topic 60. For the same reason putMember refuses BOB
  // below, while CAROL's existing record can be replaced.
  EXPECT_EQ(topic->getMember(*users_["BOB"]), nullptr);
  EXPECT_EQ(topic->putMember(std::make_unique<CMemberData>(users_["BOB"]->id())), dbErrNotFound)
      << "replacing creates nothing";
  EXPECT_EQ(topic->putMember(std::make_unique<CMemberData>(users_["CAROL"]->id())), 0);
}

TEST_F(Members, RemovingDeletesTheMemberAndTheUsersState) {
  TestClock::now = 3'000'000;
  // SetUp's additions to topic 50 are in the log already, so the checks look at the difference.
  std::size_t before = logged(kLogMemberChange);
  ASSERT_EQ(topic_->removeMember(users_["BOB"]->id()), 0);
  EXPECT_EQ(topic_->getMember(*users_["BOB"]), nullptr);
  ASSERT_EQ(ws_.manager.deletedUserRecords.size(), 1u);
  EXPECT_TRUE(ws_.manager.deletedUserRecords[0].isEqual(&users_["BOB"]->id()));
  EXPECT_EQ(topic_->lastInfoChangeTime(), 3'000'000u);
  EXPECT_EQ(logged(kLogMemberChange), before + 1);
  // A second removal finds no record and fails without logging, so the count stays at before + 1.
  EXPECT_EQ(topic_->removeMember(users_["BOB"]->id()), dbErrNotFound);
  EXPECT_EQ(logged(kLogMemberChange), before + 1);
  // A public topic would let BOB in anyway. Made private, it depends on membership, and no group
  // in the topic contains BOB, so the record just removed was the only way in.
  setKind(CInfo::kPrivate);
  EXPECT_FALSE(topic_->canAccess(*users_["BOB"]));
}

TEST_F(Members, MemberHandlesInKeyOrder) {
  std::unique_ptr<VOrdCollect> members = topic_->listMembers();
  ASSERT_EQ(members->count(), 3u);
  std::vector<std::int32_t> firsts;
  // SetUp added OUTER, BOB and LOOP1 in that order; the list has to follow the handles instead.
  // Just the first number is compared, and equal neighbours pass.
  for (VObject* id : *members) firsts.push_back(static_cast<THandle*>(id)->first);
  EXPECT_TRUE(std::is_sorted(firsts.begin(), firsts.end()));
  members->deleteAll();
  EXPECT_TRUE(ws_.openTopic(51)->listMembers()->isEmpty()) << "another topic's members are not listed";
}

TEST_F(Members, ARecordThatCannotBeReadIsPassedOverAndLogged) {
  // Both sort before every member: the first holds no object, the second
  // another kind of object.
  std::string topicKey("\0\0\0\x32", 4);
  // A member's key is the topic number in four bytes, high byte first (0x32 is 50), followed by
  // the member's handle. topicKey is built with an explicit length because its leading zero byte
  // would otherwise end the string. The two bytes after the key are the record's content.
  ASSERT_EQ(
      db_.store().addRec(ConfFuncCtree::kMemberFile, topicKey + handleKey(THandle(0, 0, 1)) + "\x01\x7f", nullptr), 0);
  ASSERT_EQ(db_.store().add(ConfFuncCtree::kMemberFile, topicKey + handleKey(THandle(0, 0, 2)), 16, CInfo(), nullptr),
            0);
  // A scan that gave up at the first unreadable record would list nothing, as both bad records
  // come before the three real members.
  std::unique_ptr<VOrdCollect> members = topic_->listMembers();
  EXPECT_EQ(members->count(), 3u) << "the members after them are listed";
  members->deleteAll();
  std::ifstream log(db_.dir() / "TDBERROR.LOG");
  std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  std::size_t lines = 0;
  // Counts how often the log names the member file, moving on one character after each hit. One
  // mention for each bad record makes two.
  for (std::size_t at = text.find("KFMEMBER.DB"); at != std::string::npos; at = text.find("KFMEMBER.DB", at + 1))
    ++lines;
  EXPECT_EQ(lines, 2u) << "each of them logged\n" << text;
}

TEST_F(Members, TheMailUsersGroupsExpandedEachOnce) {
  ASSERT_EQ(topic_->addMember(*staff_), 0);           // ALICE a second way
  ASSERT_EQ(topic_->addMember(*users_["CAROL"]), 0);  // takes no mail
  std::unique_ptr<VOrdCollect> users = topic_->getMemberUsers();
  // A multiset keeps duplicates, so ALICE, reached through OUTER and again through STAFF, would
  // show twice if the expansion did not drop repeats. DAVE is found behind the cycle, so the
  // expansion has to end there too.
  std::multiset<std::string> names;
  for (VObject* u : *users) names.insert(static_cast<TUser*>(u)->name().str());
  EXPECT_EQ(names, (std::multiset<std::string>{"ALICE", "BOB", "DAVE"}));
  users->deleteAll();
}

}  // namespace
