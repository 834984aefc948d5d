// Verifies the record store over the real engine in a fresh database
// directory: the queue's arrival order, enciphered strings of logical
// files, and the byte streams with their block arithmetic and range locks.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "foundation/database/tdbctree.h"
#include "foundation/database/tdbqueue.h"
#include "foundation/database/tdbstream.h"
#include "foundation/thandle.h"
#include "foundation/tinteger.h"
#include "platform/isam/ctifiledef.h"
#include "platform/isam/sqliteengine.h"
#include "platform/views/core/varchiver.h"
#include "platform/views/core/vbyteorder.h"
#include "platform/win/winmsgbox.h"
#include "tests/platform/isam/storedfiles.h"
#include "tests/support/tempdir.h"

namespace {

// Hands out a new id for each stream, 701 first, since the counter is raised before it is used. A
// stream's file is named after this value, so ids must not repeat within a database.
class Owner : public TDatabaseOwner {
 public:
  std::unique_ptr<TSHandle> newTSHandle() override { return std::make_unique<TSHandle>(++next, 1, 2, 3); }
  std::int32_t next = 700;
};

class RealStore : public ::testing::Test {
 protected:
  // The directory holds no database yet, so the start asks whether to create one. The yes must be
  // waiting before the store is built, and the box of that question stays in the list until a test
  // clears it.
  void SetUp() override {
    boxes_.answer(IDYES);
    store_ = std::make_unique<TDbCtree>(VString(dir_.config()), &owner_);
    ASSERT_EQ(store_->getError(), 0) << "the new database opens";
  }
  // Closes the database while the owner, the boxes and the directory it works with still exist.
  void TearDown() override { store_.reset(); }
  // A new file of variable records under a key of `keyLength` bytes at
  // their front, its lock file and its strings' changer key numbered `number`.
  std::int32_t variableFile(const char* name, int number, int keyLength) {
    auto definition = std::make_unique<TCtIFileDef>(std::make_unique<VString>(name), 0, 4096,
                                                    kModeShared | kModeVariable, 4096, kModeShared);
    // The one key segment starts at byte 0 of the record, so a record's key is simply its first
    // keyLength bytes, and whatever is stored must begin with them.
    definition->addIndex(keyLength, 0, 0, 0)->addSegment(0, keyLength, kSegmentBytes);
    // create takes over the definition and returns the handle the file is used by from then on.
    return store_->create(std::move(definition), number, 0, number, 2);
  }
  DatabaseDir dir_{"tdbstore"};
  ScriptedMessageBoxes boxes_;
  Owner owner_;
  std::unique_ptr<TDbCtree> store_;
};

TEST_F(RealStore, TheNewDatabaseHoldsItsVersionRecord) {
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  // getRec gives the raw bytes, key included, and reads no object from them, so the stored form
  // can be compared byte for byte.
  std::unique_ptr<VString> record = store_->getRec(1, "TDATABASE.VERSION" + std::string(23, ' '));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->str(), "TDATABASE.VERSION" + std::string(23, ' ') + "AcTDbCtree\r\no102\r\n");
}

// A fresh database's change log (a fixed file without a key) is empty:
// counting it gives 0 and no error, so an installation shows no box.
TEST_F(RealStore, AnEmptyFileWithoutAKeyCountsNoRecords) {
  boxes_.boxes.clear();
  EXPECT_EQ(store_->numRecs(11), 0);
  EXPECT_EQ(store_->getError(), 0);
  EXPECT_TRUE(boxes_.boxes.empty());
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir_.config()).parent_path() / "TDBERROR.LOG"));
}

TEST_F(RealStore, TheQueueKeepsArrivalOrder) {
  TDbQueue queue(store_.get(), 17);
  // An empty queue gives null with the not-found code, so null alone doesn't tell emptiness from a
  // failure.
  EXPECT_EQ(queue.pop(), nullptr);
  EXPECT_EQ(store_->getError(), dbErrNotFound);
  for (int v : {10, 20, 30}) ASSERT_EQ(queue.push(TLong(v)), 0);
  // front leaves the entry in the queue and reads a new object each time: the two results are
  // different objects with equal contents, and the first pop still gives 10.
  auto first = queue.front();
  auto again = queue.front();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(first.get(), again.get());
  EXPECT_TRUE(first->isEqual(again.get()));
  for (int v : {10, 20, 30}) {
    auto entry = queue.pop();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(static_cast<TLong*>(entry.get())->value, v);
  }
  EXPECT_EQ(queue.pop(), nullptr);
}

TEST_F(RealStore, StringsOfAFileWithAChangerKeyAreEncipheredOnDisk) {
  std::int32_t file = variableFile("B5", 5, 8);
  ASSERT_GE(file, 1000);
  VString secret("meet at noon");
  ASSERT_EQ(store_->add(file, "00000001", 8, secret, nullptr), 0);
  // get deciphers the string with the file's changer key, while getRec further down returns the
  // bytes as they lie on disk, where the text must not be found.
  std::unique_ptr<VString> back = store_->get<VString>(file, "00000001", 8);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->isEqual(&secret));
  std::unique_ptr<VString> raw = store_->getRec(file, "00000001");
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(raw->str().find("meet at noon"), std::string::npos) << "not in the clear";
  EXPECT_TRUE(std::filesystem::exists(dir_ / "C5.LOK"));
  // The walk in key order deciphers as well.
  VString later("leave at six");
  ASSERT_EQ(store_->add(file, "00000002", 8, later, nullptr), 0);
  // Turns null, or an object that is no VString, into a fixed text, so a failed read shows up as a
  // plain mismatch and is never dereferenced.
  auto text = [](const std::unique_ptr<VObject>& read) {
    return read && read->isKindOf(VString::classRecord()) ? static_cast<VString*>(read.get())->str() : "(none)";
  };
  EXPECT_EQ(text(store_->getFirst(file, 8, false)), "meet at noon");
  EXPECT_EQ(text(store_->getNext(file, 8)), "leave at six");
  // A record stored in the clear among them reads in the clear, before and
  // after enciphered ones, by key and in key order.
  VArchiver clear;
  // The record is built by hand. The eight key bytes come first, written before text mode is set,
  // and the string follows without a changer; addRec then stores these bytes as they are, past the
  // enciphering that add does for this file.
  clear.write("00000003", 8);
  clear.setText(true);
  VString open("in the clear");
  clear.putObject(&open);
  ASSERT_EQ(store_->addRec(file, std::string(clear.buffer().begin(), clear.buffer().end()), nullptr), 0);
  ASSERT_EQ(store_->add(file, "00000004", 8, VString("after dark"), nullptr), 0);
  EXPECT_EQ(text(store_->getFirst(file, 8, false)), "meet at noon");
  EXPECT_EQ(text(store_->getNext(file, 8)), "leave at six");
  EXPECT_EQ(text(store_->getNext(file, 8)), "in the clear");
  EXPECT_EQ(text(store_->getNext(file, 8)), "after dark");
  // The order switches between clear and enciphered records in both directions, so a changer left
  // set or left off by one read would spoil the next.
  for (const char* key : {"00000003", "00000001", "00000003", "00000004"}) {
    std::unique_ptr<VString> read = store_->get<VString>(file, key, 8);
    ASSERT_NE(read, nullptr) << key;
    EXPECT_EQ(read->str(), std::string(key) == "00000003"   ? "in the clear"
                           : std::string(key) == "00000001" ? "meet at noon"
                                                            : "after dark")
        << key;
  }
}

TEST_F(RealStore, StreamsKeepTheirBytesAcrossBlocks) {
  std::unique_ptr<TDBStream> stream = store_->createStream();
  ASSERT_NE(stream, nullptr);
  std::string data(1000, 'a');
  std::uint32_t done = 0;
  ASSERT_TRUE(stream->writeAt(0, data.data(), 1000, &done));
  EXPECT_EQ(done, 1000u);
  // The second write covers bytes 0 to 299 and ends inside a block, so the rest of that block must
  // keep its old bytes, as must everything up to 1000.
  std::string b(300, 'b');
  ASSERT_TRUE(stream->writeAt(0, b.data(), 300, &done));
  std::string back(1000, '\0');
  ASSERT_TRUE(stream->readAt(0, back.data(), 1000, &done));
  EXPECT_EQ(back, std::string(300, 'b') + std::string(700, 'a'));

  ASSERT_TRUE(stream->setSize(100));
  char ten[10];
  // Of the ten bytes asked for at 95, five lie before the end at 100. A read that starts at the
  // end succeeds as well and reports 0, so callers must look at the count and not just at the
  // result.
  EXPECT_TRUE(stream->readAt(95, ten, 10, &done));
  EXPECT_EQ(done, 5u);
  EXPECT_TRUE(stream->readAt(100, ten, 10, &done));
  EXPECT_EQ(done, 0u);
  // The stream once held 1000 bytes. Growing it from 100 to 200 must show zeros in bytes 100 to
  // 199 and not what was cut off before.
  ASSERT_TRUE(stream->setSize(200));
  char grown[100];
  ASSERT_TRUE(stream->readAt(100, grown, 100, &done));
  EXPECT_EQ(std::string(grown, 100), std::string(100, '\0')) << "old bytes never come back after a shrink and a grow";

  // The handle is copied before the stream is closed, because it is all that is needed to open the
  // same stream again.
  TSHandle handle = stream->handle();
  stream.reset();
  std::unique_ptr<TDBStream> reopened = store_->openStream(handle);
  ASSERT_NE(reopened, nullptr);
  TStreamStat status;
  reopened->stat(status);
  EXPECT_EQ(status.size, 200u);
  EXPECT_EQ(status.mode, 0x42u);
  EXPECT_EQ(status.created, status.modified);
}

// A batch of stream writes that is rolled back leaves neither its bytes nor
// its length behind, in the store or in the stream's own record buffer.
TEST_F(RealStore, AStreamBatchCommitsWholeOrLeavesTheOldBytes) {
  std::unique_ptr<TDBStream> stream = store_->createStream();
  ASSERT_NE(stream, nullptr);
  std::uint32_t done = 0;
  ASSERT_TRUE(stream->writeAt(0, "old bytes", 9, &done));
  // The old bytes must be stored before the batch begins, as they are what a rollback has to
  // return to.
  ASSERT_TRUE(stream->flush());
  // The rollback comes first, so the second round starts from the same old bytes. The new text has
  // 9 + 600 = 609 bytes, which makes it cover several blocks and change the length too.
  for (bool commit : {false, true}) {
    ASSERT_EQ(stream->beginBatch(), 0);
    std::string longer = "new bytes" + std::string(600, 'n');
    ASSERT_TRUE(stream->writeAt(0, longer.data(), static_cast<std::uint32_t>(longer.size()), &done));
    // A rollback that was asked for is a success; the result reports whether the batch ended as
    // requested.
    EXPECT_EQ(stream->endBatch(commit), 0) << "ended as asked";
    TStreamStat status;
    stream->stat(status);
    EXPECT_EQ(status.size, commit ? 609u : 9u);
    char back[9];
    ASSERT_TRUE(stream->readAt(0, back, 9, &done));
    EXPECT_EQ(std::string(back, 9), commit ? "new bytes" : "old bytes");
    // The first stream may answer from its own buffer. A second one opened on the same handle
    // shows what the store itself holds.
    std::unique_ptr<TDBStream> fresh = store_->openStream(stream->handle());
    ASSERT_NE(fresh, nullptr);
    ASSERT_TRUE(fresh->readAt(0, back, 9, &done));
    EXPECT_EQ(std::string(back, 9), commit ? "new bytes" : "old bytes");
  }
}

TEST_F(RealStore, SizeChangesAppendZeroBlocks) {
  std::unique_ptr<TDBStream> stream = store_->createStream();
  ASSERT_NE(stream, nullptr);
  std::int32_t file =
      store_->open(std::string("S") + std::to_string(stream->handle().value), 1, stream->handle().value, 0, 0, 1);
  // An empty stream already has one record. Size 1 needs one block of 256 bytes, which makes 2
  // records; size 257 needs a second block and makes 3.
  EXPECT_EQ(store_->numRecs(file), 1);
  ASSERT_TRUE(stream->setSize(1));
  EXPECT_EQ(store_->numRecs(file), 2);
  ASSERT_TRUE(stream->setSize(257));
  EXPECT_EQ(store_->numRecs(file), 3);
}

TEST_F(RealStore, RangeLocksBecomeBlockLocks) {
  std::unique_ptr<TDBStream> stream = store_->createStream();
  ASSERT_NE(stream, nullptr);
  ASSERT_TRUE(stream->setSize(1024));
  EXPECT_TRUE(stream->lockRegion(0, 10, 2));
  EXPECT_TRUE(stream->lockRegion(20, 10, 2));
  // The range 20 to 29 is held and this one covers 25 to 30, so they share five bytes. A stream
  // refuses such an overlap even with its own ranges.
  EXPECT_FALSE(stream->lockRegion(25, 6, 2)) << "overlaps a held range";
  // Lock type 2 is the one accepted here; types 1 and 4 are refused, and so is a range of length
  // 0.
  EXPECT_FALSE(stream->lockRegion(100, 1, 1));
  EXPECT_FALSE(stream->lockRegion(100, 1, 4));
  EXPECT_FALSE(stream->lockRegion(100, 0, 2));
  // A held range can't be released in parts: 0 to 4 lies inside 0 to 9 but was never locked as
  // such.
  EXPECT_FALSE(stream->unLockRegion(0, 5, 2)) << "only a held range exactly";
  EXPECT_TRUE(stream->unLockRegion(0, 10, 2));
  EXPECT_TRUE(stream->unLockRegion(20, 10, 2));
}

}  // namespace

namespace {

// A second workstation on the same directory.
std::unique_ptr<TDbCtree> secondStore(const std::filesystem::path& dir) {
  return std::make_unique<TDbCtree>(VString((dir / "QORVCT.CFG").string()), nullptr);
}

TEST_F(RealStore, ALockedRecordMakesTheOtherWorkstationWaitThenAsk) {
  TLong value(1);
  // Seven characters and 33 blanks make 40 bytes, the width of the keys in file 1, where the
  // version record lies as well.
  std::string key = "COUNTER" + std::string(33, ' ');
  ASSERT_EQ(store_->add(1, key, 40, value, nullptr), 0);
  auto other = secondStore(dir_);
  ASSERT_EQ(other->getError(), 0);
  TLong held;
  ASSERT_EQ(store_->getUpdate(1, key, 40, &held), &held);

  std::uint32_t now = 0;
  // Each pause moves the clock by two seconds. The first wait runs out and asks, the yes starts a
  // second full wait, and the no after that ends it, hence two boxes.
  TDbCtree::setLockWait([&] { return now; }, [&] { now += 2; });
  boxes_.boxes.clear();
  boxes_.answer(IDYES);  // keep trying once more
  boxes_.answer(IDNO);
  TLong waiting;
  EXPECT_EQ(other->getUpdate(1, key, 40, &waiting), nullptr);
  EXPECT_EQ(other->getError(), dbErrLocked);
  EXPECT_EQ(boxes_.boxes.size(), 2u);
  EXPECT_EQ(other->lockLevel(), 0);
  // This fixture's TearDown does not reset the static lock wait, so it is done here, before the
  // locals the lambdas refer to end.
  TDbCtree::setLockWait(nullptr, nullptr);

  held.value = 2;
  // updateRec writes the record and ends the update in one call. The level is 0 afterwards, and
  // the other store gets the lock and the new value.
  ASSERT_EQ(store_->updateRec(1, key, 40, held), 0);
  EXPECT_EQ(store_->lockLevel(), 0);
  ASSERT_EQ(other->getUpdate(1, key, 40, &waiting), &waiting) << "released by the update";
  EXPECT_EQ(waiting.value, 2);
  EXPECT_EQ(other->endUpdate(), 0);
}

TEST_F(RealStore, ARecordWrittenInABatchStaysLockedUntilTheBatchEnds) {
  TLong value(1);
  std::string key = "COUNTER" + std::string(33, ' ');
  ASSERT_EQ(store_->add(1, key, 40, value, nullptr), 0);
  auto other = secondStore(dir_);
  std::uint32_t now = 0;
  // Every reading of the clock adds 20 seconds, so the ten-second wait is over at the first
  // comparison and the pause has nothing to do.
  TDbCtree::setLockWait([&] { return now += 20; }, [] {});
  // The first round commits 2. The second reads 2 and writes 3, which the rollback takes away, so
  // the other store finds 2 both times.
  for (bool commit : {true, false}) {
    ASSERT_EQ(store_->beginBatch(), 0);
    TLong held;
    ASSERT_EQ(store_->getUpdate(1, key, 40, &held), &held);
    TLong written(held.value + 1);
    ASSERT_EQ(store_->updateRec(1, key, 40, written), 0);
    // The store's own level is back at 0 although the record is still locked: the batch keeps the
    // lock until it ends, or others could read a value that may yet be rolled back.
    EXPECT_EQ(store_->lockLevel(), 0);
    boxes_.answer(IDNO);
    TLong waiting;
    EXPECT_EQ(other->getUpdate(1, key, 40, &waiting), nullptr) << "written but not committed";
    EXPECT_EQ(other->getError(), dbErrLocked);
    store_->endBatch(commit);
    ASSERT_EQ(other->getUpdate(1, key, 40, &waiting), &waiting) << "free once the batch has ended";
    EXPECT_EQ(waiting.value, 2) << (commit ? "committed" : "the rolled-back write is gone");
    EXPECT_EQ(other->endUpdate(), 0);
  }
  TDbCtree::setLockWait(nullptr, nullptr);
}

// A batch that cannot begin (another workstation's batch held the gate for
// the whole wait) is named in the box and the log by what it could not take.
TEST_F(RealStore, ABatchThatCannotBeginIsNamedByWhatItCouldNotTake) {
  auto other = secondStore(dir_);
  ASSERT_EQ(other->getError(), 0);
  // This batch stays open while the first store tries to begin its own, so the gate is held for as
  // long as that store waits.
  ASSERT_EQ(other->beginBatch(), 0);
  boxes_.boxes.clear();
  EXPECT_EQ(store_->beginBatch(), dbErrEngine + 55);
  EXPECT_EQ(other->endBatch(true), 0);
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].text.rfind("File: ENGINE.LOK/-1\nAction: batch/begin.\nError code: 55\n", 0), 0u)
      << boxes_.boxes[0].text;
  std::ifstream in(dir_ / "TDBERROR.LOG");
  std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(log.find("File=`ENGINE.LOK`/-1, Action=`batch/begin`, Error=55"), std::string::npos) << log;
  // The failed begin must not leave the nesting raised, or this one would count as an inner batch
  // and say nothing about the gate.
  EXPECT_EQ(store_->beginBatch(), 0) << "free again once the other batch ended";
  EXPECT_EQ(store_->endBatch(true), 0);
}

// A text whose load reads another record of its file between its two
// strings, as an object that looks something up while it is read would.
class LookingUp : public VObject {
  V_CLASS(LookingUp);
  // The nested get runs while this archive is half read. If both reads shared one buffer, the text
  // for after would come from the other record. Without a store the method just reads its two
  // strings.
  void getFrom(VArchiver& archive) override {
    before = archive.getString();
    if (std::unique_ptr<VString> other = store ? store->get<VString>(file, "00000009", 8) : nullptr) {
      looked = other->str();
    }
    after = archive.getString();
  }
  // The strings must be written in the order getFrom reads them, since nothing in the archive
  // tells them apart.
  void putTo(VArchiver& archive) const override {
    archive.putString(before);
    archive.putString(after);
  }
  std::string before, after, looked;
  // These are static because a stored object is made through the registered vCreate function,
  // which has no way to pass a store or a file to it.
  static inline TDatabase* store = nullptr;
  static inline std::int32_t file = 0;
};
V_REGISTER(LookingUp, "TestLookingUp", vCreate<LookingUp>, &VObject::classRecord());

// The walk in key order into one object, enciphered and plain; a record
// read while another is being read goes on unharmed by it.
TEST_F(RealStore, AWalkReadsIntoOneObjectAndALoadMayReadAnotherRecord) {
  std::int32_t file = variableFile("B6", 6, 8);
  ASSERT_GE(file, 1000);
  LookingUp first, second;
  first.before = "first before";
  // The first record is the longer one, so text left over from it would show when the shorter
  // second record is read into the same object or buffer.
  first.after = std::string(300, 'a');
  second.before = "second before";
  second.after = "second after";
  ASSERT_EQ(store_->add(file, "00000001", 8, first, nullptr), 0);
  ASSERT_EQ(store_->add(file, "00000002", 8, second, nullptr), 0);
  // With 510 characters this text is longer than either of the other two records, so reading it in
  // the middle of a load needs more room than they do.
  ASSERT_EQ(store_->add(file, "00000009", 8, VString(std::string(500, 'z') + " looked up"), nullptr), 0);

  LookingUp into;
  // The static store is still null during this walk, so the loads look nothing up; the nested
  // reads are tried separately below.
  ASSERT_EQ(store_->readFirst(file, 8, &into), &into);
  EXPECT_EQ(into.before + "|" + into.after, "first before|" + first.after);
  ASSERT_EQ(store_->readNext(file, 8, &into), &into);
  EXPECT_EQ(into.before + "|" + into.after, "second before|second after");

  LookingUp::store = store_.get();
  LookingUp::file = file;
  for (const char* key : {"00000001", "00000002"}) {
    std::unique_ptr<LookingUp> read = store_->get<LookingUp>(file, key, 8);
    ASSERT_NE(read, nullptr) << key;
    EXPECT_EQ(read->looked, std::string(500, 'z') + " looked up") << key;
    EXPECT_EQ(read->after, std::string(key) == "00000001" ? first.after : second.after) << key;
  }
  // The store ends with this test, and the static pointer would otherwise outlive it.
  LookingUp::store = nullptr;
}

// A set walked into one string, its room kept, gives the records the set's
// own walk gives, longer and shorter ones in turn, and ends where it does.
TEST_F(RealStore, ASetWalkedIntoOneStringGivesTheRecordsOfTheSet) {
  std::int32_t file = variableFile("B7", 7, 4);
  ASSERT_GE(file, 1000);
  // The walk goes in key order and not in the order of adding, so AA00 comes first. The lengths
  // are then 9, 204, 5 and 94: a longer record must grow the string, and a shorter one must not
  // keep the tail of the one before.
  const std::vector<std::string> records = {"AA01" + std::string(200, 'x'), "AA02y", "AA03" + std::string(90, 'z'),
                                            "AB01 other set", "AA00first"};
  for (const std::string& record : records) {
    ASSERT_EQ(store_->addRec(file, record, nullptr), 0) << record;
  }
  std::vector<std::string> theirs, mine;
  for (auto r = store_->firstInSetRec(file, "AA", 2); r; r = store_->nextInSetRec(file)) theirs.push_back(r->str());
  std::string record;
  for (bool more = store_->readFirstInSet(file, "AA", 2, record); more; more = store_->readNextInSet(file, record)) {
    mine.push_back(record);
  }
  // Four of the five records begin with AA. The count is checked so that two equally empty walks
  // can't pass.
  ASSERT_EQ(theirs.size(), 4u);
  EXPECT_EQ(mine, theirs);
  EXPECT_FALSE(store_->readFirstInSet(file, "AC", 2, record)) << "an empty set";
}

TEST_F(RealStore, AStreamAnotherWorkstationHasOpenCannotBeRemoved) {
  std::unique_ptr<TDBStream> stream = store_->createStream();
  ASSERT_NE(stream, nullptr);
  auto other = secondStore(dir_);
  // An open stream on the second store is enough to block the removal; no range lock is needed.
  std::unique_ptr<TDBStream> elsewhere = other->openStream(stream->handle());
  ASSERT_NE(elsewhere, nullptr);
  boxes_.boxes.clear();
  store_->setShowErrors(false);
  EXPECT_FALSE(stream->remove());
  // A refused removal must leave the stream usable, so that the caller can go on with it or try
  // again, as happens below once the other store has let go.
  EXPECT_TRUE(stream->isOpen()) << "left open after the refusal";
  elsewhere.reset();
  EXPECT_TRUE(stream->remove());
  EXPECT_FALSE(stream->isOpen());
}

TEST_F(RealStore, TwoWorkstationsNeverTakeTheSameQueueEntry) {
  TDbQueue queue(store_.get(), 17);
  for (int v = 0; v < 40; ++v) ASSERT_EQ(queue.push(TLong(v)), 0);
  auto other = secondStore(dir_);
  TDbQueue otherQueue(other.get(), 17);
  std::vector<int> taken;
  // The two stores take turns, 20 rounds of two pops for 40 entries. An entry taken twice, skipped
  // or out of order would make the list differ from 0 to 39.
  for (int i = 0; i < 20; ++i) {
    for (TDbQueue* q : {&queue, &otherQueue}) {
      auto entry = q->pop();
      ASSERT_NE(entry, nullptr);
      taken.push_back(static_cast<TLong*>(entry.get())->value);
    }
  }
  std::vector<int> expected(40);
  for (int v = 0; v < 40; ++v) expected[static_cast<std::size_t>(v)] = v;
  EXPECT_EQ(taken, expected) << "arrival order, each entry once";
  EXPECT_EQ(queue.pop(), nullptr);
}

TEST_F(RealStore, FilesAreCreatedRebuiltAndDeleted) {
  // create and rebuild each take ownership of the definition they are given, so every use needs a
  // new one that describes the same file.
  auto makeDefinition = [] {
    auto definition = std::make_unique<TCtIFileDef>(std::make_unique<VString>("D9"), 0, 4096,
                                                    kModeShared | kModeVariable, 4096, kModeShared);
    definition->addIndex(4, 0, 0, 0)->addSegment(0, 4, kSegmentBytes);
    return definition;
  };
  std::int32_t file = store_->create(makeDefinition(), 9, 2, 0, 2);
  ASSERT_GE(file, 1000);
  ASSERT_EQ(store_->add(file, "K001", 4, TLong(5), nullptr), 0);
  ASSERT_EQ(store_->add(file, "K002", 4, TLong(6), nullptr), 0);
  EXPECT_EQ(store_->numKeys(file), 2);
  // The file is closed before the rebuild. The handle survives this, and the count that follows
  // opens the file again.
  ASSERT_EQ(store_->close(file), 0);
  EXPECT_EQ(store_->rebuild(makeDefinition()), 0);
  EXPECT_EQ(store_->numRecs(file), 2) << "reopens on use";
  // Not-found is the normal end of deleteSet, so success shows in the key count of 0 on the next
  // line.
  EXPECT_EQ(store_->deleteSet(file, "K", 1), dbErrNotFound) << "runs through the set";
  EXPECT_EQ(store_->numKeys(file), 0);
  EXPECT_EQ(store_->deleteFile(file), 0);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "C9.LOK")) << "a lock file stays: others may still lock in it";
  store_->setShowErrors(false);
  EXPECT_EQ(store_->numKeys(file), -1) << "the file is gone";
}

}  // namespace

namespace {

TEST_F(RealStore, RangeLocksExcludeOtherWorkstationsBlockByBlock) {
  std::unique_ptr<TDBStream> mine = store_->createStream();
  ASSERT_NE(mine, nullptr);
  ASSERT_TRUE(mine->setSize(1024));
  auto other = secondStore(dir_);
  other->setShowErrors(false);
  std::unique_ptr<TDBStream> theirs = other->openStream(mine->handle());
  ASSERT_NE(theirs, nullptr);

  // Locks on disk cover whole blocks of 256 bytes: block 1 is bytes 0 to 255, block 2 is 256 to
  // 511 and block 3 is 512 to 767. Two ranges of one stream may therefore share a block, while
  // another store is kept out of all of it.
  ASSERT_TRUE(mine->lockRegion(0, 10, 2));
  ASSERT_TRUE(mine->lockRegion(10, 10, 2));  // the same block, locked once
  EXPECT_FALSE(theirs->lockRegion(100, 10, 2)) << "block 1 is held";
  EXPECT_TRUE(theirs->lockRegion(300, 10, 2)) << "block 2 is free";
  // The block is given back when the last range in it is released, so ending the first of two
  // ranges changes nothing for the other store.
  ASSERT_TRUE(mine->unLockRegion(0, 10, 2));
  EXPECT_FALSE(theirs->lockRegion(100, 10, 2)) << "still held by the other range";
  ASSERT_TRUE(mine->unLockRegion(10, 10, 2));
  EXPECT_TRUE(theirs->lockRegion(100, 10, 2));
  ASSERT_TRUE(theirs->unLockRegion(100, 10, 2));
  // Blocks 1 and 3 are free, block 2 is theirs: the range fails whole.
  EXPECT_FALSE(mine->lockRegion(200, 400, 2));
  EXPECT_TRUE(theirs->lockRegion(100, 10, 2)) << "block 1 was given back";
  EXPECT_TRUE(theirs->lockRegion(700, 10, 2)) << "block 3 was given back";
}

}  // namespace

#include "foundation/pictures/tlivegraphic.h"

namespace {

// What a topic window does for its pictures: hands out the database
// stream a live graphic stands for, a new one when it has none yet.
class StreamProvider : public VObject {
 public:
  explicit StreamProvider(TDatabase& store) : store_(store) {}
  // A null handle asks for a new stream. When the store can't open or make one, live becomes null,
  // and the graphic has to cope with that.
  void provide(std::int32_t, const TSHandle* handle, std::unique_ptr<TLiveObject>& live) {
    live = handle ? store_.openStream(*handle) : store_.createStream();
  }

 private:
  TDatabase& store_;
};

TEST_F(RealStore, ALiveGraphicStandsForAStreamAndRemovesItsData) {
  StreamProvider provider(*store_);
  TLiveGraphic graphic;
  // The callback holds a plain pointer to the provider, so the provider is declared first and
  // outlives the graphic.
  graphic.setSource(nullptr, std::bind_front(&StreamProvider::provide, &provider), 0);
  ASSERT_TRUE(graphic.loadObject());
  // Kept as a copy, because the file name is still needed after loadAndRun has removed the
  // stream's data.
  const TSHandle handle = *graphic.streamHandle();
  EXPECT_FALSE(handle.isEmpty()) << "the new stream's handle is kept";
  auto exists = [&] { return storedfiles::exists(dir_.path(), "S" + std::to_string(handle.value) + ".CTD"); };
  EXPECT_TRUE(exists());
  EXPECT_TRUE(graphic.loadAndRun());
  EXPECT_FALSE(exists()) << "the stream's storage is gone";
}

}  // namespace

namespace {

std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Files that older databases lack mark such a database only when they are
// not there; one that is there but cannot be opened is an error of its own.
TEST_F(RealStore, AFixedFileThatIsThereButDamagedIsNamedInTheBoxAndTheLog) {
  struct Case {
    const char* file;
    int number;
    bool apart;  // the database has a file for each data file
  } cases[] = {{"KFDIR.DB", 14, false}, {"KFQUEUE.DB", 17, false}, {"KFDIR.DB", 14, true}, {"KFQUEUE.DB", 17, true}};
  // The fixture's own store isn't needed here; each case makes and damages a database in a
  // directory of its own.
  store_.reset();
  for (const auto& c : cases) {
    DatabaseDir dir{"tdbstore-damaged"};
    {
      // The inner block creates the database and closes both store and engine, so no open file is
      // in the way when the data file is damaged next.
      SqliteEngine engine;
      engine.setFilesApart(c.apart);
      boxes_.answer(IDYES);
      TDbCtree made(engine, VString(dir.config()), &owner_);
      ASSERT_EQ(made.getError(), 0);
    }
    std::filesystem::path path = dir / c.file;
    storedfiles::damage(dir.path(), c.file);
    boxes_.boxes.clear();
    std::filesystem::remove(dir / "TDBERROR.LOG");
    TDbCtree damaged(VString((dir / "QORVCT.CFG").string()), &owner_);
    EXPECT_EQ(damaged.getError(), dbErrEngine + 12) << c.file;
    EXPECT_TRUE(damaged.isUnusable());
    std::string named = std::string(c.file) + "/" + std::to_string(c.number);
    ASSERT_EQ(boxes_.boxes.size(), 1u) << c.file;
    EXPECT_EQ(boxes_.boxes[0].text.rfind("File: " + named + "\nAction: init/open.\nError code: 12\n", 0), 0u)
        << boxes_.boxes[0].text;
    EXPECT_NE(boxes_.boxes[0].text.find("not a data file"), std::string::npos) << "the engine's own words";
    std::string log = fileText(dir / "TDBERROR.LOG");
    EXPECT_NE(
        log.find("File=`" + std::string(c.file) + "`/" + std::to_string(c.number) + ", Action=`init/open`, Error=12"),
        std::string::npos)
        << log;
    // With separate files the log gives the path and a colon; otherwise it says that the path lies
    // in another file, so both layouts name the damaged part.
    EXPECT_NE(log.find(path.string() + (c.apart ? ": " : " in ")), std::string::npos) << log;
    EXPECT_NE(log.find("not a data file"), std::string::npos) << log;

    // The same database is used again, now with the file missing instead of damaged. That alone
    // turns the reported error with its box into the silent older-version code.
    storedfiles::remove(dir.path(), c.file);
    boxes_.boxes.clear();
    TDbCtree older(VString((dir / "QORVCT.CFG").string()), &owner_);
    EXPECT_EQ(older.getError(), dbErrOlderVersion) << "a missing " << c.file << " still marks an older database";
    EXPECT_TRUE(boxes_.boxes.empty());
  }
}

// A start after a writer died in its commit, one byte of its journal
// changed since: the page number of the first page it holds, which its
// checksum does not cover, so the rollback writes that page over another.
// The records file so rolled back is reported by its name in the box and
// the log, and the store does not open.
TEST_F(RealStore, ARecordsFileRolledBackWrongFromItsJournalIsNamedAtTheStart) {
  DatabaseDir crashed{"tdbstore-crashed"};
  storedfiles::copyMidCommit(dir_.path(), crashed.path());
  std::filesystem::path journal = crashed / "RECORDS.DB-journal";
  ASSERT_TRUE(std::filesystem::exists(journal));
  {
    std::fstream file(journal, std::ios::in | std::ios::out | std::ios::binary);
    // An SQLite rollback journal starts with a header of 28 bytes, padded to the sector size. The
    // first page record follows at that offset and begins with the page number, four bytes with
    // the highest first.
    std::string header(28, '\0');
    ASSERT_TRUE(file.read(header.data(), 28));
    // The header's sector size (at 20) is where the first page's number is.
    std::uint32_t sector = static_cast<std::uint32_t>(vBigEndianAt(header.data() + 20));
    char number[4] = {};
    file.seekg(sector);
    ASSERT_TRUE(file.read(number, 4));
    // With the three high bytes zero, the last byte is the whole page number, so changing that
    // byte is enough to name another page.
    ASSERT_EQ(number[0] | number[1] | number[2], 0) << "a page among the file's first";
    // The seek also makes the switch from reading to writing, which a file stream requires in
    // between.
    file.seekp(sector + 3);
    // The number becomes 2, or 3 if it was 2 already, so it always differs from the right one. The
    // end of this block closes the file, which writes the byte out before the store starts.
    file.put(number[3] == 2 ? 3 : 2);
  }
  boxes_.boxes.clear();
  TDbCtree started(VString(crashed.config()), &owner_);
  EXPECT_EQ(started.getError(), dbErrEngine + 12);
  EXPECT_TRUE(started.isUnusable());
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].text.rfind("File: RECORDS.DB/1\nAction: init/open.\nError code: 12\n", 0), 0u)
      << boxes_.boxes[0].text;
  std::string log = fileText(crashed / "TDBERROR.LOG");
  EXPECT_NE(log.find("File=`RECORDS.DB`/1, Action=`init/open`, Error=12"), std::string::npos) << log;
  EXPECT_NE(log.find("damaged"), std::string::npos) << log;
}
}  // namespace

namespace {

// The server answers an empty handle when it has no fresh id to give.
class NoFreshIds : public TDatabaseOwner {
 public:
  // A default handle is empty, which the store must take as a refusal and not as an id to name
  // files with.
  std::unique_ptr<TSHandle> newTSHandle() override { return std::make_unique<TSHandle>(); }
};

TEST_F(RealStore, WithoutAFreshIdNoStreamIsMadeAndALiveGraphicKeepsItsPlaceholder) {
  NoFreshIds owner;
  // The fixture has already created the database, so this start asks no question; it differs from
  // the fixture's store in its owner.
  TDbCtree store(VString((dir_ / "QORVCT.CFG").string()), &owner);
  ASSERT_EQ(store.getError(), 0);
  EXPECT_EQ(store.createStream(), nullptr);
  EXPECT_NE(store.getError(), 0);

  StreamProvider provider(store);
  TLiveGraphic graphic;
  graphic.setSource(nullptr, std::bind_front(&StreamProvider::provide, &provider), 0);
  EXPECT_FALSE(graphic.loadObject());
  EXPECT_TRUE(graphic.streamHandle()->isEmpty()) << "the graphic names no stream";
  EXPECT_FALSE(graphic.isLive()) << "it shows its placeholder";
  // A stream made from the empty handle would have left files named after the value 0, so the
  // directory is searched for them.
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    std::string name = entry.path().filename().string();
    EXPECT_NE(name.rfind("S0", 0), 0u) << name;
    EXPECT_NE(name, "C0.LOK");
  }
}

}  // namespace
