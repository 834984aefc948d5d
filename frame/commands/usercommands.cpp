// The frame's commands about the logged-in user: preferences, the comment
// font and the user's information. What the dialogs confirm is stored in the user's record.
#include "frame/window/ctopview.h"
#include "store/directory/tuser.h"
#include "store/manager/confmanager.h"
#include "store/records/cuserdata.h"
#include "store/records/cuserpict.h"
#include "store/server/server.h"

int CTopView::preferences() {
  if (!neighbours_.users || !userRecord_ || !user_) return notBuiltYet();
  pauseTimer();
  bool ok = neighbours_.users->preferences(*this, user_->name(), *userRecord_);
  if (ok) putUserWithTree(0);
  resumeTimer();
  return ok ? 1 : 0;
}

int CTopView::font() {
  if (!neighbours_.users || !userRecord_) return notBuiltYet();
  pauseTimer();
  bool ok = neighbours_.users->chooseFont(*this, userRecord_->commentFont());
  if (ok) {
    putUserWithTree(0);
    // The comment editors and viewers lay their text out anew.
    refreshTopicViews(true);
  }
  resumeTimer();
  return ok ? 1 : 0;
}

int CTopView::userInfo() {
  if (!neighbours_.users || !userRecord_ || !user_) return notBuiltYet();
  // The login leaves the picture in the store; the dialog shows it and
  // OK writes it back with the other parts.
  ConfManager* manager = homeServer_ ? homeServer_->manager() : nullptr;
  if (manager && !userRecord_->pictPart()) userRecord_->setPictPart(manager->getUPict(user_->id()));
  pauseTimer();
  bool ok = neighbours_.users->userInfo(*this, user_->name(), *userRecord_, false);
  if (ok) putUserWithTree(kPartBig | kPartPict | kPartQuick);
  resumeTimer();
  return ok ? 1 : 0;
}
