// The frame timer's schedule.
#include "frame/timer/ttimerstate.h"

#include <algorithm>

namespace {

constexpr std::int32_t kSaveTicks = 1200;  // ten minutes
constexpr std::int32_t kShortestRound = 9000;

// Stored values are 16 bits; the products below stay within 32.
std::int32_t interval(std::int32_t value) { return std::clamp<std::int32_t>(value, 1, 32767); }

}  // namespace

TTickWork planTick(TTimerState& state, std::int32_t pollSeconds, bool idle, bool focused, bool statusDirty) {
  TTickWork work;
  const std::int32_t p = interval(pollSeconds), m = interval(state.mailMinutes);
  const std::int32_t counter = ++state.counter;
  const std::int32_t longest = std::max({kShortestRound, p, 60 * m});
  // Work due or owed runs when the user is idle and takes the tick's
  // idleness; otherwise it is owed to the first idle tick.
  auto runOrOwe = [&](std::uint16_t owed, bool due) {
    if (!due && !(state.flags & owed)) return false;
    if (!idle) {
      state.flags |= owed;
      return false;
    }
    state.flags &= ~owed;
    idle = false;
    return true;
  };
  work.poll = runOrOwe(TTimerState::kPollOwed, counter % (2 * p) == 0);
  work.mail = (state.flags & TTimerState::kPostMasterOn) && runOrOwe(TTimerState::kMailOwed, counter % (120 * m) == 0);
  work.save = counter % kSaveTicks == 0 && statusDirty && idle && focused;
  work.clock = counter % 2 == 1;
  // At or past the end of the round: a shorter interval set meanwhile must
  // not leave the counter running on.
  if (counter >= 2 * longest) state.counter = 0;
  return work;
}
