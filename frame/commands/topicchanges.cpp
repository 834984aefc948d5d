// The commands that change the topic structure or a topic's comments: a
// new subtopic of the active topic, deleting the active topic, and deleting
// a range of its comments.
#include <memory>

#include "foundation/terrormgr.h"
#include "foundation/tree.h"
#include "foundation/tstring.h"
#include "frame/neighbours/tframetopicinfo.h"
#include "frame/neighbours/ttopicwindow.h"
#include "frame/window/ctopview.h"
#include "platform/win/winmsgbox.h"
#include "store/directory/tuser.h"
#include "store/manager/confmanager.h"
#include "store/server/server.h"
#include "store/topics/conference.h"

namespace {

// A topic may have subtopics down to this depth below the tree's root.
constexpr int kDeepestParent = 39;

}  // namespace

int CTopView::newTopic() {
  TTopicWindow* window = activeTopicWindow();
  Conference* parent = window ? window->getConference() : nullptr;
  if (!parent || !neighbours_.dialogs || !mayModerate(&CTopView::newTopic)) {
    beep();
    return 0;
  }
  if (topics_.tree() && topics_.tree()->depth(parent) > kDeepestParent) {
    gErrorMgr->error(2549, parent->name());
    return 0;
  }
  const CHandle parentHandle(parent->handle());
  const VString parentName(parent->name());
  std::uint16_t prompt = 523;
  pauseTimer();
  for (;;) {
    std::unique_ptr<VString> answer = neighbours_.dialogs->ask(VString(resString(481)), VString(resString(152)), this,
                                                               filledText(prompt, parentName));
    if (!answer) break;
    TString name(*answer);
    name.trim(TString::kBoth);
    if (name.isEmpty()) continue;
    if (TString::holdsControl(name.view())) {
      gErrorMgr->show(VString(resString(8233)));
      continue;
    }
    // Whatever ran meanwhile may have replaced the loaded parent.
    parent = findLoadedConf(parentHandle);
    if (!parent) break;
    ConfManager* manager = parent->manager();
    if (!manager && servers_.current()) manager = servers_.current()->manager();
    if (createTopic(name, parent, manager, true) != 2) break;
    prompt = 524;
  }
  resumeTimer();
  return 1;
}

int CTopView::createTopic(const VString& name, Conference* parent, ConfManager* manager, bool open) {
  if (name.isEmpty() || !parent || !manager) return kTopicFailed;
  showBusyCaption(327);
  std::unique_ptr<Conference> made = manager->createConf(name, parent, userName());
  endWait();
  if (!made) {
    if (manager->openConfByName(name)) return kTopicNameUsed;
    gErrorMgr->error(2509, name);
    return kTopicFailed;
  }
  if (loggedUser_.user()) made->addMember(*loggedUser_.user());
  // The poll loads the new topic with the user's state.
  showBusyCaption(327);
  checkUpdates();
  endWait();
  if (!open) return kTopicCreated;
  const CHandle handle(made->handle());
  Conference* loaded = findLoadedConf(handle);
  if (!loaded || !openTopic(loaded, -1, true)) return kTopicCreated;
  // The dialog belongs to the new topic's own window: when that did not
  // open or another window is in front, cancelling must not take away
  // the topic the user sees.
  TTopicWindow* window = activeTopicWindow();
  Conference* shown = window ? window->getConference() : nullptr;
  if (!shown || !shown->handle().isEqual(&handle) || !neighbours_.topicInfo) return kTopicCreated;
  window->addUse();
  bool confirmed = neighbours_.topicInfo->topicInfo(*this, *shown, window, true, true);
  window->release();
  if (confirmed) return kTopicCreated;
  if (manager->deleteConf(*made) != 0) {
    gErrorMgr->error(2513, made->name());
  } else {
    showBusyCaption(327);
    checkUpdates();
    endWait();
  }
  return kTopicRemoved;
}

int CTopView::deleteTopic() {
  TTopicWindow* window = activeTopicWindow();
  Conference* topic = window ? window->getConference() : nullptr;
  ConfManager* manager = servers_.current() ? servers_.current()->manager() : nullptr;
  if (!topic || !manager || !mayModerate(&CTopView::deleteTopic)) {
    beep();
    return 0;
  }
  // A poll while the question is open may replace the loaded topic.
  const CHandle handle(topic->handle());
  const VString name(topic->name());
  if (MessageBox(static_cast<VWindow*>(this), filledText(301, name).str(), resString(322), MB_YESNO | MB_ICONSTOP) !=
      IDYES) {
    return 1;
  }
  showBusyCaption(331);
  pauseTimer();
  topic = findLoadedConf(handle);
  if (!topic || manager->deleteConf(*topic) != 0) gErrorMgr->error(2513, name);
  else checkUpdates();
  endWait();
  resumeTimer();
  return 1;
}

int CTopView::deleteAppends() {
  TTopicWindow* window = activeTopicWindow();
  if (!window || !mayModerate(&CTopView::deleteAppends)) {
    beep();
    return 0;
  }
  pauseTimer();
  int result = window->deleteAppends();
  resumeTimer();
  return result;
}
