// Opening topic windows: one topic at its comment, several with a progress
// box, the next topic with new comments, and that one opened when the
// minimised frame is restored; and the commands that send and save the
// active window's comment and hold or release its topic.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "foundation/terrormgr.h"
#include "foundation/tstring.h"
#include "frame/neighbours/ttopicwindow.h"
#include "frame/window/ctopview.h"
#include "platform/win/winstring.h"
#include "store/records/cuserdata.h"
#include "store/server/server.h"
#include "store/topics/conference.h"

int CTopView::openTopic(Conference* topic, std::int32_t comment, bool restore) {
  if (!topic) return 0;
  if (isSuspended()) {
    if (gErrorMgr) gErrorMgr->error(2556, VString());
    return 0;
  }
  for (TTopicWindow* window : topicWindows()) {
    Conference* shown = window->getConference();
    if (!shown || !shown->handle().isEqual(&topic->handle())) continue;
    if (window->isIconic()) window->showNormal();
    if (isIconic()) showNormal();
    client()->activate(window);
    if (comment >= 0) window->showAppend(comment);
    return 1;
  }
  if (!neighbours_.topicWindows) {
    beep();
    return 0;
  }
  VNotifier::instance().beginWait();
  bool maximised = false;
  Conference* opening = topic;
  if (topic->priority() != 0) {
    // The poll brings the user's state up to date; it may replace or drop
    // the loaded topic given, so only its handle is kept across it. The
    // loaded topic carries the user's state; a topic found by name may be
    // a copy of it.
    const CHandle handle = topic->handle();
    checkUpdates();
    opening = findLoadedConf(handle);
    if (!opening) {
      endWait();
      return 0;
    }
  } else {
    maximised = !loggedUser_.record() || loggedUser_.record()->getTopicsMaximized();
  }
  if (TTopicWindow* active = activeTopicWindow(); active && active->isZoomed()) maximised = true;
  bool panels = !loggedUser_.record() || loggedUser_.record()->getPictureStyle() == CUserData::kPanels;
  VString serverId = servers_.home() ? servers_.home()->getServerId() : VString();
  TTopicWindow* made = neighbours_.topicWindows->makeTopicWindow(*this, *opening, serverId, maximised, panels, comment);
  endWait();
  if (!made) return 0;
  if (isIconic() && restore) showNormal();
  return 1;
}

void CTopView::openTopics(std::unique_ptr<VOrdCollect> topics) {
  if (!topics) return;
  std::size_t count = topics->count();
  // Each opening polls, and a poll may replace or drop loaded topics: those
  // are found again by handle; others are the caller's and stay.
  std::vector<std::pair<CHandle, Conference*>> chosen;
  for (std::size_t i = 0; i < count; ++i) {
    auto* topic = static_cast<Conference*>(topics->at(i));
    chosen.emplace_back(topic->handle(), findLoadedConf(topic->handle()) == topic ? nullptr : topic);
  }
  bool stop = false;
  if (count > 1) openProgress(VString(), &stop, true);
  for (std::size_t i = 0; i < count; ++i) {
    Conference* topic = chosen[i].second ? chosen[i].second : findLoadedConf(chosen[i].first);
    if (!topic) continue;
    if (count > 1) {
      VNotifier::instance().yield();
      VString text(wsprintf(257, resString(340), topic->name().str()));
      if (stop || setProgress(static_cast<int>(100 * i / count), &text)) break;
    }
    openTopic(topic, -1, true);
  }
  if (count > 1) closeProgress();
}

Conference* CTopView::nextUpdated(Conference* topic) { return topics_.nextUpdated(topic); }

void CTopView::restoredFromMinimised() {
  if (!loggedUser_.record() || !loggedUser_.record()->getShowNextUpdate()) return;
  TTopicWindow* active = activeTopicWindow();
  if (!active || active->hasConversation()) return;
  if (active->isZoomed()) openNextUpdated();
  else VNotifier::instance().post(this, kNextUpdateMessage);
}

void CTopView::openNextUpdated(bool restore) {
  TTopicWindow* active = activeTopicWindow();
  if (Conference* next = nextUpdated(active ? active->getConference() : nullptr)) openTopic(next, -1, restore);
}

int CTopView::send() {
  TTopicWindow* window = activeTopicWindow();
  if (!window || !window->hasConversation() || isInPlaceActive()) {
    beep();
    return 0;
  }
  pauseTimer();
  int result = window->sendUpdate();
  resumeTimer();
  return result;
}

int CTopView::save() {
  TTopicWindow* window = activeTopicWindow();
  if (!window) {
    beep();
    return 0;
  }
  return window->saveUpdate();
}

int CTopView::holdTopic() {
  TTopicWindow* window = activeTopicWindow();
  int result = window ? window->setHold(true) : 0;
  if (!result) beep();
  return result;
}

int CTopView::releaseTopic() {
  TTopicWindow* window = activeTopicWindow();
  int result = window ? window->setHold(false) : 0;
  if (!result) beep();
  return result;
}
