// The loaded topics' new-items state for the user, the status bar's update
// counts, the user's per-topic records, and the jobs' bookkeeping.
#include <algorithm>
#include <string>

#include "frame/jobs/cbktask.h"
#include "frame/neighbours/ttopicwindow.h"
#include "frame/tstatusbar.h"
#include "frame/window/ctopview.h"
#include "foundation/tstring.h"
#include "platform/win/winstring.h"
#include "store/directory/tuser.h"
#include "store/manager/confmanager.h"
#include "store/server/server.h"
#include "store/topics/cinfo.h"
#include "store/topics/confdata.h"
#include "store/topics/conference.h"

namespace {

// The count is kept in 16 bits; a larger one must not look new at every
// poll, so it is clamped before it is compared.
std::int16_t storedCount(std::int32_t unread) {
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(unread, 0, 32767));
}

}  // namespace

void CTopView::updateConfState(Conference* topic, bool notify) {
  if (!topic || !loggedUser_.user()) return;
  // Only the notifying path yields and tells the windows: there a topic must
  // be a loaded one, which a poll may delete. A fresh topic found by name
  // is its holder's and gets its state without either.
  if (notify && !topics_.contains(topic)) return;
  std::unique_ptr<ConfData> record = getConfUserRec(topic->handle(), false);
  std::unique_ptr<CInfo> info = topic->getInfo();
  // Each yield lets the poll run, which may delete the topic or put a new
  // object in its place: after a yield the topic is found again by handle.
  const CHandle handle(topic->handle());
  auto findAgain = [&] {
    VNotifier::instance().yield();
    topic = findLoadedConf(handle);
    return topic != nullptr;
  };
  if (notify && !findAgain()) return;
  bool member = topic->isMember(*loggedUser_.user());
  std::int32_t unread = member ? topic->lastAppendNumber() - (record ? record->lastRead : 0) : 0;
  if (member && notify && !findAgain()) return;
  bool changed = false;
  if (member) {
    topic->status |= kConfJoined;
    if (record) {
      bool held = record->holdFlags & ConfData::kHeld;
      if (held != ((topic->status & kConfHeld) != 0)) {
        topic->status = held ? (topic->status | kConfHeld) : (topic->status & ~kConfHeld);
        changed = true;
      }
    }
  } else {
    // A hold is a member's: the store drops it with the membership, and a
    // topic not joined offers no Release to lift it.
    if (topic->status & kConfHeld) changed = true;
    topic->status &= ~(kConfJoined | kConfHeld);
  }
  std::int16_t count = storedCount(unread);
  bool marked = (topic->status & kConfUnread) != 0;
  if (topic->unreadCount != count || marked != (count > 0)) {
    topic->unreadCount = count;
    topic->status = count > 0 ? (topic->status | kConfUnread) : (topic->status & ~kConfUnread);
    changed = true;
  }
  if (record) topic->order = record->order;
  if (info) topic->kind = info->kind;
  if (changed && notify) {
    conferenceChanged(topic);
    showUpdateState();
  }
}

void CTopView::conferenceChanged(Conference* topic) {
  if (shuttingDown_ || !topic) return;
  std::vector<TTopicWindow*> windows = topicWindows();
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) (*it)->topicChanged(*topic);
}

void CTopView::showUpdateCounts() {
  int updated = 0, held = 0;
  for (Conference* topic : topics_.list()) {
    if (!(topic->status & kConfUnread)) continue;
    ++updated;
    if (topic->status & kConfHeld) ++held;
  }
  std::string text;
  if (updated > 0 && held == 0) text = wsprintf(257, "%d %s", updated, resString(475));
  else if (updated > 0) text = wsprintf(257, "%d %s, %d %s", updated, resString(475), held, resString(347));
  if (statusBar_) statusBar_->setCounts(VString(text));
}

std::unique_ptr<ConfData> CTopView::getConfUserRec(const CHandle& topic, bool create) {
  ConfManager* manager = homeServer_ ? homeServer_->manager() : nullptr;
  if (!manager || !loggedUser_.user()) return nullptr;
  return manager->getConfUserRec(topic, loggedUser_.user()->id(), create);
}

int CTopView::putConfUserRec(const ConfData& record) {
  ConfManager* manager = homeServer_ ? homeServer_->manager() : nullptr;
  if (!manager || !loggedUser_.user()) return -1;
  return manager->putConfUserRec(record, loggedUser_.user()->id());
}

void CTopView::addJob(CBkTask* job) { jobs_.add(job); }

void CTopView::startIndexing(Conference* topic, std::int32_t comment) {
  if (!topic) return;
  for (CBkTask* job : jobs_.jobs()) {
    if (job->isKindOf(CBkIndexApp::classRecord()) && static_cast<CBkIndexApp*>(job)->join(*topic, comment)) return;
  }
  addJob(new CBkIndexApp(*topic, comment, this, std::bind_front(&CTopView::taskProgress, this), true, 1));
  updateCaption();
}

void CTopView::taskProgress(CBkTask* job, std::int32_t percent) {
  if (progress_ && progressJobs_ > 0) {
    int sum = 0, left = progressJobs_;
    for (CBkTask* running : jobs_.jobs()) {
      sum += running->percent();
      --left;
      if (shuttingDown_) running->setMode(CBkTask::kYieldOnce);
    }
    setProgress((sum + 100 * left) / progressJobs_, nullptr);
  }
  if (percent != 100) return;
  if (!jobs_.remove(job)) return;
  updateCaption();
  if (shuttingDown_ && jobs_.count() == 0) VNotifier::instance().post(this, kCloseMessage);
}
