// Verifies that two workstations entering the same new word into a topic's
// index at once both keep their comment: the one whose add finds the record
// already made merges into it.
#include <gtest/gtest.h>

#include <functional>

#include "conferencefixture.h"
#include "foundation/tdbctree.h"
#include "foundation/tinteger.h"
#include "store/cdictitem.h"
#include "store/conffuncctree.h"

namespace {

// A store that lets something happen just before its next raw add.
class RacingStore : public TDbCtree {
 public:
  using TDbCtree::TDbCtree;
  int addRec(std::int32_t file, std::string_view record, std::int32_t* serial) override {
    if (std::function<void()> first = std::move(beforeAdd)) {
      beforeAdd = nullptr;
      first();
    }
    return TDbCtree::addRec(file, record, serial);
  }
  std::function<void()> beforeAdd;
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

}  // namespace
