// The frame's commands that open the information dialogs of the folders
// above: the activity log viewer.
#include "frame/window/ctopview.h"
#include "store/server/server.h"

int CTopView::activityLog() {
  ConfManager* manager = homeServer_ ? homeServer_->manager() : nullptr;
  // Only the supervisor's menu has it: a key or script of anyone else is
  // refused too.
  if (!neighbours_.topicInfo || !manager || !isSupervisor()) return notBuiltYet();
  pauseTimer();
  neighbours_.topicInfo->activityLog(*this, *manager);
  resumeTimer();
  return 1;
}
