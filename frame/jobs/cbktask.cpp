// Background jobs.
#include "frame/jobs/cbktask.h"

#include "frame/window/ctopview.h"
#include "store/topics/conference.h"

V_REGISTER(CBkTask, "CBkTask", nullptr, &VObject::classRecord());
V_REGISTER(CBkIndexApp, "CBkIndexApp", nullptr, &CBkTask::classRecord());
V_REGISTER(CBkOneShot, "CBkOneShot", nullptr, &CBkTask::classRecord());
V_REGISTER(CBkSetConfTemp, "CBkSetConfTemp", nullptr, &CBkTask::classRecord());

CBkTask::CBkTask() = default;

CBkTask::CBkTask(CTopView* owner, Progress progress, bool yielding, int mode)
    : owner_(owner), flags_(yielding ? kYielding : 0), mode_(mode), progress_(std::move(progress)) {}

CBkTask::~CBkTask() = default;

void CBkTask::post() {
  if (flags_ & kPosted) return;
  flags_ |= kPosted;
  VNotifier::instance().post(this, kStartMessage);
}

void CBkTask::reportProgress() {
  if (progress_) progress_(this, percent_);
  if (!(flags_ & kYielding)) return;
  VNotifier& notifier = VNotifier::instance();
  if (mode_ == kYieldOnce) {
    notifier.yield();
    return;
  }
  // While the user works the job waits; each pass waits for an event or
  // a short while, so the wait never spins. An idle user's job only lets
  // what is waiting run, and goes on.
  while (!(flags_ & kDone)) {
    if (!owner_ || owner_->isIdle(false)) {
      notifier.yield();
      break;
    }
    notifier.waitYield(100);
  }
}

void CBkTask::setPercent(long value) {
  percent_ = static_cast<int>(value >= 100 ? 99 : value);
  reportProgress();
}

std::int32_t CBkTask::reportPercent(std::int32_t value) {
  setPercent(value);
  return 1;
}

void CBkTask::postedMessage(unsigned message, std::uintptr_t, std::intptr_t) {
  if (message != kStartMessage) return;
  step();
  if (progress_) progress_(this, 100);
  delete this;
}

CBkIndexApp::CBkIndexApp(Conference& topic, std::int32_t comment, CTopView* owner, Progress progress, bool yielding,
                         int mode)
    : CBkTask(owner, std::move(progress), yielding, mode), topic_(topic.clone()), comments_{comment} {
  percent_ = 0;
}

CBkIndexApp::~CBkIndexApp() = default;

bool CBkIndexApp::join(const Conference& topic, std::int32_t comment) {
  // Once posted, the step may already be reading the list. A handle is a
  // topic's only on its own server.
  if ((flags_ & kPosted) || !topic_ || topic_->manager() != topic.manager() || topic_->compareHandles(topic) != 0)
    return false;
  comments_.push_back(comment);
  return true;
}

void CBkIndexApp::step() {
  // The store reports between its commits, never inside one, so the
  // report's wait for an idle user holds no batch.
  if (topic_) topic_->indexAppends(comments_, std::bind_front(&CBkTask::reportPercent, this));
}

CBkOneShot::CBkOneShot(Action action, CTopView* owner, Progress progress, bool yielding, int mode)
    : CBkTask(owner, std::move(progress), yielding, mode), action_(std::move(action)) {}

CBkOneShot::~CBkOneShot() = default;

void CBkOneShot::step() {
  reportProgress();
  if (flags_ & kDone) return;
  // A copy: the action may end the job.
  Action action = action_;
  if (action) action();
}

int CBkOneShot::stop() {
  percent_ = 100;
  flags_ |= kDone;
  return 1;
}

CBkSetConfTemp::CBkSetConfTemp(const std::vector<Conference*>& topics, CTopView* owner, Progress progress,
                               bool yielding, int mode)
    : CBkTask(owner, std::move(progress), yielding, mode) {
  for (Conference* topic : topics) {
    if (topic) topics_.push_back(topic->handle());
  }
}

CBkSetConfTemp::~CBkSetConfTemp() = default;

void CBkSetConfTemp::step() {
  if (!owner_) return;
  for (const CHandle& handle : topics_) {
    if (Conference* topic = owner_->findLoadedConf(handle)) owner_->updateConfState(topic, (flags_ & kYielding) != 0);
    if (flags_ & kDone) return;
    reportProgress();
    if (flags_ & kDone) return;
  }
}

int CBkSetConfTemp::stop() {
  percent_ = 100;
  flags_ |= kDone;
  return 1;
}
