// The frame's 500 ms timer: started at the end of a login, paused around
// commands (pauses nest), and its tick, which runs the poll, the PostMaster
// and the status save when they are due, animates the minimised icon,
// keeps the status bar's clock and posts waiting background jobs.
#pragma once

#include "frame/timer/ttimerstate.h"
#include "platform/views/kernel/vtimer.h"

class CTopView;

class TFrameTimer {
 public:
  static constexpr int kPeriod = 500;

  explicit TFrameTimer(CTopView& frame) : frame_(frame) {}
  TFrameTimer(const TFrameTimer&) = delete;
  TFrameTimer& operator=(const TFrameTimer&) = delete;

  // Gives the timer the frame's tick as its client and starts it.
  void start();
  void stop() { timer_.stop(); }
  void pause();
  void resume();
  // The periodic work of one tick.
  void tick();
  // Set by the mail gateway: whether the PostMaster is on, and its interval.
  void setPostMaster(bool on, int minutes);

  VTimer& timer() { return timer_; }
  TTimerState& state() { return state_; }
  int pauseCount() const { return pauseCount_; }

 private:
  CTopView& frame_;
  VTimer timer_;
  TTimerState state_;
  int pauseCount_ = 0;
  bool working_ = false;  // a tick's poll, PostMaster run or save runs
};
