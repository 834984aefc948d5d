// Verifies the user and group directory over a real database: creation and
// taken names, look-ups by name and id, listings, rewrites that keep the
// password, password changes under the update protocol, removal, logins,
// nested (and cyclic) membership, bad names and bad records, a group
// changed by another workstation during a removal, and two processes
// creating users at once.
#include "store/directory/tdirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <utility>
#include <sstream>

#include "tests/support/addressspace.h"
#include "tests/support/child.h"
#include "tests/support/testdatabase.h"
#include "foundation/tinteger.h"
#include "platform/views/core/varchiver.h"
#include "platform/crypto/passwordhash.h"

namespace {

// Gives the directory under test its database and its supply of fresh handles, with no server
// behind it. It only borrows the database pointer, so the store has to outlive it.
class Owner : public TDirectoryOwner {
 public:
  // base is the number before the first handle: the default 0 gives 1, 2, 3, while 1000 starts at
  // 1001. Two owners that both create entries in one database need bases far enough apart, or they
  // hand out the same ids.
  explicit Owner(TDatabase* db, std::int32_t base = 0) : db_(db), next_(base) {}
  TDatabase* database() override { return db_; }
  std::unique_ptr<THandle> newTHandle() override { return std::make_unique<THandle>(++next_, 11, 12); }

 private:
  TDatabase* db_;
  std::int32_t next_;
};

// Reads the whole error log of a database directory. If no log was written the result is an empty
// string, so a test that looks for a text in it fails at its own expectation and not here.
std::string errorLog(const std::filesystem::path& dir) {
  std::ifstream log(dir / "TDBERROR.LOG");
  std::stringstream text;
  text << log.rdbuf();
  return text.str();
}

// A workstation's store that lets another workstation act just before its
// first locked read of a directory record.
class RacedStore : public TDbCtree {
 public:
  // Opens the database through its parameter file, which makes this a store of its own beside the
  // fixture's. The callback acts through yet another store.
  RacedStore(const std::string& parameterFile, std::function<void()> meanwhile)
      : TDbCtree(VString(parameterFile), nullptr), meanwhile_(std::move(meanwhile)) {}
  VObject* getUpdate(std::int32_t keyNumber, std::int32_t file, std::string_view key, int keyLength, VObject* into,
                     std::int32_t changerFile) override {
    // The exchange empties the member before the callback runs, so it happens once however many
    // locked reads follow. It finishes before the base class takes the lock: the other workstation
    // can still write, and the read below already sees what it wrote.
    if (file == TDirFuncCtree::kFile && meanwhile_) std::exchange(meanwhile_, nullptr)();
    return TDbCtree::getUpdate(keyNumber, file, key, keyLength, into, changerFile);
  }
  using TDbCtree::getUpdate;

 private:
  std::function<void()> meanwhile_;
};

// The member order matters. The owner takes the address of the store and the directory the address
// of the owner, so they must be built in this order and destroyed in the reverse one.
class DirectoryTest : public ::testing::Test {
 protected:
  DirectoryTest() : db_("tdirectory"), owner_(&db_.store()), dir_(VString("QORVDIR"), &owner_) {}
  // Keeps the order of the listing. The cast to TUser holds for groups as well, because TUserGroup
  // derives from it.
  std::vector<std::string> names(const VOrdCollect& entries) {
    std::vector<std::string> out;
    for (VObject* e : entries) out.push_back(static_cast<TUser*>(e)->name().str());
    return out;
  }
  TestDatabase db_;
  Owner owner_;
  TDirFuncCtree dir_;
};

// getUser and getGroup create: each returns the new entry, or null when a user or a group already
// has the name.
TEST_F(DirectoryTest, CreatedEntriesAreFoundByNameAndIdAndNamesAreTakenOnce) {
  auto alice = dir_.getUser(VString("ALICE"));
  ASSERT_NE(alice, nullptr);
  auto staff = dir_.getGroup(VString("STAFF"));
  ASSERT_NE(staff, nullptr);
  EXPECT_EQ(dir_.getUser(VString("ALICE")), nullptr);
  EXPECT_EQ(dir_.getGroup(VString("ALICE")), nullptr) << "a user's name is taken for groups too";
  EXPECT_EQ(dir_.getUser(VString("STAFF")), nullptr);

  auto found = dir_.findEntry(VString("ALICE"));
  ASSERT_NE(found, nullptr);
  // isEqual compares ids alone, so this shows that the stored record carries the handle given to
  // the new entry.
  EXPECT_TRUE(found->isEqual(alice.get()));
  auto byId = dir_.getEntryById(staff->id(), false);
  ASSERT_NE(byId, nullptr);
  EXPECT_TRUE(byId->isKindOf(TUserGroup::classRecord()));
  EXPECT_EQ(dir_.findEntry(VString("NOBODY")), nullptr);
}

// addRecord does not ask whether a name is taken, so it can make the pair that getUser and
// getGroup refuse. The group goes in first, so the user is not found merely for being the older
// record.
TEST_F(DirectoryTest, AUserAndAGroupOfOneNameFindTheUser) {
  TUserGroup group(THandle(50, 11, 12), VString("BOTH"), VString());
  TUser user(THandle(51, 11, 12), VString("BOTH"), VString());
  ASSERT_EQ(dir_.addRecord(group), 0);
  ASSERT_EQ(dir_.addRecord(user), 0);
  auto found = dir_.findEntry(VString("BOTH"));
  ASSERT_NE(found, nullptr);
  EXPECT_FALSE(found->isKindOf(TUserGroup::classRecord()));
}

TEST_F(DirectoryTest, ListingsHaveGroupsFirstEachByNameWithNamesOnly) {
  EXPECT_TRUE(dir_.listEntries()->isEmpty());
  // Created out of order, so that the sorting by name shows in the result.
  for (const char* n : {"MEG", "ALICE", "ZOE"}) dir_.getUser(VString(n));
  auto staff = dir_.getGroup(VString("STAFF"));
  auto admins = dir_.getGroup(VString("ADMINS"));
  // Gives the stored group a member. The empty member list expected below then means that the
  // listing left it out, not that there was none.
  staff->addMember(THandle(1, 11, 12));
  ASSERT_EQ(dir_.updateEntry(*staff), 0);
  auto list = dir_.listEntries();
  EXPECT_EQ(names(*list), (std::vector<std::string>{"ADMINS", "STAFF", "ALICE", "MEG", "ZOE"}));
  EXPECT_TRUE(static_cast<TUserGroup*>(list->at(1))->members().isEmpty()) << "names only";
  // The unique_ptr covers the list object; deleteAll frees the entries it points to.
  list->deleteAll();
}

TEST_F(DirectoryTest, RewritesKeepTheStoredPasswordAndPasswordsChangeUnderLock) {
  auto alice = dir_.getUser(VString("ALICE"));
  ASSERT_EQ(dir_.changePassword(*alice, VString(), VString("RABBIT")), 0);
  alice->setFullName(VString("Alice Liddell"));
  // Changes the object in memory only. The rewrite has to take the full name from this object but
  // the password from the stored record, so RABBIT still matches afterwards.
  alice->setPassword(VString("SOMETHING ELSE"));
  ASSERT_EQ(dir_.updateEntry(*alice), 0);
  auto stored = dir_.getEntryById(alice->id(), false);
  EXPECT_EQ(stored->fullName().str(), "Alice Liddell");
  EXPECT_TRUE(stored->passwordMatches("RABBIT", true)) << "a rewrite never changes the password";

  // A refused change must release its lock too. The second workstation's change of the same entry,
  // right after, would fail if the record were still held.
  EXPECT_EQ(dir_.changePassword(*alice, VString("WRONG"), VString("NEW")), -1);
  auto other = db_.another();
  // The directory does not own its owner; the fixture even passes a member object. This one is
  // therefore deleted by hand after its last use.
  TDirFuncCtree elsewhere(VString("QORVDIR"), new Owner(other.get()));
  EXPECT_EQ(elsewhere.changePassword(*alice, VString("RABBIT"), VString("HATTER")), 0) << "left unlocked";
  delete elsewhere.owner();
  auto changed = dir_.getEntryById(alice->id(), false);
  EXPECT_TRUE(changed->passwordMatches("HATTER", true));
  EXPECT_EQ(dir_.changePassword(TUser(THandle(999, 11, 12), VString("X"), VString()), VString(), VString("A")), -1);

  // Declared outside the block so that the cap ends before the expectations run, as those need
  // memory themselves.
  int outOfMemory;
  {
    AddressSpaceCap cap;
    outOfMemory = dir_.changePassword(*alice, VString("HATTER"), VString("MARCH HARE"));
  }
  EXPECT_EQ(outOfMemory, -1) << "no verifier could be made";
  EXPECT_TRUE(dir_.getEntryById(alice->id(), false)->passwordMatches("HATTER", true));
  EXPECT_EQ(dir_.changePassword(*alice, VString("HATTER"), VString("DORMOUSE")), 0) << "left unlocked";
}

// STAFF holds ANN and BOB, CLUB holds ANN and the group STAFF. One removal has to rewrite both
// groups and leave their other members in place.
TEST_F(DirectoryTest, RemovingAUserTakesItOutOfEveryGroup) {
  auto ann = dir_.getUser(VString("ANN"));
  auto bob = dir_.getUser(VString("BOB"));
  auto staff = dir_.getGroup(VString("STAFF"));
  auto club = dir_.getGroup(VString("CLUB"));
  staff->addMember(ann->id());
  staff->addMember(bob->id());
  club->addMember(ann->id());
  club->addMember(staff->id());
  ASSERT_EQ(dir_.updateEntry(*staff), 0);
  ASSERT_EQ(dir_.updateEntry(*club), 0);
  ASSERT_EQ(dir_.removeEntry(ann.get()), 0);
  EXPECT_EQ(dir_.findEntry(VString("ANN")), nullptr);
  // The groups are read again because the objects above still list ANN; the removal changes the
  // stored records only.
  auto staffNow = dir_.getEntryById(staff->id(), false);
  auto clubNow = dir_.getEntryById(club->id(), false);
  EXPECT_FALSE(static_cast<TUserGroup*>(staffNow.get())->contains(ann->id()));
  EXPECT_TRUE(static_cast<TUserGroup*>(staffNow.get())->contains(bob->id()));
  EXPECT_FALSE(static_cast<TUserGroup*>(clubNow.get())->contains(ann->id()));
  // Removing a group does not touch the groups that list it. Member ids may thus name entries that
  // no longer exist, and whoever follows them has to expect a failed look-up.
  ASSERT_EQ(dir_.removeEntry(staff.get()), 0);
  clubNow = dir_.getEntryById(club->id(), false);
  EXPECT_TRUE(static_cast<TUserGroup*>(clubNow.get())->contains(staff->id())) << "groups keep listing a removed group";
  EXPECT_EQ(dir_.removeEntry(nullptr), -1);
}

TEST_F(DirectoryTest, ARemovalKeepsAMemberAnotherWorkstationAddedMeanwhile) {
  auto ann = dir_.getUser(VString("ANN"));
  auto bob = dir_.getUser(VString("BOB"));
  auto staff = dir_.getGroup(VString("STAFF"));
  staff->addMember(ann->id());
  ASSERT_EQ(dir_.updateEntry(*staff), 0);

  auto other = db_.another();
  Owner otherOwner(other.get());
  TDirFuncCtree elsewhere(VString("QORVDIR"), &otherOwner);
  // Runs inside removeEntry, just before it reads STAFF under lock, and adds BOB through the other
  // store. A removal that wrote back a copy read earlier would lose BOB. An ASSERT in here leaves
  // the lambda only, not the test.
  RacedStore racing(db_.parameterFile(), [&] {
    std::unique_ptr<TUser> group = elsewhere.getEntryById(staff->id(), false);
    static_cast<TUserGroup&>(*group).addMember(bob->id());
    ASSERT_EQ(elsewhere.updateEntry(*group), 0);
  });
  Owner racingOwner(&racing);
  TDirFuncCtree here(VString("QORVDIR"), &racingOwner);
  ASSERT_EQ(here.removeEntry(ann.get()), 0);

  auto now = dir_.getEntryById(staff->id(), false);
  EXPECT_FALSE(static_cast<TUserGroup&>(*now).contains(ann->id()));
  EXPECT_TRUE(static_cast<TUserGroup&>(*now).contains(bob->id())) << "the other workstation's change is kept";
}

TEST_F(DirectoryTest, AnUnreadableRecordIsLoggedAndSkippedByListingsAndRemovals) {
  auto ann = dir_.getUser(VString("ANN"));
  auto staff = dir_.getGroup(VString("STAFF"));
  staff->addMember(ann->id());
  ASSERT_EQ(dir_.updateEntry(*staff), 0);
  // Records that sort before the good ones and hold no readable object.
  TUserGroup badGroup(THandle(70, 11, 12), VString("AAA"), VString());
  TUser badUser(THandle(71, 11, 12), VString("AAB"), VString());
  for (const TUser* bad : {static_cast<const TUser*>(&badGroup), static_cast<const TUser*>(&badUser)}) {
    // The front part is a proper one, so the record is indexed and found like any other. Only the
    // object after it cannot be built, because its class is unknown.
    std::string record = TDirFuncCtree::recordImage(*bad, true) + "AcNoSuchClass\r\no";
    ASSERT_EQ(db_.store().addRec(TDirFuncCtree::kFile, record, nullptr), 0);
  }
  // A group whose record ends before its entry does: damaged, not a group
  // with empty parts.
  TUserGroup cut(THandle(72, 11, 12), VString("AAC"), VString("cut short"));
  cut.addMember(ann->id());
  VArchiver image;
  image.setText(true);
  image.putObject(&cut);
  // The object's image stops after 30 bytes: reading starts normally and then runs out of data.
  std::string record =
      TDirFuncCtree::recordImage(cut, true) + std::string(image.buffer().begin(), image.buffer().begin() + 30);
  ASSERT_EQ(db_.store().addRec(TDirFuncCtree::kFile, record, nullptr), 0);
  auto list = dir_.listEntries();
  // AAA, AAB and AAC would come before these names, so one bad record must neither end the listing
  // nor appear in it.
  EXPECT_EQ(names(*list), (std::vector<std::string>{"STAFF", "ANN"}));
  list->deleteAll();
  EXPECT_EQ(dir_.getEntryById(cut.id(), false), nullptr);
  ASSERT_EQ(dir_.removeEntry(ann.get()), 0);
  auto now = dir_.getEntryById(staff->id(), false);
  EXPECT_FALSE(static_cast<TUserGroup&>(*now).contains(ann->id())) << "groups after the bad one are still rewritten";
  std::string log = errorLog(db_.dir());
  // Both operations skip the bad records, and each logs under its own name, so the log tells which
  // one met the damage.
  EXPECT_NE(log.find("directory/listEntries"), std::string::npos) << log;
  EXPECT_NE(log.find("directory/removeFromAllGroups"), std::string::npos) << log;
}

TEST_F(DirectoryTest, LoginChecksTheNameWithoutCaseAndThePassword) {
  auto alice = dir_.getUser(VString("ALICE"));
  auto entry = dir_.checkLogin(VString("ALICE"), VString());
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(entry->password().isEmpty());
  EXPECT_EQ(dir_.checkLogin(VString("ALICE"), VString("X")), nullptr);
  // From here on a login without the password fails, though the same call succeeded above.
  dir_.changePassword(*alice, VString(), VString("RABBIT"));
  auto withPassword = dir_.checkLogin(VString("ALICE"), VString("RABBIT"));
  ASSERT_NE(withPassword, nullptr);
  EXPECT_TRUE(withPassword->password().isEmpty()) << "no caller receives the stored password";
  EXPECT_EQ(dir_.checkLogin(VString("ALICE"), VString()), nullptr);
  EXPECT_EQ(dir_.checkLogin(VString("NOBODY"), VString()), nullptr);
}

// ANN is a direct member of INNER only. From LOOP the way to her is LOOP, OUTER, INNER.
TEST_F(DirectoryTest, MembershipThroughNestedAndCyclicGroups) {
  auto ann = dir_.getUser(VString("ANN"));
  auto inner = dir_.getGroup(VString("INNER"));
  auto outer = dir_.getGroup(VString("OUTER"));
  auto loop = dir_.getGroup(VString("LOOP"));
  inner->addMember(ann->id());
  outer->addMember(inner->id());
  // LOOP contains OUTER and OUTER contains LOOP.
  loop->addMember(outer->id());
  outer->addMember(loop->id());
  // Groups hold their members as ids, so the search reads nested groups from the database. All
  // three must be stored before it can follow them.
  for (TUserGroup* g : {inner.get(), outer.get(), loop.get()}) ASSERT_EQ(dir_.updateEntry(*g), 0);
  EXPECT_TRUE(dir_.isMemberOf(*outer, ann->id()));
  EXPECT_TRUE(dir_.isMemberOf(*loop, ann->id()));
  // The handle is in no group, so the search tries everything and comes back to LOOP by way of
  // OUTER. It must notice groups already visited to stop.
  EXPECT_FALSE(dir_.isMemberOf(*loop, THandle(999, 11, 12))) << "a cycle ends";
}

TEST_F(DirectoryTest, NamesThatCannotBeKeysAreRefused) {
  // The first name is one byte over the limit of 100; the others hold a tab, hold a line break, or
  // have no characters at all.
  const std::string names[] = {std::string(101, 'A'), "TAB\tNAME", "NEW\nLINE", ""};
  for (const auto& name : names) {
    EXPECT_EQ(dir_.getUser(VString(name)), nullptr) << name.size();
    EXPECT_EQ(dir_.findEntry(VString(name)), nullptr);
  }
  EXPECT_NE(dir_.getUser(VString(std::string(100, 'A'))), nullptr) << "100 bytes fit";
  auto list = dir_.listEntries();
  // Only the 100-byte name is listed, so the refused ones left no record behind.
  EXPECT_EQ(list->count(), 1u);
  list->deleteAll();
}

TEST_F(DirectoryTest, ARecordHoldingNoEntryCountsAsAbsentAndIsLogged) {
  // The front part of a user's record serves as the key, so the look-up for ODD does reach this
  // record. It holds a TLong, which reads without error but is no entry and must not be handed out
  // as one.
  std::string key = TDirFuncCtree::recordImage(TUser(THandle(77, 11, 12), VString("ODD"), VString()), true);
  ASSERT_EQ(db_.store().add(14, key, static_cast<int>(key.size()), TLong(5), nullptr), 0);
  EXPECT_EQ(dir_.findEntry(VString("ODD")), nullptr);
  std::string log = errorLog(db_.dir());
  EXPECT_NE(log.find("directory/findEntry"), std::string::npos) << log;
}

TEST(DirectoryProcesses, TwoProcessesNeverTakeOneNameTwice) {
  TestDatabase db("tdirectory-processes");
  std::vector<Child> children;
  for (int p = 0; p < 2; ++p) {
    children.emplace_back([&](int) {
      ScriptedMessageBoxes quiet;
      // Each child opens a store of its own, as a separate workstation would.
      auto store = db.another();
      // Bases 1000 and 2000 keep the ids apart: a process creates at most 60 entries, so the
      // ranges cannot meet.
      Owner owner(store.get(), 1000 * (p + 1));
      TDirFuncCtree dir(VString("QORVDIR"), &owner);
      int made = 0;
      for (int i = 0; i < 30; ++i) {
        if (dir.getUser(VString("SHARED" + std::to_string(i)))) ++made;
        if (dir.getUser(VString("OWN" + std::to_string(p) + "-" + std::to_string(i)))) ++made;
      }
      // The 30 own names must all succeed, while the shared ones depend on who comes first. The
      // count therefore lies between 30 and 60, and only the total checked below is exact.
      return made >= 30 ? 0 : 1;
    });
  }
  for (Child& child : children) EXPECT_EQ(child.wait(), 0);
  Owner owner(&db.store());
  TDirFuncCtree dir(VString("QORVDIR"), &owner);
  auto list = dir.listEntries();
  EXPECT_EQ(list->count(), 90u) << "30 shared names once, 30 own names each";
  for (VObject* o : *list) {
    auto* entry = static_cast<TUser*>(o);
    auto byName = dir.findEntry(entry->name());
    auto byId = dir.getEntryById(entry->id(), false);
    ASSERT_NE(byName, nullptr) << entry->name().str();
    ASSERT_NE(byId, nullptr) << entry->name().str();
    // The index by name and the index by id must lead to the same entry for all 90, which would
    // not hold if a race left one of them pointing elsewhere.
    EXPECT_TRUE(byName->isEqual(byId.get()));
  }
  list->deleteAll();
}

}  // namespace
