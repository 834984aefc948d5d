// The frame's commands that open the information dialogs of the folders
// above: the active topic's information and the activity log viewer.
#include "frame/window/ctopview.h"
#include "frame/neighbours/ttopicwindow.h"
#include "store/server/server.h"

int CTopView::activityLog() {
  ConfManager* manager = servers_.home() ? servers_.home()->manager() : nullptr;
  // Only the supervisor's menu has it: a key or script of anyone else is
  // refused too.
  if (!neighbours_.topicInfo || !manager || !mayModerate(&CTopView::activityLog)) return notBuiltYet();
  pauseTimer();
  neighbours_.topicInfo->activityLog(*this, *manager);
  resumeTimer();
  return 1;
}

int CTopView::info() {
  TTopicWindow* window = activeTopicWindow();
  Conference* topic = window ? window->getConference() : nullptr;
  if (!neighbours_.topicInfo) return notBuiltYet();
  if (!topic) {
    beep();
    return 1;
  }
  pauseTimer();
  window->addUse();
  // Done whether the dialog was confirmed or cancelled.
  neighbours_.topicInfo->showTopicInfo(*this, *topic, window);
  window->release();
  resumeTimer();
  return 1;
}
