// Verifies the turns of waiters for one lock: once it is free, who waited
// longest takes it, one that has not waited yet comes after every waiter,
// and waits too long to tell apart share the last turn.
#include "platform/isam/detail/isamlocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <vector>

#include "tests/support/tempdir.h"

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

TEST(IsamTurn, TheLockGoesToWhoWaitedLongest) {
  struct Case {
    const char* what;
    std::vector<microseconds> waited;  // by each, when it found the lock held
    int gone;                          // a waiter that stopped waiting, or -1
    bool newcomer;                     // one that never waited asks too
    std::vector<int> mayTake;          // those that may take it once it is free
  };
  const Case cases[] = {
      {"the longest of three", {milliseconds(1), milliseconds(3), milliseconds(2)}, -1, false, {1}},
      {"a turn apart",
       {microseconds(1500), microseconds(3000), microseconds(4500), microseconds(6000)},
       -1,
       false,
       {3}},
      {"one that never waited comes after them", {milliseconds(1)}, -1, true, {0}},
      {"the longest gone, the next", {milliseconds(5), milliseconds(1), milliseconds(2)}, 0, false, {2}},
      {"waits past the last turn share it", {std::chrono::seconds(20), std::chrono::seconds(40)}, -1, false, {0, 1}},
  };
  TempDir dir("isam-turns");
  const std::string path = (dir.path() / "ENGINE.LOK").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int sysIo = 0;
    auto holder = IsamLockFile::open(path, sysIo);
    ASSERT_TRUE(holder);
    ASSERT_EQ(holder->lock(isamlock::kGate, true), 0);
    std::vector<std::shared_ptr<IsamLockFile>> files;
    std::vector<std::unique_ptr<IsamTurn>> turns;
    for (microseconds waited : c.waited) {
      files.push_back(IsamLockFile::open(path, sysIo));
      ASSERT_TRUE(files.back());
      turns.push_back(std::make_unique<IsamTurn>(*files.back(), isamlock::kGate));
      EXPECT_EQ(turns.back()->take(waited), EAGAIN) << "the lock is held";
    }
    if (c.gone >= 0) turns[c.gone].reset();
    holder->unlock(isamlock::kGate);

    if (c.newcomer) {
      auto file = IsamLockFile::open(path, sysIo);
      ASSERT_TRUE(file);
      IsamTurn late(*file, isamlock::kGate);
      EXPECT_EQ(late.take(microseconds(0)), EAGAIN) << "the newcomer";
      EXPECT_FALSE(late.next());
    }
    // Each asks again a little later, the youngest first: those that may
    // take it say so, and the first of them takes it.
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < turns.size(); ++i)
      if (turns[i]) order.push_back(i);
    std::sort(order.begin(), order.end(), [&](auto x, auto y) { return c.waited[x] < c.waited[y]; });
    bool taken = false;
    for (std::size_t i : order) {
      bool may = std::find(c.mayTake.begin(), c.mayTake.end(), static_cast<int>(i)) != c.mayTake.end();
      int rc = turns[i]->take(c.waited[i] + microseconds(100));
      EXPECT_EQ(turns[i]->next(), may) << "waiter " << i;
      EXPECT_EQ(rc, may && !taken ? 0 : EAGAIN) << "waiter " << i;
      taken = taken || rc == 0;
    }
  }
}

// Having taken the lock, a waiter is no longer one: the next waiter is
// refused only by the lock itself, and takes it once it is free.
TEST(IsamTurn, WhoTookTheLockWaitsNoLonger) {
  TempDir dir("isam-turns");
  const std::string path = (dir.path() / "ENGINE.LOK").string();
  int sysIo = 0;
  auto holder = IsamLockFile::open(path, sysIo);
  auto a = IsamLockFile::open(path, sysIo);
  auto b = IsamLockFile::open(path, sysIo);
  ASSERT_TRUE(holder && a && b);
  ASSERT_EQ(holder->lock(isamlock::kGate, true), 0);
  IsamTurn first(*a, isamlock::kGate), second(*b, isamlock::kGate);
  EXPECT_EQ(first.take(milliseconds(2)), EAGAIN);
  EXPECT_EQ(second.take(milliseconds(1)), EAGAIN);
  holder->unlock(isamlock::kGate);
  EXPECT_EQ(second.take(milliseconds(1)), EAGAIN);
  EXPECT_EQ(first.take(milliseconds(2)), 0);
  EXPECT_FALSE(b->heldElsewhere(isamlock::waitRegion(isamlock::kGate))) << "the first still says it waits";
  EXPECT_FALSE(b->heldElsewhere(isamlock::turnRegion(isamlock::kGate), isamlock::kTurnLevels));
  EXPECT_EQ(second.take(milliseconds(3)), EAGAIN) << "the lock is taken";
  EXPECT_TRUE(second.next());
  a->unlock(isamlock::kGate);
  EXPECT_EQ(second.take(milliseconds(3)), 0);
}

}  // namespace
