// The update poll: every server's change log read from the user's last-seen
// number on, each record applied to the user's tree, the loaded topics and
// the open topic windows, and the topics re-synchronised after a change of
// the topic structure.
#include <algorithm>
#include <string>
#include <unordered_map>

#include "foundation/tree.h"
#include "foundation/tstring.h"
#include "frame/neighbours/ttopicwindow.h"
#include "frame/window/ctopview.h"
#include "platform/views/core/vowned.h"
#include "store/directory/tuser.h"
#include "store/manager/confmanager.h"
#include "store/records/conflog.h"
#include "store/records/cuserdata.h"
#include "store/records/cuserquick.h"
#include "store/server/server.h"
#include "store/topics/cinfo.h"
#include "store/topics/conference.h"

namespace {

enum : int { kRefresh = 1, kStructure = 2, kNewComments = 4 };
constexpr std::int64_t kProgressAfter = 5000;  // milliseconds
constexpr std::uint16_t kPollingCaption = 8040;

// Whether the user's record keeps a position for the server at all: a
// stored 0 is a position (a log that held only its start record), not
// "none".
bool hasPosition(const CUserData& record, const VString& server) {
  const CUserQuick* quick = record.quickPart();
  if (!quick) return false;
  for (const auto& [key, sequence] : quick->positions()) {
    if (key == server.view()) return true;
  }
  return false;
}

}  // namespace

int CTopView::checkUpdates() { return static_cast<CTopViewSub*>(this)->pollUpdates(); }

int CTopViewSub::togglePollCaption() {
  pollCaption_ = !pollCaption_;
  return 1;
}

int CTopViewSub::pollUpdates() {
  // A poll asked for inside a running one (from its progress box or a state
  // update) would read the same records again and count them twice.
  if (polling_) {
    timerState_.flags |= TTimerState::kPollOwed;
    return 0;
  }
  if (!user_ || !userRecord_) return 0;
  TRunningFlag running(polling_);
  VNotifier& notifier = VNotifier::instance();
  const std::int64_t started = notifier.now();
  if (pollCaption_) VWindow::setTitle(textOfId(kPollingCaption));
  int all = 0;
  bool reload = false;
  for (const auto& owned : servers_) {
    Server& server = *owned;
    if (server.databaseStatus() != 0) continue;
    if (!server.checkDatabase()) {
      connectionLost();
      continue;
    }
    ConfManager* manager = server.manager();
    if (!manager) continue;
    const VString& id = server.getServerId();
    if (!hasPosition(*userRecord_, id)) {
      std::int32_t last = manager->lastLogSeqno();
      if (last >= 0) userRecord_->setLastRead(id.view(), last);
      continue;
    }
    std::int32_t sequence = userRecord_->getLastRead(id.view()) + 1;
    std::unique_ptr<VOrdCollect> records = manager->readLog(sequence);
    if (!records) continue;
    const std::size_t count = records->count();
    // A topic deleted further on in these records is only taken away: what
    // happened to it before would be read from files that went with it.
    std::unordered_map<std::int32_t, std::size_t> deletedAt;
    for (std::size_t i = 0; i < count; ++i) {
      const auto& record = *static_cast<ConfLog*>(records->at(i));
      if (record.type == kLogDelete) deletedAt[record.id] = i;
    }
    auto goesLater = [&](const ConfLog& record, std::size_t i) {
      if (record.type < kLogAdd || record.type > kLogAppendChange || record.type == kLogDelete) return false;
      auto it = deletedAt.find(record.id);
      return it != deletedAt.end() && it->second > i;
    };
    bool box = false;
    int flags = 0;
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
      if (!box && !progress_ && notifier.now() - started > kProgressAfter) {
        openProgress(textOfId(522), nullptr, true);
        box = progress_ != nullptr;
      }
      const auto& record = *static_cast<ConfLog*>(records->at(i));
      if (!goesLater(record, i)) flags |= databaseMessage(record, server);
      // The share of all the records, so that a box opened late still
      // ends at 100.
      sum += 100;
      if (box) setProgress(static_cast<int>(sum / static_cast<std::int64_t>(count)), nullptr);
    }
    if (count > 0) userRecord_->setLastRead(id.view(), sequence);
    if (flags & kStructure) {
      showBusyCaption(327);
      resynchronise(server);
      endWait();
      reload = true;
    }
    if (box) closeProgress();
    freeWithContents(records.release());
    all |= flags;
  }
  if (all & kRefresh) refreshTopicViews(reload);
  // Once at the end, however many comments came: one chime for the poll.
  if (all & kNewComments) announceUpdates();
  if (pollCaption_) updateCaption();
  return (all & kNewComments) ? 1 : 0;
}

int CTopViewSub::databaseMessage(const ConfLog& record, Server& server) {
  if (record.type == kLogGroupChange) return user_ && record.id == user_->id().first ? kRefresh | kStructure : 0;
  if (record.type < kLogAdd || record.type > kLogAppendChange || !user_ || !topicTree_) return 0;
  ConfManager* manager = server.manager();
  if (!manager) return 0;
  const THandle& own = server.handle();
  Conference* loaded = findLoadedConf(CHandle(record.id, own.first, own.second, own.third));
  std::unique_ptr<Conference> fresh = loaded ? loaded->clone() : manager->getConfByNumber(record.id);
  if (!fresh) return 0;
  const bool joinedOnly = userRecord_ && userRecord_->getFrameOption();

  // Takes the loaded topic out of the list and the tree; nothing uses it
  // afterwards (holders find their topics again by handle).
  auto drop = [&] {
    std::erase(loadedConfs_, loaded);
    delete topicTree_->remove(loaded);
    loaded = nullptr;
  };

  int result = 0;
  switch (record.type) {
    case kLogAdd:
    case kLogInfoChange:
    case kLogMemberChange: {
      const bool may = fresh->canAccess(*user_);
      if (!loaded) {
        if (!may) return 0;
        std::unique_ptr<Conference> parent = manager->getParentConf(*fresh);
        Conference* parentLoaded = parent ? static_cast<Conference*>(topicTree_->find(parent.get())) : nullptr;
        if (!parentLoaded || topicTree_->add(parentLoaded, fresh.get()) != 0) return kRefresh | kStructure;
        Conference* added = fresh.release();
        loadedConfs_.push_back(added);
        updateConfState(added, false);
        added->unreadCount = 0;
        added->status &= ~kConfUnread;
        added->order = Conference::kOrderUnset;
        if ((added->status & kConfJoined) || !joinedOnly) {
          for (TTopicWindow* window : topicWindows()) {
            Conference* shown = window->getConference();
            std::unique_ptr<VOrdCollect> children = shown ? visibleChildren(shown) : nullptr;
            if (children && children->indexOfSame(added) >= 0) window->addPictureItem(*added);
          }
        }
        return 0;
      }
      if (!may) {
        drop();
        return kRefresh;
      }
      if (record.type == kLogInfoChange) {
        if (std::unique_ptr<CInfo> info = fresh->getInfo()) loaded->kind = info->kind;
        conferenceChanged(loaded);
        return 0;
      }
      const bool member = fresh->isMember(*user_);
      if (member == ((loaded->status & kConfJoined) != 0)) return 0;
      loaded->status = member ? (loaded->status | kConfJoined) : (loaded->status & ~kConfJoined);
      if (joinedOnly) result = kRefresh;
      // A hold goes with the membership (the store drops the member's
      // record), as the new comments do.
      if (!member && (loaded->status & (kConfUnread | kConfHeld))) {
        loaded->status &= ~(kConfUnread | kConfHeld);
        loaded->unreadCount = 0;
        showUpdateState();
        conferenceChanged(loaded);
      }
      return result;
    }
    case kLogDelete:
      if (!loaded) return kRefresh | kStructure;
      drop();
      showUpdateState();
      return kRefresh;
    case kLogMove: {
      if (!loaded) return 0;
      std::unique_ptr<Conference> parent = manager->getParentConf(*fresh);
      if (!parent || topicTree_->move(parent.get(), loaded) != 0) return kRefresh | kStructure;
      return kRefresh;
    }
    case kLogRename:
      if (loaded) {
        if (std::unique_ptr<Conference> named = manager->getConfByNumber(record.id)) loaded->setName(named->name());
        topicTree_->resortSiblings(loaded);
        conferenceChanged(loaded);
      }
      return 0;
    case kLogAppend:
      if (loaded && (loaded->status & kConfJoined)) {
        loaded->status |= kConfUnread;
        if (loaded->unreadCount < 32767) ++loaded->unreadCount;
        conferenceChanged(loaded);
        result = kNewComments;
      }
      break;
    default:
      break;
  }
  // Append and AppendChange: the topic's open windows reload their
  // conversation; with new comments their caption flashes once.
  for (TTopicWindow* window : topicWindows()) {
    Conference* shown = window->getConference();
    if (!shown || !shown->handle().isEqual(&fresh->handle())) continue;
    if (result & kNewComments) {
      window->flash(true);
      window->setUpdated(true);
    }
    window->updateConversation(record.type == kLogAppendChange);
    if (result & kNewComments) window->flash(true);
  }
  return result;
}

void CTopViewSub::resynchronise(Server& server) {
  ConfManager* manager = server.manager();
  std::unique_ptr<Conference> root = manager ? manager->getRootConf() : nullptr;
  if (!root || !topicTree_) return;
  // The old objects stay alive in the cut-off branch until their state has
  // been carried over.
  std::vector<Conference*> old = loadedConfs_;
  std::unique_ptr<Tree> branch = topicTree_->split(root.get());
  rebuildTopicTree(server);
  for (std::size_t i = 0; i < loadedConfs_.size(); ++i) {
    Conference* topic = loadedConfs_[i];
    Conference* before = nullptr;
    if (i < old.size() && old[i]->isEqual(topic)) {
      before = old[i];
    } else {
      auto it = std::find_if(old.begin(), old.end(), [&](Conference* o) { return o->isEqual(topic); });
      if (it != old.end()) before = *it;
    }
    if (before == topic) continue;
    if (!before || topic->isMember(*user_) != ((before->status & kConfJoined) != 0)) {
      updateConfState(topic, false);
      continue;
    }
    constexpr std::uint16_t kCarried = kConfJoined | kConfHeld;
    topic->status = static_cast<std::uint16_t>((topic->status & ~(kCarried | kConfUnread)) | (before->status & kCarried));
    topic->kind = before->kind;
    topic->unreadCount = before->unreadCount;
    if (before->unreadCount > 0) topic->status |= kConfUnread;
    topic->order = before->order;
  }
  if (branch) Tree::destroyAll(std::move(branch));
}
