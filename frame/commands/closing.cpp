// Closing topic windows: the active one, all of them, and the active one
// after its comment was sent; the new comment of the active window; and
// Exit, the frame's close request.
#include <algorithm>
#include <cstdint>

#include "foundation/tstring.h"
#include "frame/neighbours/ttopicwindow.h"
#include "frame/window/ctopview.h"
#include "platform/win/winmsgbox.h"

namespace {

// A window that was deleted while a question or a send ran (its topic
// went) is no longer among the frame's children.
bool stillOpen(const CTopView& frame, const TTopicWindow* window) {
  std::vector<TTopicWindow*> windows = frame.topicWindows();
  return std::find(windows.begin(), windows.end(), window) != windows.end();
}

}  // namespace

int CTopView::exit() { return closeRequest(); }

int CTopView::closeTopicWindow(TTopicWindow* window) {
  if (!window || window->closeQuery() != 0) return 0;
  VWaitCursor wait;
  delete window;
  return 1;
}

// The root topic's window stays: it cannot be closed, only its conversation
// windows can.
int CTopView::closeTopic() {
  TTopicWindow* window = activeTopicWindow();
  if (!window || !window->hasConversation()) {
    beep();
    return 1;
  }
  pauseTimer();
  closeTopicWindow(window);
  resumeTimer();
  return 1;
}

int CTopView::closeAll() {
  pauseTimer();
  std::vector<TTopicWindow*> windows = topicWindows();
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    if (stillOpen(*this, *it) && (*it)->hasConversation()) closeTopicWindow(*it);
  }
  resumeTimer();
  return 1;
}

int CTopView::sendClose() {
  TTopicWindow* window = activeTopicWindow();
  if (!window || !window->hasConversation()) {
    beep();
    return 0;
  }
  pauseTimer();
  const std::int32_t seen = window->lastSeen();
  int result = send();
  if (!stillOpen(*this, window)) {
    result = 0;
  } else if (result != 0 && std::int64_t{window->lastSeen()} - 1 > seen) {
    // More came than the user's own comment: the user may want to read it.
    if (MessageBox(static_cast<VWindow*>(this), resString(302), resString(322), MB_YESNO | MB_ICONSTOP) != IDYES)
      result = 0;
  }
  if (result != 0 && stillOpen(*this, window)) {
    closeTopicWindow(window);
    result = 1;
  }
  resumeTimer();
  return result;
}

int CTopView::newAppend() {
  TTopicWindow* window = activeTopicWindow();
  return window ? window->newAppend() : 0;
}
