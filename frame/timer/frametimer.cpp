// The frame timer's tick and pause, and the PostMaster's settings the tick
// follows.
#include "frame/timer/tframetimer.h"

#include "foundation/terrormgr.h"
#include "frame/tstatusbar.h"
#include "frame/window/ctopview.h"
#include "platform/views/kernel/vwindow.h"
#include "store/records/cuserdata.h"

// Drives the frame's periodic work. Each tick gathers the user's idleness, the focus and the poll
// interval, lets planTick decide what is due, and runs it under the working_ flag. The CTopView
// methods at the end forward to the timer object, which holds the schedule's state and the pause
// count.
void TFrameTimer::start() {
  timer_.setClient(VCallback(&frame_, &CTopView::timerTick));
  timer_.start(kPeriod);
}

// Only the first of nested pauses suspends the timer; two pauses need two resumes.
void TFrameTimer::pause() {
  if (pauseCount_++ == 0) timer_.suspend();
}

// A resume without a pause is ignored, so the count can't go negative and swallow a later pause.
void TFrameTimer::resume() {
  if (pauseCount_ <= 0) {
    pauseCount_ = 0;
    return;
  }
  if (--pauseCount_ == 0) timer_.resume();
}

void TFrameTimer::tick() {
  if (!frame_.isShuttingDown()) {
    if (gErrorMgr && gErrorMgr->isShowing()) return;
    // A tick arriving inside running work counts as busy: it still advances the counter, but a due
    // poll is only marked as owed.
    bool idle = frame_.isIdle(true) && !working_ && !frame_.isPolling();
    bool focused = vFocusWindow() != nullptr;
    CUserData* record = frame_.userRecord();
    std::int32_t seconds = record ? record->pollSeconds() : 0;
    TTickWork work = planTick(state_, seconds, idle, focused, frame_.isStatusDirty());
    if (work.poll) {
      TRunningFlag running(working_);
      frame_.checkUpdates();
    }
    TFrameMail* mail = frame_.neighbours().mail;
    if (work.mail && mail) {
      TRunningFlag running(working_);
      mail->processMail(0, 0);
    }
    if (work.save) {
      TRunningFlag running(working_);
      frame_.saveStatus(false);
    }
    frame_.animateIcon();
    if (work.clock && frame_.statusBar()) frame_.statusBar()->updateClock(false);
  }
  // Jobs are pumped during shutdown too, when the scheduled work above is skipped.
  frame_.pumpJobs();
}

void TFrameTimer::setPostMaster(bool on, int minutes) {
  // Switching off also drops an owed run, so switching on again doesn't start it.
  state_.flags = on ? (state_.flags | TTimerState::kPostMasterOn)
                    : (state_.flags & ~(TTimerState::kPostMasterOn | TTimerState::kMailOwed));
  state_.mailMinutes = minutes;
}

void CTopView::timerTick() { timer_->tick(); }
void CTopView::setPostMaster(bool on, int minutes) { timer_->setPostMaster(on, minutes); }
void CTopView::startTimer() { timer_->start(); }
void CTopView::pauseTimer() { timer_->pause(); }
void CTopView::resumeTimer() { timer_->resume(); }
TTimerState& CTopView::timerState() { return timer_->state(); }
VTimer& CTopView::frameTimer() { return timer_->timer(); }
int CTopView::pauseCount() const { return timer_->pauseCount(); }
