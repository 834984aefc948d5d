// The user's topic status: saving it, rebuilding it from the store,
// refreshing every loaded topic's state with a progress box; the progress
// box itself, the lost connection, and the supervisor options.
#include <string>

#include "foundation/terrormgr.h"
#include "foundation/tree.h"
#include "foundation/tstring.h"
#include "frame/neighbours/ttopicwindow.h"
#include "frame/window/ctopview.h"
#include "platform/win/winmsgbox.h"
#include "store/directory/tuser.h"
#include "store/manager/confmanager.h"
#include "store/records/cuserconfs.h"
#include "store/records/cuserpict.h"
#include "store/records/cuserdata.h"
#include "store/server/server.h"
#include "store/topics/conference.h"

int CTopView::putUserWithTree(int parts) {
  ConfManager* manager = homeServer_ ? homeServer_->manager() : nullptr;
  CUserConfs* confs = loggedUser_.record() ? loggedUser_.record()->confsPart() : nullptr;
  if (!manager || !loggedUser_.record()) return -1;
  // The login leaves the picture in the store: a write that includes it
  // takes it from there, or it would fail before the quick part.
  if ((parts & kPartPict) && !loggedUser_.record()->pictPart() && loggedUser_.user())
    loggedUser_.record()->setPictPart(manager->getUPict(loggedUser_.user()->id()));
  // The part holds the frame's tree only while the record is written.
  if (confs && topics_.tree()) confs->setTree(topics_.lendTree());
  int code = manager->putUser(loggedUser_.record(), parts);
  if (confs) topics_.takeBack(confs->takeTree());
  return code;
}

int CTopView::saveStatus(bool force) {
  if (!loggedUser_.record() || (!force && !statusDirty_)) return 1;
  if (suspended_) return 0;
  if (!loggedUser_.record()->confsPart()) {
    gErrorMgr->error(7520, VString("saveStatus failed getUConfs call"));
    return 0;
  }
  if (!topics_.tree()) return 1;
  if (putUserWithTree(kPartConfs | kPartQuick) != 0) return 0;
  statusDirty_ = false;
  return 1;
}

int CTopView::setConferenceManager(VObject* topic, ConfManager* manager) {
  if (auto* conference = dynamic_cast<Conference*>(topic)) conference->setManager(manager);
  return 0;
}

void CTopView::rebuildTopicTree(Server& server) {
  ConfManager* manager = server.manager();
  if (!manager || !loggedUser_.user() || !topics_.tree()) return;
  VString text(resString(520));
  setProgress(25, &text);
  std::unique_ptr<Tree> accessible = manager->accessibleTree(*loggedUser_.user());
  setProgress(50, nullptr);
  if (accessible && topics_.tree()->graft(nullptr, accessible) != 0) Tree::destroyAll(std::move(accessible));
  setProgress(75, nullptr);
  topics_.fill();
  setProgress(100, nullptr);
}

void CTopView::refreshConfStates(const std::vector<Conference*>* list, const VString* text, bool updatedOnly) {
  // By handle: each state update yields, and a poll may delete a topic or
  // put a new object in its place.
  std::vector<CHandle> topics;
  for (Conference* topic : list ? *list : topics_.list()) topics.push_back(topic->handle());
  if (text) setProgress(0, text);
  std::size_t n = topics.size(), k = 0;
  for (const CHandle& handle : topics) {
    ++k;
    Conference* topic = findLoadedConf(handle);
    if (topic && (!updatedOnly || (topic->status & kConfUnread))) updateConfState(topic, true);
    if (text) setProgress(static_cast<int>(100 * k / n), nullptr);
  }
}

int CTopView::validateStatus(bool ask) {
  if (suspended_ || !loggedUser_.user() || !loggedUser_.record() || !homeServer_ || !homeServer_->manager()) return 0;
  std::uint16_t textId = 311;
  if (ask) {
    if (MessageBox(static_cast<VWindow*>(this), resString(513), resString(515), MB_ICONQUESTION | MB_YESNO) != IDYES)
      return 0;
    textId = 519;
  }
  VString text(resString(textId));
  VWaitCursor wait;
  openProgress(text, nullptr, true);
  if (!loggedUser_.record()->confsPart())
    loggedUser_.record()->setConfs(std::make_unique<CUserConfs>(*loggedUser_.user()));
  pauseTimer();
  topics_.destroy();
  std::unique_ptr<Conference> root = homeServer_->manager()->openConfByName(VString());
  topics_.setTree(std::make_unique<Tree>(root.release()));
  for (const auto& server : servers_) {
    rebuildTopicTree(*server);
    if (ConfManager* manager = server->manager())
      loggedUser_.record()->setLastRead(server->getServerId().view(), manager->lastLogSeqno());
  }
  refreshConfStates(nullptr, &text, false);
  // The windows find their topics by handle: asked only now, when the
  // topics are back, a window closes only when its topic is really gone.
  for (TTopicWindow* window : topicWindows()) window->refresh(false);
  putUserWithTree(kPartBig | kPartConfs | kPartQuick);
  closeProgress();
  resumeTimer();
  updateCaption();
  return 1;
}

void CTopView::openProgress(const VString& text, bool* stop, bool withPercent) {
  progress_.reset();
  if (neighbours_.dialogs) progress_ = neighbours_.dialogs->progressBox(this, text, stop, withPercent);
}

void CTopView::closeProgress() {
  progress_.reset();
  progressJobs_ = 0;
}

int CTopView::setProgress(int percent, const VString* text) {
  if (!progress_) return 0;
  progress_->setPercent(percent);
  if (text) progress_->setText(*text);
  return progress_->stopped() ? 1 : 0;
}

int CTopView::connectionLost() {
  if (suspended_) return 1;
  gErrorMgr->error(2556, VString());
  suspended_ = true;
  updateCaption();
  if (neighbours_.ole) neighbours_.ole->freezeLiveObjects();
  repaint();
  if (client()) {
    for (VMdiView* child : client()->children()) child->repaint();
  }
  return 1;
}

int CTopView::supervisorOptions() {
  Server* server = currentServer_ ? currentServer_ : homeServer_;
  ConfManager* manager = server ? server->manager() : nullptr;
  // Only the supervisor, or the first run's login that sets one up.
  if (!neighbours_.dialogs || !manager || (!isInLogin() && !mayModerate(&CTopView::supervisorOptions))) {
    beep();
    return 0;
  }
  pauseTimer();
  std::unique_ptr<VString> before = manager->postMasterId();
  bool confirmed = neighbours_.dialogs->supervisorOptions(this, *server, *manager);
  if (confirmed && loggedUser_.user()) {
    std::unique_ptr<VString> after = manager->postMasterId();
    bool changed = (before ? before->view() : std::string_view()) != (after ? after->view() : std::string_view());
    if (changed && neighbours_.mail) neighbours_.mail->initPostMaster(*this);
  }
  resumeTimer();
  return confirmed ? 1 : 0;
}

long CTopView::systemMessage(const VEvent&) { return 0; }
