// The user's status of the topics.
#include "frame/services/tuserstatus.h"

#include <algorithm>
#include <string>

#include "foundation/terrormgr.h"
#include "foundation/tree.h"
#include "foundation/tstring.h"
#include "frame/neighbours/ttopicwindow.h"
#include "platform/win/winmsgbox.h"
#include "store/directory/tuser.h"
#include "store/manager/confmanager.h"
#include "store/records/cuserconfs.h"
#include "store/records/cuserdata.h"
#include "store/records/cuserpict.h"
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

ConfManager* managerOf(Server* server) { return server ? server->manager() : nullptr; }

}  // namespace

int TUserStatus::putUser(int parts) {
  ConfManager* manager = managerOf(frame_.server());
  CUserData* record = frame_.userRecord();
  CUserConfs* confs = record ? record->confsPart() : nullptr;
  if (!manager || !record) return -1;
  TLoadedTopics& topics = frame_.loadedTopics();
  // The login leaves the picture in the store: a write that includes it
  // takes it from there, or it would fail before the quick part.
  if ((parts & kPartPict) && !record->pictPart() && frame_.user())
    record->setPictPart(manager->getUPict(frame_.user()->id()));
  // The part holds the frame's tree only while the record is written.
  if (confs && topics.tree()) confs->setTree(topics.lendTree());
  int code = manager->putUser(record, parts);
  if (confs) topics.takeBack(confs->takeTree());
  return code;
}

int TUserStatus::save(bool force) {
  CUserData* record = frame_.userRecord();
  if (!record || (!force && !dirty_)) return 1;
  if (suspended_) return 0;
  if (!record->confsPart()) {
    gErrorMgr->error(7520, VString("saveStatus failed getUConfs call"));
    return 0;
  }
  if (!frame_.topicTree()) return 1;
  if (putUser(kPartConfs | kPartQuick) != 0) return 0;
  dirty_ = false;
  return 1;
}

void TUserStatus::rebuildTree(Server& server) {
  ConfManager* manager = server.manager();
  TLoadedTopics& topics = frame_.loadedTopics();
  if (!manager || !frame_.user() || !topics.tree()) return;
  VString text(resString(520));
  frame_.setProgress(25, &text);
  std::unique_ptr<Tree> accessible = manager->accessibleTree(*frame_.user());
  frame_.setProgress(50, nullptr);
  if (accessible && topics.tree()->graft(nullptr, accessible) != 0) Tree::destroyAll(std::move(accessible));
  frame_.setProgress(75, nullptr);
  topics.fill();
  frame_.setProgress(100, nullptr);
}

void TUserStatus::refreshStates(const std::vector<Conference*>* list, const VString* text, bool updatedOnly) {
  // By handle: each state update yields, and a poll may delete a topic or
  // put a new object in its place.
  std::vector<CHandle> topics;
  for (Conference* topic : list ? *list : frame_.loadedConfs()) topics.push_back(topic->handle());
  if (text) frame_.setProgress(0, text);
  std::size_t n = topics.size(), k = 0;
  for (const CHandle& handle : topics) {
    ++k;
    Conference* topic = frame_.findLoadedConf(handle);
    if (topic && (!updatedOnly || (topic->status & kConfUnread))) updateState(topic, true);
    if (text) frame_.setProgress(static_cast<int>(100 * k / n), nullptr);
  }
}

int TUserStatus::validate(bool ask) {
  TUser* user = frame_.user();
  CUserData* record = frame_.userRecord();
  Server* home = frame_.server();
  if (suspended_ || !user || !record || !home || !home->manager()) return 0;
  std::uint16_t textId = 311;
  if (ask) {
    if (MessageBox(static_cast<VWindow*>(&frame_), resString(513), resString(515), MB_ICONQUESTION | MB_YESNO) != IDYES)
      return 0;
    textId = 519;
  }
  VString text(resString(textId));
  VWaitCursor wait;
  frame_.openProgress(text, nullptr, true);
  if (!record->confsPart()) record->setConfs(std::make_unique<CUserConfs>(*user));
  frame_.pauseTimer();
  TLoadedTopics& topics = frame_.loadedTopics();
  topics.destroy();
  std::unique_ptr<Conference> root = home->manager()->openConfByName(VString());
  topics.setTree(std::make_unique<Tree>(root.release()));
  for (const auto& server : frame_.servers()) {
    rebuildTree(*server);
    if (ConfManager* manager = server->manager())
      record->setLastRead(server->getServerId().view(), manager->lastLogSeqno());
  }
  refreshStates(nullptr, &text, false);
  // The windows find their topics by handle: asked only now, when the
  // topics are back, a window closes only when its topic is really gone.
  for (TTopicWindow* window : frame_.topicWindows()) window->refresh(false);
  putUser(kPartBig | kPartConfs | kPartQuick);
  frame_.closeProgress();
  frame_.resumeTimer();
  frame_.updateCaption();
  return 1;
}

int TUserStatus::connectionLost() {
  if (suspended_) return 1;
  gErrorMgr->error(2556, VString());
  suspended_ = true;
  frame_.updateCaption();
  if (TFrameOle* ole = frame_.neighbours().ole) ole->freezeLiveObjects();
  frame_.repaint();
  if (frame_.client()) {
    for (VMdiView* child : frame_.client()->children()) child->repaint();
  }
  return 1;
}

void TUserStatus::updateState(Conference* topic, bool notify) {
  TUser* user = frame_.user();
  if (!topic || !user) return;
  // Only the notifying path yields and tells the windows: there a topic must
  // be a loaded one, which a poll may delete. A fresh topic found by name
  // is its holder's and gets its state without either.
  if (notify && !frame_.loadedTopics().contains(topic)) return;
  std::unique_ptr<ConfData> record = recordOf(topic->handle(), false);
  std::unique_ptr<CInfo> info = topic->getInfo();
  // Each yield lets the poll run, which may delete the topic or put a new
  // object in its place: after a yield the topic is found again by handle.
  const CHandle handle(topic->handle());
  auto findAgain = [&] {
    VNotifier::instance().yield();
    topic = frame_.findLoadedConf(handle);
    return topic != nullptr;
  };
  if (notify && !findAgain()) return;
  bool member = topic->isMember(*user);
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
    frame_.conferenceChanged(topic);
    frame_.showUpdateState();
  }
}

std::unique_ptr<ConfData> TUserStatus::recordOf(const CHandle& topic, bool create) {
  ConfManager* manager = managerOf(frame_.server());
  if (!manager || !frame_.user()) return nullptr;
  return manager->getConfUserRec(topic, frame_.user()->id(), create);
}

int TUserStatus::putRecord(const ConfData& record) {
  ConfManager* manager = managerOf(frame_.server());
  if (!manager || !frame_.user()) return -1;
  return manager->putConfUserRec(record, frame_.user()->id());
}

CTopView::FoundConference TUserStatus::findByName(const VString& name) {
  CTopView::FoundConference found;
  if ((found.topic = frame_.loadedTopics().findByName(name))) return found;
  Server* current = frame_.currentServer();
  ConfManager* manager = managerOf(current);
  std::unique_ptr<Conference> fresh = manager ? manager->openConfByName(name) : nullptr;
  // A topic made since the last poll is not loaded yet; the user's tree
  // holds only what the user may open, and so must this answer.
  if (fresh && frame_.user() && fresh->canAccess(*frame_.user())) {
    updateState(fresh.get(), false);
    found.owned = std::move(fresh);
    found.topic = found.owned.get();
    return found;
  }
  if (!fresh && current && current->databaseStatus() != 0) gErrorMgr->error(2548, VString());
  return found;
}

int CTopView::putUserWithTree(int parts) { return status_->putUser(parts); }
int CTopView::saveStatus(bool force) { return status_->save(force); }
int CTopView::validateStatus(bool ask) { return status_->validate(ask); }
void CTopView::rebuildTopicTree(Server& server) { status_->rebuildTree(server); }
void CTopView::refreshConfStates(const std::vector<Conference*>* list, const VString* text, bool updatedOnly) {
  status_->refreshStates(list, text, updatedOnly);
}
void CTopView::updateConfState(Conference* topic, bool notify) { status_->updateState(topic, notify); }
std::unique_ptr<ConfData> CTopView::getConfUserRec(const CHandle& topic, bool create) {
  return status_->recordOf(topic, create);
}
int CTopView::putConfUserRec(const ConfData& record) { return status_->putRecord(record); }
CTopView::FoundConference CTopView::findConferenceByName(const VString& name) { return status_->findByName(name); }
int CTopView::connectionLost() { return status_->connectionLost(); }
bool CTopView::isSuspended() const { return status_->isSuspended(); }
bool CTopView::isStatusDirty() const { return status_->isDirty(); }
void CTopView::setStatusDirty(bool dirty) { status_->setDirty(dirty); }
