// Verifies that two workstations entering the same new word at once both
// keep what they entered: the one whose add finds the record already made
// merges into it, in a topic's index and in the master dictionary.
#include <gtest/gtest.h>

#include <functional>

#include "tests/store/support/conferencefixture.h"
#include "foundation/database/tdbctree.h"
#include "foundation/tinteger.h"
#include "store/search/cdictitem.h"
#include "store/topics/conffuncctree.h"
#include "store/manager/confmgrfuncctree.h"

namespace {

// A store that lets something happen just before its next raw add.
class RacingStore : public TDbCtree {
 public:
  using TDbCtree::TDbCtree;
  int addRec(std::int32_t file, std::string_view record, std::int32_t* serial) override {
    runBeforeAdd();
    return TDbCtree::addRec(file, record, serial);
  }
  int addSerialRec(std::int32_t file, std::string& record, std::int32_t* serial, int offset) override {
    runBeforeAdd();
    return TDbCtree::addSerialRec(file, record, serial, offset);
  }
  std::function<void()> beforeAdd;

 private:
  void runBeforeAdd() {
    std::function<void()> first = std::move(beforeAdd);
    beforeAdd = nullptr;
    if (first) first();
  }
};

TEST(IndexRace, AWordAddedElsewhereMeanwhileIsMergedInto) {
  TestClock clock{1'000'000};
  Workstation here, there;
  TestDatabase db{"indexrace", &here.server};
  RacingStore racing(VString(db.parameterFile()), &here.server);
  here.attach(racing);
  std::unique_ptr<ConfFuncCtree> mine = here.createTopic(42);
  ASSERT_EQ(mine->creationError(), 0);
  std::unique_ptr<TDbCtree> other = db.another(&there.server);
  there.attach(*other, 5000);
  std::unique_ptr<ConfFuncCtree> theirs = there.openTopic(42);

  int theirResult = -1;
  racing.beforeAdd = [&] { theirResult = theirs->addIndexEntry(7, 5); };
  EXPECT_EQ(mine->addIndexEntry(7, 3), 0);
  EXPECT_EQ(theirResult, 0);
  std::unique_ptr<CDictItem> entry = mine->getIndexEntry(7);
  ASSERT_NE(entry, nullptr);
  ASSERT_EQ(entry->comments()->count(), 2);
  EXPECT_EQ(entry->comments()->at(0), 3);
  EXPECT_EQ(entry->comments()->at(1), 5);
}

TEST(IndexRace, ADictionaryWordAddedElsewhereMeanwhileGetsBothTopics) {
  TestClock clock{1'000'000};
  Workstation here, there;
  TestDatabase db{"dictrace", &here.server};
  RacingStore racing(VString(db.parameterFile()), &here.server);
  here.attach(racing);
  ConfMgrFuncCtree mine(VString("CONFMGR"), &here.server, true);
  ASSERT_EQ(mine.status(), 0);
  std::unique_ptr<TDbCtree> other = db.another(&there.server);
  there.attach(*other, 5000);
  ConfMgrFuncCtree theirs(VString("CONFMGR"), &there.server, false);
  std::unique_ptr<ConfFuncCtree> topic42 = here.openTopic(42);
  std::unique_ptr<ConfFuncCtree> topic43 = there.openTopic(43);

  std::int32_t theirId = -1;
  racing.beforeAdd = [&] {
    VString word("HARBOUR");
    theirId = theirs.addDictWord(word, *topic43);
  };
  VString word("HARBOUR");
  std::int32_t myId = mine.addDictWord(word, *topic42);
  EXPECT_GE(theirId, 0);
  EXPECT_EQ(myId, theirId);
  std::unique_ptr<CMastDictItem> item = mine.getDictItem(VString("HARBOUR"));
  ASSERT_NE(item, nullptr);
  ASSERT_NE(item->topics(), nullptr);
  ASSERT_EQ(item->topics()->count(), 2);
  EXPECT_EQ(item->topics()->at(0), 42);
  EXPECT_EQ(item->topics()->at(1), 43);
}

}  // namespace
