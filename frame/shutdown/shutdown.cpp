// The end of the program and of a user's work.
#include "frame/shutdown/tshutdown.h"

#include <string>

#include "foundation/tree.h"
#include "foundation/tstring.h"
#include "frame/jobs/cbktask.h"
#include "frame/neighbours/ttopicwindow.h"
#include "frame/toolbar/ttoolbar.h"
#include "frame/window/ctopview.h"
#include "platform/win/winmsgbox.h"
#include "store/directory/tdirectory.h"
#include "store/directory/tuser.h"
#include "store/records/cuserdata.h"
#include "store/server/server.h"

const std::string& lowMemoryText(int n);

int TShutdown::closeQuery() {
  CTopView& f = frame_;
  int stopped = f.jobs_.stopAll();
  VNotifier& notifier = VNotifier::instance();
  if (!shuttingDown_) {
    if (f.client() && f.client()->askChildren() != 0) return 1;
    shuttingDown_ = true;
    if (stopped < f.jobs_.count()) {
      notifier.post(&f, CTopView::kCloseMessage);
      return 1;
    }
  } else if (stopped < f.jobs_.count()) {
    if (!f.progressBox()) {
      f.hide();
      int running = f.jobs_.count();
      f.openProgress(VString(resString(309)), nullptr, true);
      f.progress_.setJobs(running);
      f.taskProgress(nullptr, 0);
    } else {
      f.progressBox()->activate();
    }
    // The jobs go on between the close requests; each request waits a
    // while for their messages, never spinning.
    notifier.waitYield(1000);
    return 1;
  }
  {
    VWaitCursor wait;
    notifier.setMessageFilter(nullptr);
    f.endSession(false);
    notifier.setMessageHookMode(false);
    notifier.yield();
    f.quitHelp();
    if (f.neighbours().items) f.neighbours().items->releaseClipboardFile();
    f.closeProgress();
  }
  return 0;
}

void TShutdown::endSession(bool final) {
  CTopView& f = frame_;
  f.frameTimer().stop();
  f.jobs_.stopAll();
  if (f.neighbours().mail) f.neighbours().mail->endOfWork();
  if (f.loggedUser_.record() && f.client() && f.client()->activeChild())
    f.loggedUser_.record()->setTopicsMaximized(f.client()->activeChild()->isZoomed());
  if (f.client()) f.client()->deleteChildren();
  f.stickers_.reset();
  if (final) f.toolbar_.reset();
  if (f.loggedUser_.record()) {
    if (!f.isSuspended()) f.saveStatus(true);
    if (final) f.loggedUser_.dropRecord();
  }
  if (f.loggedUser_.user()) {
    TDirectory* directory = f.server() ? f.server()->directory() : nullptr;
    if (!f.isSuspended() && directory) directory->updateEntry(*f.loggedUser_.user());
    if (final) f.loggedUser_.dropUser();
  }
  f.loadedTopics().destroy();
}

int TShutdown::lowMemory() {
  CTopView& f = frame_;
  TTopicWindow* active = f.activeTopicWindow();
  std::vector<TTopicWindow*> windows = f.topicWindows();
  bool freed = false;
  for (TTopicWindow* window : windows) {
    if (window != active && window->freeMemory()) freed = true;
  }
  VWindow* owner = static_cast<VWindow*>(&f);
  if (freed) {
    MessageBox(owner, lowMemoryText(0), resString(322), MB_ICONEXCLAMATION | MB_OK | MB_SYSTEMMODAL);
    VNotifier::instance().yield();
    return 1;
  }
  if (f.client() && f.client()->children().size() > 2) {
    MessageBox(owner, lowMemoryText(1), resString(322), MB_ICONEXCLAMATION | MB_OK | MB_SYSTEMMODAL);
    bool deleted = false;
    for (TTopicWindow* window : windows) {
      if (window == active || !window->hasConversation()) continue;
      // An unsent comment is kept as the topic's unsent comment before its
      // window goes; a window whose comment the store refused stays.
      if (window->isUpdateModified() && window->saveUpdate() != 0) continue;
      delete window;
      deleted = true;
    }
    if (deleted) return 1;
  }
  // Once the program is ending nothing more can be given back: the
  // allocation fails to its caller instead of asking again and again.
  if (shuttingDown_) return 0;
  int answer = MessageBox(owner, lowMemoryText(2), resString(322), MB_ICONHAND | MB_YESNO | MB_TASKMODAL);
  if (answer != IDYES && answer != 0) return 1;
  // A window that kept its comment keeps the program running: No or Yes
  // can be chosen again on the next try.
  f.closeRequest();
  return shuttingDown_ ? 0 : 1;
}

int CTopView::shutDown() { return shutdown_->closeQuery(); }
void CTopViewSub::endSession(bool final) { shutdown_->endSession(final); }
int CTopView::lowMemory() { return shutdown_->lowMemory(); }
bool CTopView::isShuttingDown() const { return shutdown_->isShuttingDown(); }
