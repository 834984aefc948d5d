// Next Update: the next topic with new comments opens, and the window the
// user was reading closes behind it.
#include <vector>

#include "frame/neighbours/ttopicwindow.h"
#include "frame/window/ctopview.h"
#include "platform/views/kernel/vwindow.h"
#include "store/topics/conference.h"

int CTopView::nextUpdate() {
  TTopicWindow* active = activeTopicWindow();
  Conference* current = active ? active->getConference() : nullptr;
  CHandle currentHandle = current ? current->handle() : CHandle();
  pauseTimer();
  Conference* next = nextUpdated(current);
  // Opening polls: the poll may take topics out of the loaded list and
  // their windows with them, so the current topic and its window are
  // looked up again afterwards.
  if (next) openTopic(next, -1, true);
  TTopicWindow* window = nullptr;
  if (current) current = findLoadedConf(currentHandle);
  if (current) {
    for (TTopicWindow* open : topicWindows()) {
      Conference* shown = open->getConference();
      if (shown && shown->handle().isEqual(&currentHandle)) window = open;
    }
  }
  if (window && (current->status & kConfUnread) && !window->isUpdateModified()) {
    if (closeTopicWindow(window)) {
      // The focus goes back to the current editor where it lies in the
      // window now in front; an item of another window, given the focus,
      // would bring that window forward instead of the one just opened.
      auto* editor = dynamic_cast<VWindow*>(static_cast<VObject*>(currentEditor()));
      TTopicWindow* front = activeTopicWindow();
      if (editor && front && editor->isWithin(*front)) editor->setFocus();
    }
  } else if (!next) {
    beep();
  }
  resumeTimer();
  return 1;
}
