// The frame timer's schedule: what one 500 ms tick starts, decided from the
// tick counter, the owed-work flags, the poll interval and the PostMaster's.
#pragma once

#include <cstdint>

struct TTimerState {
  enum Flag : std::uint16_t { kPostMasterOn = 0x0001, kPollOwed = 0x0002, kMailOwed = 0x0004 };
  // In 32 bits: twice a long PostMaster interval lies beyond 16 bits.
  std::int32_t counter = 0;
  std::uint16_t flags = 0;
  std::int32_t mailMinutes = 0;
};

// The work one tick starts, in this order.
struct TTickWork {
  bool poll = false;
  bool mail = false;
  bool save = false;
  bool clock = false;
};

// Counts the tick and decides its work. At most one of the poll and the
// PostMaster run starts; work that falls due while the user is busy is owed
// to the first idle tick, except the status save, which waits for its next
// turn. Intervals below 1 count as 1.
TTickWork planTick(TTimerState& state, std::int32_t pollSeconds, bool idle, bool focused, bool statusDirty);

// Holds a "running" flag set for its lifetime: the timer's work and the poll
// mark themselves so that a tick arriving inside them starts nothing.
class TRunningFlag {
 public:
  explicit TRunningFlag(bool& flag) : flag_(flag) { flag_ = true; }
  ~TRunningFlag() { flag_ = false; }
  TRunningFlag(const TRunningFlag&) = delete;
  TRunningFlag& operator=(const TRunningFlag&) = delete;

 private:
  bool& flag_;
};
