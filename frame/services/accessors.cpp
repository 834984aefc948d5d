// The frame's accessors of the user, the servers and the loaded topics,
// which the windows, dialogs, script commands and mail gateway call.
#include <string>

#include "foundation/tree.h"
#include "frame/neighbours/ttopicwindow.h"
#include "foundation/terrormgr.h"
#include "frame/window/ctopview.h"
#include "platform/views/core/vcollect.h"
#include "platform/win/winstring.h"
#include "store/directory/tdirectory.h"
#include "store/directory/tuser.h"
#include "store/manager/confmanager.h"
#include "store/records/cuserdata.h"
#include "store/server/server.h"
#include "store/topics/conference.h"

// Login names are kept in upper case and a supervisor ID may have been
// typed otherwise: the comparison ignores case.
int CTopView::isSupervisor() const {
  if (!loggedUser_.user() || !currentServer_) return 0;
  return lstrcmpi(loggedUser_.user()->name().view(), currentServer_->supervisorId().view()) == 0 ? 1 : 0;
}

void CTopView::addServer(std::unique_ptr<Server> server) {
  if (!server) return;
  if (!homeServer_) homeServer_ = server.get();
  servers_.push_back(std::move(server));
}

Server* CTopView::findServer(const VString& id) const {
  for (const auto& server : servers_) {
    if (server->getServerId().view() == id.view()) return server.get();
  }
  return nullptr;
}

void CTopView::selectServer(const VString& id) {
  if (Server* server = findServer(id)) currentServer_ = server;
}

std::unique_ptr<VOrdCollect> CTopView::allUserEntries() const {
  auto all = std::make_unique<VOrdCollect>();
  for (const auto& server : servers_) {
    TDirectory* directory = server->directory();
    std::unique_ptr<VOrdCollect> entries = directory ? directory->listEntries() : nullptr;
    if (!entries) continue;
    while (entries->count() > 0) all->add(entries->removeAt(0));
  }
  return all;
}

Conference* CTopView::findLoadedConf(const CHandle& handle) const { return topics_.find(handle); }

CTopView::FoundConference CTopView::findConferenceByName(const VString& name) {
  FoundConference found;
  if ((found.topic = topics_.findByName(name))) return found;
  ConfManager* manager = currentServer_ ? currentServer_->manager() : nullptr;
  std::unique_ptr<Conference> fresh = manager ? manager->openConfByName(name) : nullptr;
  // A topic made since the last poll is not loaded yet; the user's tree
  // holds only what the user may open, and so must this answer.
  if (fresh && loggedUser_.user() && fresh->canAccess(*loggedUser_.user())) {
    updateConfState(fresh.get(), false);
    found.owned = std::move(fresh);
    found.topic = found.owned.get();
    return found;
  }
  if (!fresh && currentServer_ && currentServer_->databaseStatus() != 0) gErrorMgr->error(2548, VString());
  return found;
}

std::unique_ptr<VOrdCollect> CTopView::visibleChildren(const Conference* topic) const {
  return topics_.visibleChildren(topic, loggedUser_.record() && loggedUser_.record()->getFrameOption());
}

void CTopView::refreshTopicViews(bool reload) {
  if (shuttingDown_) return;
  pauseTimer();
  for (TTopicWindow* window : topicWindows()) window->refresh(reload);
  resumeTimer();
}

std::unique_ptr<VString> CTopView::trimAddress(const VString& address) const {
  std::string_view text = address.view(), name = userName().view();
  if (text.empty()) return nullptr;
  std::size_t shared = 0;
  while (shared < text.size() && shared < name.size() &&
         text[text.size() - 1 - shared] == name[name.size() - 1 - shared])
    ++shared;
  if (shared == 0) return std::make_unique<VString>(address);
  // The first character that differs, or the start when all is shared.
  std::size_t differs = text.size() - shared;
  differs = differs > 0 ? differs - 1 : 0;
  std::size_t at = text.find('@', differs);
  if (at == std::string_view::npos) return std::make_unique<VString>(address);
  return std::make_unique<VString>(std::string(text.substr(0, at)));
}
