// The end: the close query with its wait for background jobs, the end of a
// user's work, and the out-of-memory handler.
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

int CTopView::exit() { return closeRequest(); }

int CTopView::shutDown() {
  int stopped = jobs_.stopAll();
  VNotifier& notifier = VNotifier::instance();
  if (!shuttingDown_) {
    if (client() && client()->askChildren() != 0) return 1;
    shuttingDown_ = true;
    if (stopped < jobs_.count()) {
      notifier.post(this, kCloseMessage);
      return 1;
    }
  } else if (stopped < jobs_.count()) {
    if (!progress_) {
      hide();
      int running = jobs_.count();
      openProgress(VString(resString(309)), nullptr, true);
      progressJobs_ = running;
      taskProgress(nullptr, 0);
    } else {
      progress_->activate();
    }
    // The jobs go on between the close requests; each request waits a
    // while for their messages, never spinning.
    notifier.waitYield(1000);
    return 1;
  }
  {
    VWaitCursor wait;
    notifier.setMessageFilter(nullptr);
    endSession(false);
    notifier.setMessageHookMode(false);
    notifier.yield();
    quitHelp();
    if (neighbours_.items) neighbours_.items->releaseClipboardFile();
    closeProgress();
  }
  return 0;
}

void CTopView::postedMessage(unsigned message, std::uintptr_t, std::intptr_t) {
  if (message == kCloseMessage) closeRequest();
  else if (message == kNextUpdateMessage) openNextUpdated();
}

void CTopViewSub::endSession(bool final) {
  frameTimer().stop();
  jobs_.stopAll();
  if (neighbours_.mail) neighbours_.mail->endOfWork();
  if (loggedUser_.record() && client() && client()->activeChild())
    loggedUser_.record()->setTopicsMaximized(client()->activeChild()->isZoomed());
  if (client()) client()->deleteChildren();
  stickers_.reset();
  if (final) toolbar_.reset();
  if (loggedUser_.record()) {
    if (!suspended_) saveStatus(true);
    if (final) loggedUser_.dropRecord();
  }
  if (loggedUser_.user()) {
    TDirectory* directory = homeServer_ ? homeServer_->directory() : nullptr;
    if (!suspended_ && directory) directory->updateEntry(*loggedUser_.user());
    if (final) loggedUser_.dropUser();
  }
  topics_.destroy();
}

int CTopView::lowMemory() {
  TTopicWindow* active = activeTopicWindow();
  std::vector<TTopicWindow*> windows = topicWindows();
  bool freed = false;
  for (TTopicWindow* window : windows) {
    if (window != active && window->freeMemory()) freed = true;
  }
  VWindow* owner = static_cast<VWindow*>(this);
  if (freed) {
    MessageBox(owner, lowMemoryText(0), resString(322), MB_ICONEXCLAMATION | MB_OK | MB_SYSTEMMODAL);
    VNotifier::instance().yield();
    return 1;
  }
  if (client() && client()->children().size() > 2) {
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
  closeRequest();
  return shuttingDown_ ? 0 : 1;
}
