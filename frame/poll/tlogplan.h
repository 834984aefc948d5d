// What one change-log record means for this workstation, decided from what
// is known of its topic alone, so that it can be tested without a store:
// the work to do on the loaded topics and the windows, and what the poll
// does afterwards.
#pragma once

#include <cstdint>

struct TLogFacts {
  std::int16_t type = 0;    // the record's ConfLogType
  bool ownGroup = false;    // a group change of the logged-in user
  bool topicKnown = false;  // the store still has the topic
  bool loaded = false;      // the topic is one of the loaded topics
  bool mayAccess = false;   // the user may open it (add, information, members)
  bool member = false;      // the user is its member now (members)
  bool joined = false;      // the loaded topic counts as joined
  bool announced = false;   // the loaded topic has new comments or a hold
  bool joinedOnly = false;  // View > Joined Only
};

enum class TLogAction : std::uint8_t {
  kNone,
  kAddTopic,       // into the tree under its parent and into the windows' pictures
  kDropTopic,      // out of the list and the tree
  kTopicChanged,   // the information: the kind read again
  kSetMembership,  // joined as `member` says
  kMoveTopic,      // under its new parent
  kRenameTopic,    // the name read again, its siblings sorted
  kCountComment,   // one more new comment
};

struct TLogPlan {
  enum : int { kRefresh = 1, kStructure = 2, kNewComments = 4 };
  TLogAction action = TLogAction::kNone;
  int flags = 0;               // the poll's work afterwards
  int failedFlags = 0;         // instead, when the action could not be done
  bool clearUpdates = false;   // the topic's new comments and hold go
  bool showState = false;      // the announcement is looked at again
  bool reloadWindows = false;  // the topic's open windows reload their conversation
  bool forcedReload = false;
};

TLogPlan planLogRecord(const TLogFacts& facts);
