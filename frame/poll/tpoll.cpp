/*
 * Reads each server's change log from the user's stored position on and brings the loaded topics
 * and open topic windows up to date. poll walks the servers and their records; apply has factsOf
 * gather the facts, planLogRecord choose an action, and then carries it out, returning flags that
 * poll collects. A structure change is resynchronised within the server's own turn, while
 * refreshing the views and announcing comments wait until the servers are done. A raw pointer to a
 * loaded topic holds only until dropTopic or a rebuild takes the topic away.
 */
#include "frame/poll/tpoll.h"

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

int TPoll::poll() {
  CTopView& f = frame_;
  // A poll asked for inside a running one (from its progress box or a state
  // update) would read the same records again and count them twice.
  if (polling_) {
    f.timerState().flags |= TTimerState::kPollOwed;
    return 0;
  }
  if (!f.loggedUser_.user() || !f.loggedUser_.record()) return 0;
  TRunningFlag running(polling_);
  VNotifier& notifier = VNotifier::instance();
  const std::int64_t started = notifier.now();
  if (caption_) f.VWindow::setTitle(f.textOfId(kPollingCaption));
  int all = 0;
  bool reload = false;
  for (const auto& owned : f.servers_.list()) {
    Server& server = *owned;
    if (server.databaseStatus() != 0) continue;
    if (!server.checkDatabase()) {
      f.connectionLost();
      continue;
    }
    ConfManager* manager = server.manager();
    if (!manager) continue;
    const VString& id = server.getServerId();
    if (!hasPosition(*f.loggedUser_.record(), id)) {
      // The first poll of a server starts at the present end of its log, so older records are not
      // replayed as news. A negative number stores nothing, and the next poll tries again.
      std::int32_t last = manager->lastLogSeqno();
      if (last >= 0) f.loggedUser_.record()->setLastRead(id.view(), last);
      continue;
    }
    // Reading starts one past the stored number: with 41 stored, at 42.
    std::int32_t sequence = f.loggedUser_.record()->getLastRead(id.view()) + 1;
    std::unique_ptr<VOrdCollect> records = manager->readLog(sequence);
    if (!records) continue;
    const std::size_t count = records->count();
    // A topic deleted further on in these records is only taken away: what
    // happened to it before would be read from files that went with it.
    std::unordered_map<std::int32_t, std::size_t> deletedAt;
    for (std::size_t i = 0; i < count; ++i) {
      const auto& record = *static_cast<ConfLog*>(records->at(i));
      // A later deletion overwrites an earlier one, so the map keeps the last index at which the
      // number is deleted.
      if (record.type == kLogDelete) deletedAt[record.id] = i;
    }
    auto goesLater = [&](const ConfLog& record, std::size_t i) {
      // Deletions must pass, since they take the topic out, and group records carry no topic
      // number to look up. With a comment on topic 7 at index 2 and its deletion at index 5, only
      // the deletion is applied.
      if (record.type < kLogAdd || record.type > kLogAppendChange || record.type == kLogDelete) return false;
      auto it = deletedAt.find(record.id);
      return it != deletedAt.end() && it->second > i;
    };
    bool box = false;
    int flags = 0;
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
      // The five seconds count from the start of the whole poll, not of this server. A progress
      // box that is already open is left alone; box notes that this loop opened one and has to
      // close it.
      if (!box && !f.progressBox() && notifier.now() - started > kProgressAfter) {
        f.openProgress(f.textOfId(522), nullptr, true);
        box = f.progressBox() != nullptr;
      }
      const auto& record = *static_cast<ConfLog*>(records->at(i));
      if (!goesLater(record, i)) flags |= apply(record, server);
      // The share of all the records, so that a box opened late still
      // ends at 100.
      sum += 100;
      // With 4 records the share runs 25, 50, 75, 100; skipped records count too.
      if (box) f.setProgress(static_cast<int>(sum / static_cast<std::int64_t>(count)), nullptr);
    }
    // The position moves after the records have been applied, and an empty read leaves it where it
    // was.
    if (count > 0) f.loggedUser_.record()->setLastRead(id.view(), sequence);
    // One rebuild after the server's last record serves however many records asked for it.
    if (flags & TLogPlan::kStructure) {
      f.showBusyCaption(327);
      resynchronise(server);
      f.endWait();
      reload = true;
    }
    if (box) f.closeProgress();
    freeWithContents(records.release());
    all |= flags;
  }
  if (all & TLogPlan::kRefresh) f.refreshTopicViews(reload);
  // Once at the end, however many comments came: one chime for the poll.
  if (all & TLogPlan::kNewComments) f.announceUpdates();
  if (caption_) f.updateCaption();
  return (all & TLogPlan::kNewComments) ? 1 : 0;
}

// Fills in what the record's type needs and leaves the other facts false. loaded points into the
// frame's topics and is not owned; fresh belongs to the caller and is a clone of loaded or, for a
// topic not loaded, what the store has under the number. Both can stay null.
TLogFacts TPoll::factsOf(const ConfLog& record, Server& server, Conference*& loaded,
                         std::unique_ptr<Conference>& fresh) const {
  const CTopView& f = frame_;
  TLogFacts facts;
  facts.type = record.type;
  if (record.type == kLogGroupChange) {
    facts.ownGroup = f.loggedUser_.user() && record.id == f.loggedUser_.user()->id().first;
    return facts;
  }
  ConfManager* manager = server.manager();
  if (record.type < kLogAdd || record.type > kLogAppendChange || !f.loggedUser_.user() || !f.topics_.tree() ||
      !manager) {
    return facts;
  }
  const THandle& own = server.handle();
  // The number alone could match a topic of another server, so the handle is completed with the
  // server's own three parts.
  loaded = f.findLoadedConf(CHandle(record.id, own.first, own.second, own.third));
  fresh = loaded ? loaded->clone() : manager->getConfByNumber(record.id);
  facts.topicKnown = fresh != nullptr;
  if (!fresh) return facts;
  facts.loaded = loaded != nullptr;
  facts.joinedOnly = f.loggedUser_.record() && f.loggedUser_.record()->getFrameOption();
  if (loaded) {
    facts.joined = (loaded->status & kConfJoined) != 0;
    facts.announced = (loaded->status & (kConfUnread | kConfHeld)) != 0;
  }
  // Only the records about who may see a topic read its members.
  if (record.type == kLogAdd || record.type == kLogInfoChange || record.type == kLogMemberChange) {
    facts.mayAccess = fresh->canAccess(*f.loggedUser_.user());
    // planLogRecord does not look at membership for an information change, so it is not read for
    // one.
    if (facts.loaded && facts.mayAccess && record.type != kLogInfoChange)
      facts.member = fresh->isMember(*f.loggedUser_.user());
  }
  return facts;
}

// Takes the loaded topic out of the list and the tree; nothing uses it
// afterwards (holders find their topics again by handle).
void TPoll::dropTopic(Conference*& loaded) {
  frame_.topics_.drop(loaded);
  // Clears the caller's pointer through the reference, so apply is not left with a dropped topic.
  loaded = nullptr;
}

// False when the store finds no parent or the tree does not take the topic; apply then returns the
// plan's failedFlags, which ask for a rebuild.
bool TPoll::addTopic(std::unique_ptr<Conference> fresh, Server& server) {
  CTopView& f = frame_;
  std::unique_ptr<Conference> parent = server.manager()->getParentConf(*fresh);
  Conference* added = parent ? f.topics_.add(parent.get(), std::move(fresh)) : nullptr;
  if (!added) return false;
  f.updateConfState(added, false);
  // Set back after updateConfState: the topic starts with nothing unread, and comment records
  // further on in the log count up from there.
  added->unreadCount = 0;
  added->status &= ~kConfUnread;
  added->order = Conference::kOrderUnset;
  // Under Joined Only a topic the user has not joined gets no picture. Otherwise it gets one in
  // the windows that have it among their visible children.
  if ((added->status & kConfJoined) || !(f.loggedUser_.record() && f.loggedUser_.record()->getFrameOption())) {
    for (TTopicWindow* window : f.topicWindows()) {
      Conference* shown = window->getConference();
      std::unique_ptr<VOrdCollect> children = shown ? f.visibleChildren(shown) : nullptr;
      if (children && children->indexOfSame(added) >= 0) window->addPictureItem(*added);
    }
  }
  return true;
}

// Every action except kNone and kAddTopic uses loaded without a null check. That holds because
// planLogRecord chooses them only for a loaded topic; a new action has to keep to this or check
// for itself.
int TPoll::apply(const ConfLog& record, Server& server) {
  CTopView& f = frame_;
  Conference* loaded = nullptr;
  std::unique_ptr<Conference> fresh;
  const TLogFacts facts = factsOf(record, server, loaded, fresh);
  const TLogPlan plan = planLogRecord(facts);
  bool done = true;
  switch (plan.action) {
    case TLogAction::kNone:
      break;
    case TLogAction::kAddTopic:
      done = addTopic(std::move(fresh), server);
      break;
    case TLogAction::kDropTopic:
      dropTopic(loaded);
      break;
    case TLogAction::kTopicChanged:
      if (std::unique_ptr<CInfo> info = fresh->getInfo()) loaded->kind = info->kind;
      f.conferenceChanged(loaded);
      break;
    case TLogAction::kSetMembership:
      loaded->status = facts.member ? (loaded->status | kConfJoined) : (loaded->status & ~kConfJoined);
      if (plan.clearUpdates) {
        loaded->status &= ~(kConfUnread | kConfHeld);
        loaded->unreadCount = 0;
      }
      break;
    case TLogAction::kMoveTopic: {
      std::unique_ptr<Conference> parent = server.manager()->getParentConf(*fresh);
      // move reports success as 0. A missing parent or a refused move ends in failedFlags and so
      // in a rebuild.
      done = parent && f.topics_.tree()->move(parent.get(), loaded) == 0;
      break;
    }
    case TLogAction::kRenameTopic:
      // The name comes from the store again, because fresh is only a clone of the loaded topic
      // here. It is set before the siblings are sorted by it.
      if (std::unique_ptr<Conference> named = server.manager()->getConfByNumber(record.id)) {
        loaded->setName(named->name());
      }
      f.topics_.tree()->resortSiblings(loaded);
      f.conferenceChanged(loaded);
      break;
    case TLogAction::kCountComment:
      loaded->status |= kConfUnread;
      // The count stops at 32767; the unread mark is set regardless.
      if (loaded->unreadCount < 32767) ++loaded->unreadCount;
      f.conferenceChanged(loaded);
      break;
  }
  // A failed action returns here, so failedFlags replace the plan's flags and no window reloads.
  if (!done) return plan.failedFlags;
  if (plan.showState) f.showUpdateState();
  // clearUpdates comes only with kSetMembership, so loaded is still there; after a drop it would
  // be null.
  if (plan.clearUpdates) f.conferenceChanged(loaded);
  if (plan.reloadWindows) {
    // The topic's open windows reload their conversation; with new
    // comments their caption flashes once.
    const bool news = plan.flags & TLogPlan::kNewComments;
    for (TTopicWindow* window : f.topicWindows()) {
      Conference* shown = window->getConference();
      // Compares with fresh, since loaded is null when a comment came to a topic that is not
      // loaded. A window whose own topic is gone is passed over.
      if (!shown || !shown->handle().isEqual(&fresh->handle())) continue;
      if (news) {
        window->flash(true);
        window->setUpdated(true);
      }
      window->updateConversation(plan.forcedReload);
      if (news) window->flash(true);
    }
  }
  return plan.flags;
}

void TPoll::resynchronise(Server& server) {
  CTopView& f = frame_;
  ConfManager* manager = server.manager();
  std::unique_ptr<Conference> root = manager ? manager->getRootConf() : nullptr;
  if (!root || !f.topics_.tree()) return;
  // The old objects stay alive in the cut-off branch until their state has
  // been carried over.
  std::vector<Conference*> old = f.topics_.list();
  std::unique_ptr<Tree> branch = f.topics_.tree()->split(root.get());
  f.rebuildTopicTree(server);
  for (std::size_t i = 0; i < f.topics_.list().size(); ++i) {
    Conference* topic = f.topics_.list()[i];
    Conference* before = nullptr;
    // The same index is tried first; the search is needed once an added or removed topic has
    // shifted the positions.
    if (i < old.size() && old[i]->isEqual(topic)) {
      before = old[i];
    } else {
      auto it = std::find_if(old.begin(), old.end(), [&](Conference* o) { return o->isEqual(topic); });
      if (it != old.end()) before = *it;
    }
    // The same object on both sides was not rebuilt, so its state stands.
    if (before == topic) continue;
    // A topic without a predecessor, or whose membership no longer matches the old joined mark,
    // has its state worked out anew instead of copied.
    if (!before || topic->isMember(*f.loggedUser_.user()) != ((before->status & kConfJoined) != 0)) {
      f.updateConfState(topic, false);
      continue;
    }
    constexpr std::uint16_t kCarried = kConfJoined | kConfHeld;
    // Joined and held come from the old topic, and unread follows from its count: set for 3, clear
    // for 0. The new object's other status bits stay.
    topic->status =
        static_cast<std::uint16_t>((topic->status & ~(kCarried | kConfUnread)) | (before->status & kCarried));
    topic->kind = before->kind;
    topic->unreadCount = before->unreadCount;
    if (before->unreadCount > 0) topic->status |= kConfUnread;
    topic->order = before->order;
  }
  // Destroyed last, because the loop above still reads the old topics through the copied list.
  if (branch) Tree::destroyAll(std::move(branch));
}
