// Verifies what one change-log record means, decided from the facts of its
// topic alone: the work on the loaded topics, the flags of the poll's work
// afterwards and instead when the work could not be done, and which windows
// reload.
#include <gtest/gtest.h>

#include "frame/poll/tlogplan.h"
#include "store/manager/confmanager.h"

namespace {

using A = TLogAction;
// Bits that a plan can combine: R | S asks for a refresh of the windows and a re-synchronisation
// of the tree.
constexpr int R = TLogPlan::kRefresh, S = TLogPlan::kStructure, N = TLogPlan::kNewComments;

// A record whose topic the store still has. The other facts keep their defaults, and a case sets
// those it is about.
TLogFacts known(std::int16_t type) {
  TLogFacts f;
  f.type = type;
  f.topicKnown = true;
  return f;
}

// The plan is a function of the facts alone, so no database, frame or window is needed and each
// rule can be checked by itself.
TEST(LogPlan, EachRecordByWhatIsKnownOfItsTopic) {
  struct Case {
    const char* name;
    TLogFacts facts;
    A action;
    // The flags count when the action succeeded, failed when it could not be done. A loaded topic
    // that moved asks for R, but for R | S if the move fails, since the tree must then be rebuilt
    // from the store.
    int flags, failed;
    // Whether the topic's announced updates are cleared, its windows reload, and that reload is
    // forced.
    bool clear, reload, forced;
  };
  // Takes the facts by value, changes the copy and returns it, so a case can be written as one
  // expression in the constant table.
  auto with = [](TLogFacts f, auto change) {
    change(f);
    return f;
  };
  // Neighbouring rows differ in few facts, to show which one decides. With member and joined both
  // set nothing happens; without joined the membership is set; with joinedOnly added to that, the
  // windows are refreshed too.
  const Case cases[] = {
      {"a group change of the user",
       with(TLogFacts{},
            [](TLogFacts& f) {
              // Built from empty facts instead of known(), because the record is about a user and
              // the plan must not depend on a topic being found.
              f.type = kLogGroupChange;
              f.ownGroup = true;
            }),
       A::kNone, R | S, 0, false, false, false},
      {"a group change of another", with(TLogFacts{}, [](TLogFacts& f) { f.type = kLogGroupChange; }), A::kNone, 0, 0,
       false, false, false},
      {"the log's own records", known(kLogStartSeqno), A::kNone, 0, 0, false, false, false},
      {"a topic the store no longer has", with(known(kLogAppend), [](TLogFacts& f) { f.topicKnown = false; }), A::kNone,
       0, 0, false, false, false},
      {"a new topic the user may open", with(known(kLogAdd), [](TLogFacts& f) { f.mayAccess = true; }), A::kAddTopic, 0,
       R | S, false, false, false},
      {"a new topic the user may not open", known(kLogAdd), A::kNone, 0, 0, false, false, false},
      {"a loaded topic closed to the user", with(known(kLogMemberChange), [](TLogFacts& f) { f.loaded = true; }),
       A::kDropTopic, R, 0, false, false, false},
      {"information of a loaded topic",
       with(known(kLogInfoChange), [](TLogFacts& f) { f.loaded = f.mayAccess = true; }), A::kTopicChanged, 0, 0, false,
       false, false},
      {"members, the user's membership as it was",
       with(known(kLogMemberChange), [](TLogFacts& f) { f.loaded = f.mayAccess = f.member = f.joined = true; }),
       A::kNone, 0, 0, false, false, false},
      {"members, the user joined",
       with(known(kLogMemberChange), [](TLogFacts& f) { f.loaded = f.mayAccess = f.member = true; }), A::kSetMembership,
       0, 0, false, false, false},
      {"members, the user joined with Joined Only",
       with(known(kLogMemberChange), [](TLogFacts& f) { f.loaded = f.mayAccess = f.member = f.joinedOnly = true; }),
       A::kSetMembership, R, 0, false, false, false},
      {"members, the user left a topic with new comments",
       with(known(kLogMemberChange), [](TLogFacts& f) { f.loaded = f.mayAccess = f.joined = f.announced = true; }),
       A::kSetMembership, 0, 0, true, false, false},
      {"a loaded topic deleted", with(known(kLogDelete), [](TLogFacts& f) { f.loaded = true; }), A::kDropTopic, R, 0,
       false, false, false},
      {"a topic deleted that was not loaded", known(kLogDelete), A::kNone, R | S, 0, false, false, false},
      {"a loaded topic moved", with(known(kLogMove), [](TLogFacts& f) { f.loaded = true; }), A::kMoveTopic, R, R | S,
       false, false, false},
      {"a topic moved that was not loaded", known(kLogMove), A::kNone, 0, 0, false, false, false},
      {"a loaded topic renamed", with(known(kLogRename), [](TLogFacts& f) { f.loaded = true; }), A::kRenameTopic, 0, 0,
       false, false, false},
      {"a comment in a joined topic", with(known(kLogAppend), [](TLogFacts& f) { f.loaded = f.joined = true; }),
       A::kCountComment, N, 0, false, true, false},
      {"a comment in a topic not joined", with(known(kLogAppend), [](TLogFacts& f) { f.loaded = true; }), A::kNone, 0,
       0, false, true, false},
      {"a comment changed", with(known(kLogAppendChange), [](TLogFacts& f) { f.loaded = f.joined = true; }), A::kNone,
       0, 0, false, true, true},
  };
  for (const Case& c : cases) {
    // All six parts of the plan are compared in every case, so a flag set by mistake shows up as
    // well as one that is absent.
    const TLogPlan plan = planLogRecord(c.facts);
    EXPECT_EQ(plan.action, c.action) << c.name;
    EXPECT_EQ(plan.flags, c.flags) << c.name;
    EXPECT_EQ(plan.failedFlags, c.failed) << c.name;
    EXPECT_EQ(plan.clearUpdates, c.clear) << c.name;
    EXPECT_EQ(plan.reloadWindows, c.reload) << c.name;
    EXPECT_EQ(plan.forcedReload, c.forced) << c.name;
  }
}

}  // namespace
