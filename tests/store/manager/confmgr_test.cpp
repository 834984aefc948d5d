// Verifies the conference manager's storage binding on a real database:
// the change log and its sequence numbers, the update queue, the manager
// status under the tree lock, and the users' records with their parts.
#include "store/manager/confmgrfuncctree.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <limits>
#include <utility>

#include "tests/store/support/conferencefixture.h"
#include "tests/store/support/installed.h"
#include "tests/support/testdatabase.h"
#include "foundation/database/tdbctree.h"
#include "platform/win/winmsgbox.h"
#include "store/records/cmgrstatus.h"
#include "store/records/conflog.h"
#include "store/records/cupdateevent.h"
#include "store/records/cuserdata.h"
#include "store/records/cuserquick.h"
#include "store/server/server.h"

namespace {

// Runs against an installed server and reaches past the manager to its database, so that tests can
// read and damage the stored records directly.
class ManagerTest : public InstalledServer {
 protected:
  void SetUp() override {
    InstalledServer::SetUp();
    manager_ = static_cast<ConfMgrFuncCtree*>(server_->manager());
    ASSERT_NE(manager_, nullptr);
    // A manager that failed to open would make the later status checks meaningless, so each test
    // starts from 0.
    ASSERT_EQ(manager_->status(), 0);
  }
  TDatabase& db() { return *server_->database(); }
  ConfMgrFuncCtree* manager_ = nullptr;
};

TEST_F(ManagerTest, TheLogStartsWithItsStartRecordAndNumbersEveryChange) {
  std::unique_ptr<VString> first = db().readRel(11, 0, 10);
  ASSERT_NE(first, nullptr);
  ConfLog start;
  ASSERT_TRUE(start.fromRecord(first->view()));
  EXPECT_EQ(start.type, kLogStartSeqno);
  EXPECT_EQ(start.id, 0);
  std::int32_t base = manager_->lastLogSeqno();
  // In a new log the start record has number 0, so record n has sequence number n and the last is
  // one less than the record count.
  EXPECT_EQ(base, db().numRecs(11) - 1);
  for (std::int32_t topic : {7, 8, 9}) ASSERT_EQ(manager_->logChange(topic, kLogAppend), 0);
  EXPECT_EQ(manager_->lastLogSeqno(), base + 3);

  // readLog takes the first wanted number by reference and sets it to the last number in the log.
  // From base + 3 it returns only the entry for topic 9. From base + 4 it returns an empty list,
  // not null, and the number goes back to base + 3.
  struct Case {
    std::int32_t from;
    std::vector<std::int32_t> ids;
  } cases[] = {{base + 1, {7, 8, 9}}, {base + 3, {9}}, {base + 4, {}}};
  for (const auto& c : cases) {
    std::int32_t sequence = c.from;
    std::unique_ptr<VOrdCollect> entries = manager_->readLog(sequence);
    ASSERT_NE(entries, nullptr);
    std::vector<std::int32_t> ids;
    for (VObject* e : *entries) ids.push_back(static_cast<ConfLog*>(e)->id);
    EXPECT_EQ(ids, c.ids) << "from " << c.from;
    EXPECT_EQ(sequence, base + 3) << "from " << c.from;
    entries->deleteAll();
  }
  // 0 names the start record, which is never returned as a change, so starting at 0 or 1 gives the
  // same entries.
  for (std::int32_t from : {0, 1}) {
    std::int32_t sequence = from;
    std::unique_ptr<VOrdCollect> all = manager_->readLog(sequence);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(static_cast<std::int32_t>(all->count()), base + 3) << "every record after the start record";
    all->deleteAll();
  }
}

// The start record's id is the number of record 0, so record i has the number 1000 + i. With five
// records the last is 1004, and reading from 1002 gives records 2, 3 and 4, the first of them with
// id 42.
TEST_F(ManagerTest, ALogMayStartAtAnyNumber) {
  // A log that starts at 1000 and holds five records: those of the new
  // database are rewritten, the rest added.
  std::int32_t have = db().numRecs(11);
  // With more than five records the log would end beyond 1004 and the numbers below would not
  // hold.
  ASSERT_LE(have, 5);
  ASSERT_EQ(db().writeRel(11, 0, ConfLog(kLogStartSeqno, 1000, 1).toRecord(), 10), 0);
  for (int i = 1; i < 5; ++i) {
    std::string record = ConfLog(kLogAdd, 40 + i, 2).toRecord();
    // Records the new database already has are overwritten in place; writing past the end takes an
    // append.
    ASSERT_EQ(i < have ? db().writeRel(11, i, record, 10) : db().append(11, record), 0);
  }
  EXPECT_EQ(manager_->lastLogSeqno(), 1004);
  std::int32_t sequence = 1002;
  std::unique_ptr<VOrdCollect> entries = manager_->readLog(sequence);
  ASSERT_NE(entries, nullptr);
  EXPECT_EQ(entries->count(), 3u);
  EXPECT_EQ(static_cast<ConfLog*>(entries->at(0))->id, 42);
  EXPECT_EQ(sequence, 1004);
  entries->deleteAll();
}

TEST_F(ManagerTest, AStartNumberNoLogCanHaveIsDamage) {
  // Starts that would number records below 0 or beyond 32 bits.
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  // The last number is start + count - 1. For the start kMax - count + 2 that is kMax + 1, one too
  // many for 32 bits. At least two records are needed, since with a single one kMax itself would
  // still be a possible start.
  const std::int32_t count = db().numRecs(11);
  ASSERT_GE(count, 2);
  for (std::int32_t start : {kMin, -1, kMax, kMax - count + 2}) {
    // The readLog calls of the round before left the database marked unusable. The mark is cleared
    // so that each case shows its own effect.
    db().setUnusable(false);
    ASSERT_EQ(db().writeRel(11, 0, ConfLog(kLogStartSeqno, start, 1).toRecord(), 10), 0);
    // lastLogSeqno reports the damage as -1, which no proper log can end at.
    EXPECT_EQ(manager_->lastLogSeqno(), -1) << start;
    for (std::int32_t from : {kMin, 0, 5, kMax}) {
      db().setUnusable(false);
      std::int32_t sequence = from;
      EXPECT_EQ(manager_->readLog(sequence), nullptr) << start << " from " << from;
      EXPECT_EQ(manager_->status(), kMgrBadLog) << start << " from " << from;
      EXPECT_TRUE(db().isUnusable()) << start << " from " << from;
      EXPECT_EQ(sequence, from) << "the caller's number stays";
    }
  }
  // The highest start that still numbers every record.
  db().setUnusable(false);
  // One lower than the last bad start: start + count - 1 is now exactly kMax, which is allowed.
  ASSERT_EQ(db().writeRel(11, 0, ConfLog(kLogStartSeqno, kMax - count + 1, 1).toRecord(), 10), 0);
  EXPECT_EQ(manager_->lastLogSeqno(), kMax);
  for (std::int32_t from : {kMin, kMax}) {
    std::int32_t sequence = from;
    std::unique_ptr<VOrdCollect> entries = manager_->readLog(sequence);
    ASSERT_NE(entries, nullptr) << from;
    // From kMin the list holds every record but the start record. From kMax it holds just the last
    // one, and the reader must not count beyond it, as the next number does not exist.
    EXPECT_EQ(static_cast<std::int32_t>(entries->count()), from == kMax ? 1 : count - 1) << from;
    EXPECT_EQ(sequence, kMax) << from;
    entries->deleteAll();
  }
}

TEST_F(ManagerTest, ALogWithoutItsStartRecordMarksTheDatabaseLost) {
  // Replaces the start record by an ordinary entry. Without a start no record can be given its
  // number, so readLog returns null rather than guess.
  ASSERT_EQ(db().writeRel(11, 0, ConfLog(kLogAdd, 5, 1).toRecord(), 10), 0);
  std::int32_t sequence = 0;
  EXPECT_EQ(manager_->readLog(sequence), nullptr);
  EXPECT_EQ(manager_->status(), kMgrBadLog);
  EXPECT_TRUE(db().isUnusable());
}

// takeUpdateEvent removes the oldest event when passed true and only looks at it when passed
// false. Two looks in a row therefore both show comment 1, and the three removals after them still
// begin with it.
TEST_F(ManagerTest, UpdateEventsComeOutInOrder) {
  EXPECT_EQ(manager_->takeUpdateEvent(true), nullptr);
  // An empty queue and a failed read both give null; the status tells them apart.
  EXPECT_EQ(manager_->status(), dbErrNotFound);
  for (int n = 1; n <= 3; ++n) ASSERT_EQ(manager_->postUpdateEvent(10, n), 0);
  auto peek = manager_->takeUpdateEvent(false);
  auto again = manager_->takeUpdateEvent(false);
  ASSERT_NE(peek, nullptr);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(peek->comment, 1);
  EXPECT_EQ(again->comment, 1);
  for (int n = 1; n <= 3; ++n) {
    auto event = manager_->takeUpdateEvent(true);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->topic, 10);
    EXPECT_EQ(event->comment, n);
  }
  EXPECT_EQ(manager_->takeUpdateEvent(true), nullptr);
}

TEST_F(ManagerTest, TheStatusHasItsDefaultsAndChangesUnderTheTreeLock) {
  EXPECT_TRUE(manager_->allowAnonymous());
  EXPECT_TRUE(manager_->allowUserCreation());
  EXPECT_TRUE(manager_->allowTopicCreation());
  EXPECT_EQ(manager_->mailCheckMinutes(), 10);
  EXPECT_EQ(manager_->postMasterLog()->str(), "PostMaster's Log");
  EXPECT_TRUE(manager_->postMasterId()->isEmpty());
  EXPECT_EQ(manager_->mailSystems(), nullptr);
  EXPECT_EQ(manager_->mailRouting(), nullptr);

  ASSERT_EQ(manager_->setAllowUserCreation(false), 0);
  EXPECT_FALSE(manager_->allowUserCreation());
  auto record = manager_->getStatus();
  ASSERT_NE(record, nullptr);
  // With user creation switched off the flags read 3, so the setter cleared its own permission and
  // left the other two alone.
  EXPECT_EQ(record->flags, 3);
  ASSERT_EQ(manager_->setPostMasterId(VString("POST")), 0);
  // The second id is longer than the first, so the stored status has to be replaced by a larger
  // one.
  ASSERT_EQ(manager_->setPostMasterId(VString("POSTMASTER")), 0);
  EXPECT_EQ(manager_->postMasterId()->str(), "POSTMASTER");
  EXPECT_FALSE(manager_->treeLocked());
  // A lock kept after a setter would hold up every other workstation that wants to change
  // something.
  EXPECT_EQ(static_cast<TDbCtree&>(db()).lockLevel(), 0) << "each setter takes and releases the lock";

  // Another workstation's manager sees the change at once.
  auto other = another();
  // The second manager reads the shared database, so the value must have been stored and not just
  // kept in the first manager's memory.
  EXPECT_EQ(other->manager()->postMasterId()->str(), "POSTMASTER");
}

// A store that finds the manager status missing at its first read and lets
// another workstation make it right after, as two starting together do.
class RacingStore : public TDbCtree {
 public:
  using TDbCtree::get;
  using TDbCtree::TDbCtree;
  VObject* get(std::int32_t keyNumber, std::int32_t file, std::string_view key, int keyLength, VObject* into,
               std::int32_t changerFile) override {
    // The read comes first and the callback after it. The caller is told that the record is
    // missing although it exists by the time the caller acts on that answer.
    VObject* read = TDbCtree::get(keyNumber, file, key, keyLength, into, changerFile);
    // CONFMGR.STATUS has 14 characters, so only the front of the key is compared. The exchange
    // empties the member before the call, which makes it happen once.
    if (!read && meanwhile && key.substr(0, 14) == "CONFMGR.STATUS") std::exchange(meanwhile, nullptr)();
    return read;
  }
  std::function<void()> meanwhile;
};

// The first manager finds no status, the second then stores one with user creation off, and the
// first goes on to make its own. It has to notice the record that is now there and return that
// one. Overwriting it would bring user creation back.
TEST(ManagerStatus, TwoWorkstationsThatFindItMissingTogetherKeepTheFirstOnesRecord) {
  Workstation here, there;
  TestDatabase db("status", &here.server);
  RacingStore mine(VString(db.parameterFile()), &here.server);
  std::unique_ptr<TDbCtree> theirs = db.another(&there.server);
  here.attach(mine);
  there.attach(*theirs);
  ConfMgrFuncCtree manager(VString("CONFMGR"), &here.server, true);
  ConfMgrFuncCtree other(VString("CONFMGR"), &there.server, false);
  ASSERT_EQ(manager.status(), 0);
  ASSERT_EQ(other.status(), 0);
  const std::size_t boxes = db.boxes().boxes.size();  // the question that made the database
  // The other workstation makes the record and changes it.
  mine.meanwhile = [&] { EXPECT_EQ(other.setAllowUserCreation(false), 0); };
  std::unique_ptr<CMgrStatus> status = manager.getStatus();
  ASSERT_NE(status, nullptr) << manager.status();
  // An empty callback proves that the race took place; without it the test could pass with nothing
  // having happened.
  EXPECT_EQ(mine.meanwhile, nullptr) << "the other workstation made it meanwhile";
  EXPECT_FALSE(status->allowUserCreation()) << "the stored record, not a fresh one";
  EXPECT_FALSE(other.allowUserCreation());
  // Losing the race is a normal case and must not put a message box before the user.
  EXPECT_EQ(db.boxes().boxes.size(), boxes) << db.boxes().boxes.back().text;
  EXPECT_FALSE(manager.treeLocked());
}

TEST_F(ManagerTest, ThePostMastersNotesAreKeptBesideTheControlRecordsAndPrunedByAge) {
  EXPECT_EQ(manager_->mailNote('M', "ABC"), nullptr);
  ASSERT_EQ(manager_->putMailNote('M', "ABC", VString("first")), 0);
  // A second note of the same kind and key replaces the first. The kind is part of the identity,
  // so the D note below stands beside this one.
  ASSERT_EQ(manager_->putMailNote('M', "ABC", VString("second")), 0);
  ASSERT_EQ(manager_->putMailNote('D', "ABC", VString("other kind")), 0);
  std::uint32_t written = 0;
  std::unique_ptr<VString> note = manager_->mailNote('M', "ABC", &written);
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->str(), "second");
  const auto now = static_cast<std::uint32_t>(std::time(nullptr));
  EXPECT_LE(written, now);
  // Five seconds of slack allow for a slow run between the write and the clock reading.
  EXPECT_GE(written + 5, now);
  EXPECT_EQ(another()->manager()->mailNote('D', "ABC")->str(), "other kind") << "seen by every workstation";
  EXPECT_EQ(manager_->takeUpdateEvent(false), nullptr) << "never in the update queue";

  // Keys are 1 to 28 bytes.
  EXPECT_EQ(manager_->putMailNote('M', "", VString("x")), -1);
  // One byte over the limit of 28, which the next line shows to be accepted.
  EXPECT_EQ(manager_->putMailNote('M', std::string(29, 'K'), VString("x")), -1);
  ASSERT_EQ(manager_->putMailNote('M', std::string(28, 'K'), VString("x")), 0);
  // A POP3 mailbox's list of read mail may be long.
  const std::string uidls(200000, 'u');
  ASSERT_EQ(manager_->putMailNote('P', "BOX", VString(uidls)), 0);
  EXPECT_EQ(manager_->mailNote('P', "BOX")->str(), uidls);

  // A prune takes the notes of its kind written before its time (taken
  // after the last of them: the clock may have passed a second since now).
  EXPECT_EQ(manager_->pruneMailNotes('M', written), 0);
  // The return value counts the removed notes: ABC and the key of 28 letters. A time one second
  // ahead includes notes written in the current second. The D and P notes are of other kinds and
  // stay.
  EXPECT_EQ(manager_->pruneMailNotes('M', static_cast<std::uint32_t>(std::time(nullptr)) + 1), 2);
  EXPECT_EQ(manager_->mailNote('M', "ABC"), nullptr);
  EXPECT_NE(manager_->mailNote('D', "ABC"), nullptr);
  EXPECT_EQ(manager_->deleteMailNote('D', "ABC"), 0);
  EXPECT_EQ(manager_->deleteMailNote('D', "ABC"), 0) << "gone already";
  EXPECT_EQ(manager_->mailNote('D', "ABC"), nullptr);
}

TEST_F(ManagerTest, ThePostMastersFirstSettingUpIsKept) {
  EXPECT_EQ(manager_->postMasterSince(), 0u);
  ASSERT_EQ(manager_->setPostMasterId(VString()), 0);
  EXPECT_EQ(manager_->postMasterSince(), 0u) << "no PostMaster yet";
  // Read before the setter runs, so the moment it stores cannot be earlier.
  const auto before = static_cast<std::uint32_t>(std::time(nullptr));
  ASSERT_EQ(manager_->setPostMasterId(VString("POST")), 0);
  const std::uint32_t since = manager_->postMasterSince();
  EXPECT_GE(since, before);
  EXPECT_LE(since, before + 5);
  ASSERT_EQ(manager_->setPostMasterId(VString("OTHER")), 0);
  // Noting a later moment succeeds but changes nothing, and so does the change of id before it.
  // Callers may repeat either without losing the first time.
  ASSERT_EQ(manager_->notePostMasterSince(since + 100), 0);
  EXPECT_EQ(manager_->postMasterSince(), since) << "the first moment stays";
}

TEST_F(ManagerTest, UsersHaveFiveRecordsAndAPasswordCheck) {
  TUser user(THandle(50, 1, 1), VString("ANN"), VString());
  EXPECT_EQ(manager_->getUser(THandle(2, 1, 1), 0, nullptr) != nullptr, true) << "the supervisor's records exist";
  std::unique_ptr<CUserData> made = manager_->addUser(user);
  ASSERT_NE(made, nullptr);
  // One user is spread over five records that share the id and differ in the letter of their key.
  for (char letter : {'U', 'B', 'C', 'Q', 'P'}) {
    EXPECT_NE(db().getRec(8, 7, userRecordKey(user.id(), letter)), nullptr) << letter;
  }
  // The flags choose which parts are read along with the main record; passing 0 reads none of
  // them.
  auto whole = manager_->getUser(user.id(), kPartBig | kPartConfs | kPartPict | kPartQuick, nullptr);
  ASSERT_NE(whole, nullptr);
  EXPECT_NE(whole->quickPart(), nullptr);

  // Changes the object only; the password counts for getUser once putUser has stored it.
  ASSERT_TRUE(made->setPassword("SECRET"));
  ASSERT_EQ(manager_->putUser(made.get(), 0), 0);
  VString wrong("GUESS"), right("SECRET");
  // A password pointer makes getUser check it, and null leaves the check out, as in the calls
  // above. A wrong password gives null like a missing user, but with a status of its own.
  EXPECT_EQ(manager_->getUser(user.id(), 0, &wrong), nullptr);
  EXPECT_EQ(manager_->status(), kMgrWrongPassword);
  EXPECT_NE(manager_->getUser(user.id(), 0, &right), nullptr);

  // A caller that asks for a part gets null if it is missing, not a user with a hole in it. The
  // same user could still be read without that part.
  ASSERT_EQ(db().del(8, 7, userRecordKey(user.id(), 'Q')), 0);
  EXPECT_EQ(manager_->getUser(user.id(), kPartQuick, nullptr), nullptr) << "a missing part fails the read";
  CUserQuick quick(user);
  EXPECT_EQ(manager_->putUQuick(&quick), 0) << "a missing part is added";
  EXPECT_NE(manager_->getUQuick(user.id()), nullptr);

  manager_->deleteUser(*made);
  // P is left out of this list on purpose: deleteUser takes four of the five records.
  for (char letter : {'U', 'B', 'C', 'Q'})
    EXPECT_EQ(db().getRec(8, 7, userRecordKey(user.id(), letter)), nullptr) << letter;
  EXPECT_NE(db().getRec(8, 7, userRecordKey(user.id(), 'P')), nullptr) << "the picture stays";
  EXPECT_EQ(manager_->putUser(nullptr, 0), -1);
}

}  // namespace

#include "store/manager/confmgrshell.h"
#include "store/topics/conference.h"
#include "platform/views/core/vcollect.h"

namespace {

// The shell has no database behind it. Look-ups give null and changes give -1, but logChange
// returns 0, so code that logs its changes does not take the shell for a failure.
TEST(ConfMgrShell, AnswersEverythingEmpty) {
  ConfMgrShell shell;
  THandle user(1, 2, 3);
  CHandle topic(4, 1, 2, 3);
  TUser entry;
  std::int32_t sequence = 0;
  EXPECT_EQ(shell.readLog(sequence), nullptr);
  EXPECT_EQ(shell.getConf(topic), nullptr);
  EXPECT_EQ(shell.getUser(user, 0, nullptr), nullptr);
  EXPECT_EQ(shell.addUser(entry), nullptr);
  EXPECT_EQ(shell.takeUpdateEvent(true), nullptr);
  EXPECT_EQ(shell.postMasterId(), nullptr);
  EXPECT_EQ(shell.logChange(1, kLogAdd), 0);
  EXPECT_EQ(shell.mailCheckMinutes(), -1);
  EXPECT_EQ(shell.postUpdateEvent(1, 1), -1);
  EXPECT_EQ(shell.setAllowAnonymous(true), -1);
  EXPECT_EQ(shell.putUser(nullptr, 0), -1);
  auto systems = std::make_unique<VOrdCollect>();
  systems->add(new VString("taken over"));
  // Ownership passes with the call even though the request is refused, so the caller has nothing
  // left to free.
  EXPECT_EQ(shell.setMailSystems(std::move(systems)), -1) << "and freed";
}

TEST(ConfMgrShell, KeepsRepliesAndIgnoresRequests) {
  ConfMgrShell shell;
  TMessage request;
  request.kind = TMessage::kAddComment;
  shell.sendMessage(std::make_unique<VString>("key"), request);
  // A request leaves no trace; only a message of kind kReply is kept for the caller to fetch.
  EXPECT_EQ(shell.pendingReply(), nullptr);
  TMessage reply;
  reply.kind = TMessage::kReply;
  // Larger than 16 bits can hold. A result cut to 16 bits would come back as 70000 - 65536 = 4464.
  reply.result = 70000;
  shell.sendMessage(std::make_unique<VString>("key"), reply);
  ASSERT_NE(shell.pendingReply(), nullptr);
  EXPECT_EQ(shell.pendingReply()->result, 70000);
}

}  // namespace
