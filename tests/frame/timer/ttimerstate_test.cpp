// Verifies the frame timer's schedule: which tick starts the poll, the
// PostMaster run, the status save and the clock, what is owed to the first
// idle tick, the round's end, and intervals of 0 and of many minutes.
#include "frame/timer/ttimerstate.h"

#include <gtest/gtest.h>

namespace {

constexpr std::uint16_t kOn = TTimerState::kPostMasterOn;
constexpr std::uint16_t kPollOwed = TTimerState::kPollOwed;
constexpr std::uint16_t kMailOwed = TTimerState::kMailOwed;

TEST(TickSchedule, WhatOneTickStarts) {
  struct Case {
    const char* name;
    std::int32_t p, m;     // poll seconds, PostMaster minutes
    std::int32_t counter;  // before the tick
    std::uint16_t flags;   // before the tick
    bool idle, focused, dirty;
    bool poll, mail, save, clock;
    std::int32_t counterAfter;
    std::uint16_t flagsAfter;
  } cases[] = {
      {"every P seconds", 30, 5, 59, 0, true, true, false, true, false, false, false, 60, 0},
      {"between polls", 30, 5, 60, 0, true, true, false, false, false, false, true, 61, 0},
      {"a busy user owes the poll", 30, 5, 59, 0, false, true, false, false, false, false, false, 60, kPollOwed},
      {"the owed poll at the first idle tick", 30, 5, 62, kPollOwed, true, true, false, true, false, false, true, 63,
       0},
      {"the PostMaster every M minutes", 7, 5, 599, kOn, true, true, false, false, true, false, false, 600, kOn},
      {"the PostMaster off", 7, 5, 599, 0, true, true, false, false, false, false, false, 600, 0},
      {"the poll first, the PostMaster owed", 30, 5, 599, kOn | kPollOwed, true, true, false, true, false, false, false,
       600, kOn | kMailOwed},
      {"the owed run follows", 30, 5, 600, kOn | kMailOwed, true, true, false, false, true, false, true, 601, kOn},
      {"a busy user owes both", 30, 5, 599, kOn | kPollOwed, false, true, false, false, false, false, false, 600,
       kOn | kPollOwed | kMailOwed},
      {"the status save every ten minutes", 7, 5, 1199, 0, true, true, true, false, false, true, false, 1200, 0},
      {"no save without a change", 7, 5, 1199, 0, true, true, false, false, false, false, false, 1200, 0},
      {"no save without the focus, and none owed", 7, 5, 1199, 0, true, false, true, false, false, false, false, 1200,
       0},
      {"no save after the poll of the same tick", 30, 5, 1199, kPollOwed, true, true, true, true, false, false, false,
       1200, 0},
      {"the round ends at twice 9000", 5, 5, 17999, 0, true, true, false, true, false, false, false, 0, 0},
      {"a long interval makes the round longer", 20000, 5, 39999, 0, true, true, false, true, false, false, false, 0,
       0},
      {"a counter past a shortened round starts again", 5, 5, 30000, 0, true, true, false, false, false, false, true, 0,
       0},
      {"a poll interval of 0 counts as 1", 0, 5, 1, 0, true, true, false, true, false, false, false, 2, 0},
      {"a negative interval counts as 1", -4, 5, 3, 0, true, true, false, true, false, false, false, 4, 0},
      {"PostMaster minutes of 0 count as 1", 7, 0, 119, kOn, true, true, false, false, true, false, false, 120, kOn},
      // 120 x 32767 ticks is far beyond 16 bits: the counter gets there,
      // and the round is twice 60 x 32767.
      {"a PostMaster interval of 32767 minutes", 30001, 32767, 3932039, kOn, true, true, false, false, true, false,
       false, 0, kOn},
      {"halfway through the long round", 30001, 32767, 1966019, kOn, true, true, false, false, false, false, false,
       1966020, kOn},
  };
  for (const Case& c : cases) {
    TTimerState state;
    state.counter = c.counter;
    state.flags = c.flags;
    state.mailMinutes = c.m;
    TTickWork work = planTick(state, c.p, c.idle, c.focused, c.dirty);
    EXPECT_EQ(work.poll, c.poll) << c.name;
    EXPECT_EQ(work.mail, c.mail) << c.name;
    EXPECT_EQ(work.save, c.save) << c.name;
    EXPECT_EQ(work.clock, c.clock) << c.name;
    EXPECT_EQ(state.counter, c.counterAfter) << c.name;
    EXPECT_EQ(state.flags, c.flagsAfter) << c.name;
  }
}

// With P = 30 an idle user is polled every 60 ticks; input on the due tick
// moves that poll to the first idle tick, and the next one still falls on
// the next multiple of 60.
TEST(TickSchedule, ADeferredPollKeepsTheRhythm) {
  TTimerState state;
  std::vector<std::int32_t> polled;
  for (int tick = 1; tick <= 200; ++tick) {
    bool idle = !(tick >= 60 && tick <= 64);
    if (planTick(state, 30, idle, true, false).poll) polled.push_back(state.counter);
  }
  EXPECT_EQ(polled, (std::vector<std::int32_t>{65, 120, 180}));
}

}  // namespace
