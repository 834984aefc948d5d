// The frame timer's tick: the poll, the PostMaster run and the status save
// when they are due, the minimised icon's animation, the status bar's clock
// and the job pump; and the PostMaster's settings the tick follows.
#include <algorithm>

#include "foundation/terrormgr.h"
#include "frame/jobs/cbktask.h"
#include "frame/tstatusbar.h"
#include "frame/window/ctopview.h"
#include "platform/views/kernel/vwindow.h"
#include "store/records/cuserdata.h"

namespace {

constexpr int kJobBudget = 2;

}  // namespace

void CTopView::timerTick() {
  if (!shuttingDown_) {
    if (gErrorMgr && gErrorMgr->isShowing()) return;
    bool idle = isIdle(true) && !timerWork_ && !isPolling();
    bool focused = vFocusWindow() != nullptr;
    std::int32_t seconds = userRecord_ ? userRecord_->pollSeconds() : 0;
    TTickWork work = planTick(timerState_, seconds, idle, focused, statusDirty_);
    if (work.poll) {
      TRunningFlag running(timerWork_);
      checkUpdates();
    }
    if (work.mail && neighbours_.mail) {
      TRunningFlag running(timerWork_);
      neighbours_.mail->processMail(0, 0);
    }
    if (work.save) {
      TRunningFlag running(timerWork_);
      saveStatus(false);
    }
    animateIcon();
    if (work.clock && statusBar_) statusBar_->updateClock(false);
  }
  pumpJobs();
}

void CTopView::pumpJobs() {
  // Not from a modal dialog or a yield: a job's step lets messages through,
  // and a second step started there would run inside the first.
  if (VNotifier::instance().dispatchDepth() > 1) return;
  int budget = kJobBudget;
  for (CBkTask* job : jobs_) {
    if (budget == 0) return;
    if (job->flags() & CBkTask::kPosted) --budget;
  }
  for (CBkTask* job : jobs_) {
    if (budget == 0) return;
    if (job->flags() & CBkTask::kPosted) continue;
    job->post();
    --budget;
  }
}

void CTopView::animateIcon() {
  if (!isIconic() || !updated_ || (userRecord_ && userRecord_->getPicturesOff())) return;
  iconFrame_ = (iconFrame_ + 1) & 3;
  paint();
}

void CTopView::setPostMaster(bool on, int minutes) {
  timerState_.flags = on ? (timerState_.flags | TTimerState::kPostMasterOn)
                         : (timerState_.flags & ~(TTimerState::kPostMasterOn | TTimerState::kMailOwed));
  timerState_.mailMinutes = minutes;
}

void CTopView::startTimer() {
  timer_.setClient(VCallback(this, &CTopView::timerTick));
  timer_.start(kTimerPeriod);
}
