// The frame's commands about users: the logged-in user's preferences,
// comment font and information, the user list and deleting a user; and
// the active topic's members and name. What the dialogs confirm is stored in the user's record.
#include "frame/window/ctopview.h"

#include <vector>

#include "foundation/terrormgr.h"
#include "foundation/tstring.h"
#include "frame/neighbours/ttopicwindow.h"
#include "platform/win/winmsgbox.h"
#include "platform/win/winstring.h"
#include "store/directory/tdirectory.h"
#include "store/topics/cinfo.h"
#include "store/topics/conference.h"
#include "store/directory/tuser.h"
#include "store/manager/confmanager.h"
#include "store/records/cuserdata.h"
#include "store/records/cuserpict.h"
#include "store/server/server.h"

int CTopView::preferences() {
  if (!neighbours_.users || !loggedUser_.record() || !loggedUser_.user()) return notBuiltYet();
  pauseTimer();
  bool ok = neighbours_.users->preferences(*this, loggedUser_.user()->name(), *loggedUser_.record());
  if (ok) putUserWithTree(0);
  resumeTimer();
  return 1;
}

int CTopView::font() {
  if (!neighbours_.users || !loggedUser_.record()) return notBuiltYet();
  pauseTimer();
  bool ok = neighbours_.users->chooseFont(*this, loggedUser_.record()->commentFont());
  if (ok) {
    putUserWithTree(0);
    // The comment editors and viewers lay their text out anew.
    refreshTopicViews(true);
  }
  resumeTimer();
  return 1;
}

int CTopView::userInfo() {
  if (!neighbours_.users || !loggedUser_.record() || !loggedUser_.user()) return notBuiltYet();
  // The login leaves the picture in the store; the dialog shows it and
  // OK writes it back with the other parts.
  ConfManager* manager = servers_.home() ? servers_.home()->manager() : nullptr;
  if (manager && !loggedUser_.record()->pictPart())
    loggedUser_.record()->setPictPart(manager->getUPict(loggedUser_.user()->id()));
  pauseTimer();
  bool ok = neighbours_.users->userInfo(*this, loggedUser_.user()->name(), *loggedUser_.record(), false);
  if (ok) putUserWithTree(kPartBig | kPartPict | kPartQuick);
  resumeTimer();
  return 1;
}

int CTopView::userList() {
  if (!neighbours_.users || !loggedUser_.user()) return notBuiltYet();
  pauseTimer();
  neighbours_.users->userList(*this);
  resumeTimer();
  return 1;
}

int CTopView::members() {
  TTopicWindow* window = activeTopicWindow();
  Conference* topic = window ? window->getConference() : nullptr;
  if (!neighbours_.users) return notBuiltYet();
  if (!topic) {
    beep();
    return 1;
  }
  bool right = window->moderates() || isSupervisor();
  neighbours_.users->topicMembers(*this, *topic, right, window);
  return 1;
}

int CTopView::rename() {
  TTopicWindow* window = activeTopicWindow();
  Conference* topic = window ? window->getConference() : nullptr;
  // The Moderator menu's rule holds for a key or a script too.
  if (!neighbours_.users || !topic || !mayModerate(&CTopView::rename)) return notBuiltYet();
  pauseTimer();
  window->addUse();
  int result = neighbours_.users->renameTopic(*this, *topic, window) ? 1 : 0;
  window->release();
  resumeTimer();
  return result;
}

bool CTopView::deleteUser(const TUser& entry) {
  Server* home = servers_.current() ? servers_.current() : servers_.home();
  ConfManager* manager = home ? home->manager() : nullptr;
  TDirectory* directory = home ? home->directory() : nullptr;
  // Only the supervisor's user list offers it; any other caller is refused.
  if (!manager || !directory || !isSupervisor()) {
    beep();
    return false;
  }
  if (MessageBox(static_cast<VWindow*>(this), filledText(301, entry.name()).str(), resString(322),
                 MB_ICONQUESTION | MB_YESNO) != IDYES) {
    return false;
  }
  // Every topic it moderates gets a new moderator first, or the user stays.
  std::vector<std::unique_ptr<Conference>> held;
  std::vector<Conference*> moderated;
  std::unique_ptr<Conference> root = manager->getRootConf();
  std::vector<std::unique_ptr<Conference>> pending;
  if (root) pending.push_back(std::move(root));
  while (!pending.empty()) {
    std::unique_ptr<Conference> topic = std::move(pending.back());
    pending.pop_back();
    if (std::unique_ptr<VOrdCollect> children = manager->getChildConfs(*topic)) {
      while (children->count() > 0) pending.emplace_back(static_cast<Conference*>(children->removeAt(0)));
    }
    std::unique_ptr<CInfo> info = topic->getInfo();
    if (info && lstrcmpi(info->name.view(), entry.name().view()) == 0) {
      moderated.push_back(topic.get());
      held.push_back(std::move(topic));
    }
  }
  if (!moderated.empty()) {
    if (!neighbours_.users) return false;
    if (!neighbours_.users->changeModerator(*this, filledText(510, entry.name()), moderated)) return false;
  }
  bool deleted = false;
  {
    VWaitCursor wait;
    for (const auto& server : servers_.list()) {
      if (ConfManager* other = server->manager()) other->removeMemberEverywhere(entry.id());
    }
    // A group has no record of its own: only the entry goes.
    std::unique_ptr<CUserData> record = manager->getUser(entry.id(), 0, nullptr);
    bool recordGone = !record || manager->deleteUser(*record) == 0;
    deleted = recordGone && directory->removeEntry(&entry) == 0;
  }
  if (!deleted) {
    if (home->databaseStatus() != 0) gErrorMgr->error(2548, VString());
    else gErrorMgr->error(2513, entry.name().isEmpty() ? VString(resString(476)) : entry.name());
  }
  return deleted;
}
