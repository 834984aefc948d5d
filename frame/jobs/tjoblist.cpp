#include "frame/jobs/tjoblist.h"

#include <algorithm>

#include "frame/jobs/cbktask.h"

namespace {

constexpr int kJobBudget = 2;

}  // namespace

void TJobList::add(CBkTask* job) {
  if (job) jobs_.push_back(job);
}

bool TJobList::remove(CBkTask* job) {
  auto it = std::find(jobs_.begin(), jobs_.end(), job);
  if (it == jobs_.end()) return false;
  jobs_.erase(it);
  return true;
}

int TJobList::stopAll() {
  // A copy: a job may finish while it answers.
  std::vector<CBkTask*> asked = jobs_;
  int stopped = 0;
  for (CBkTask* job : asked) stopped += job->stop() ? 1 : 0;
  return stopped;
}

void TJobList::pump() {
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
