/*
 * Turns the facts about one change-log record into a plan, touching no store, tree or window
 * itself. TPoll::apply gathers the facts, carries out the chosen action and returns the plan's
 * flags, or its failedFlags when the action could not be done. A plan left at its defaults asks
 * for nothing.
 */
#include "frame/poll/tlogplan.h"

#include "store/manager/confmanager.h"

TLogPlan planLogRecord(const TLogFacts& f) {
  TLogPlan plan;
  if (f.type == kLogGroupChange) {
    if (f.ownGroup) plan.flags = TLogPlan::kRefresh | TLogPlan::kStructure;
    return plan;
  }
  if (f.type < kLogAdd || f.type > kLogAppendChange || !f.topicKnown) return plan;
  switch (f.type) {
    case kLogAdd:
    case kLogInfoChange:
    case kLogMemberChange:
      if (!f.loaded) {
        if (!f.mayAccess) return plan;
        // A topic whose parent is not in the tree wants the tree rebuilt.
        plan.action = TLogAction::kAddTopic;
        plan.failedFlags = TLogPlan::kRefresh | TLogPlan::kStructure;
        return plan;
      }
      if (!f.mayAccess) {
        plan.action = TLogAction::kDropTopic;
        plan.flags = TLogPlan::kRefresh;
        return plan;
      }
      if (f.type == kLogInfoChange) {
        plan.action = TLogAction::kTopicChanged;
        return plan;
      }
      // The loaded topic already says the same, for example after a change that concerned another
      // member, so nothing is done.
      if (f.member == f.joined) return plan;
      plan.action = TLogAction::kSetMembership;
      if (f.joinedOnly) plan.flags = TLogPlan::kRefresh;
      // A hold goes with the membership (the store drops the member's
      // record), as the new comments do.
      if (!f.member && f.announced) plan.clearUpdates = plan.showState = true;
      return plan;
    case kLogDelete:
      // With no loaded topic to take out, the plan asks for the tree to be rebuilt instead.
      if (!f.loaded) {
        plan.flags = TLogPlan::kRefresh | TLogPlan::kStructure;
        return plan;
      }
      plan.action = TLogAction::kDropTopic;
      plan.showState = true;
      plan.flags = TLogPlan::kRefresh;
      return plan;
    case kLogMove:
      if (!f.loaded) return plan;
      plan.action = TLogAction::kMoveTopic;
      plan.flags = TLogPlan::kRefresh;
      plan.failedFlags = TLogPlan::kRefresh | TLogPlan::kStructure;
      return plan;
    case kLogRename:
      if (f.loaded) plan.action = TLogAction::kRenameTopic;
      return plan;
    case kLogAppend:
      // Without membership the comment is neither counted nor announced, but open windows of the
      // topic still reload.
      if (f.loaded && f.joined) {
        plan.action = TLogAction::kCountComment;
        plan.flags = TLogPlan::kNewComments;
      }
      plan.reloadWindows = true;
      return plan;
    case kLogAppendChange:
      plan.reloadWindows = plan.forcedReload = true;
      return plan;
    default:
      return plan;
  }
}
