// The View menu's switches: the toolbar, the status bar and the Stickers
// window, whether the topic windows show every topic or the joined ones,
// and the Environment: subtopics as panels, as a gallery or as text only.
#include "frame/neighbours/tframedialogs.h"
#include "frame/neighbours/ttopicwindow.h"
#include "frame/toolbar/ttoolbar.h"
#include "frame/tstatusbar.h"
#include "frame/window/ctopview.h"
#include "store/records/cuserdata.h"

int CTopView::viewToolbar() {
  if (!loggedUser_.record()) return 0;
  bool on = !loggedUser_.record()->getToolbarShown();
  loggedUser_.record()->setToolbarShown(on);
  if (toolbar_) {
    if (on) toolbar_->show();
    else toolbar_->hide();
  }
  resized(clientWidth(), clientHeight());
  if (on && toolbar_) toolbar_->repaintButton(nullptr);
  return 1;
}

int CTopView::viewStatusBar() {
  if (!loggedUser_.record()) return 0;
  loggedUser_.record()->setStatusBarShown(!loggedUser_.record()->getStatusBarShown());
  // The layout shows or hides the bar by the option.
  resized(clientWidth(), clientHeight());
  if (loggedUser_.record()->getStatusBarShown() && statusBar_) statusBar_->repaint();
  return 1;
}

int CTopView::viewStickers() {
  if (!loggedUser_.record()) return 0;
  bool on = !loggedUser_.record()->getStickersShown();
  loggedUser_.record()->setStickersShown(on);
  if (stickers_) stickers_->show(on);
  return 1;
}

int CTopView::viewAllTopics() {
  if (!loggedUser_.record() || !loggedUser_.record()->getFrameOption()) return 1;
  showBusyCaption(327);
  loggedUser_.record()->setFrameOption(false);
  refreshTopicViews(false);
  endWait();
  return 1;
}

int CTopView::viewJoinedOnly() {
  if (!loggedUser_.record() || loggedUser_.record()->getFrameOption()) return 1;
  showBusyCaption(327);
  loggedUser_.record()->setFrameOption(true);
  refreshTopicViews(false);
  endWait();
  return 1;
}

int CTopView::viewTextOnly() {
  if (!loggedUser_.record() || loggedUser_.record()->getPicturesOff()) return 1;
  VNotifier::instance().beginWait();
  loggedUser_.record()->setPicturesOff(true);
  // The comment headers are drawn as pictures or written as text when the
  // conversation is read, so it is read again.
  refreshTopicViews(true);
  activate(true);
  endWait();
  return 1;
}

int CTopView::viewPanels() { return static_cast<CTopViewSub*>(this)->setEnvironment(CUserData::kPanels); }
int CTopView::viewGallery() { return static_cast<CTopViewSub*>(this)->setEnvironment(CUserData::kGallery); }

int CTopViewSub::setEnvironment(int kind) {
  if (!loggedUser_.record()) return 1;
  bool textOnly = loggedUser_.record()->getPicturesOff();
  if (!textOnly && loggedUser_.record()->getPictureStyle() == kind) return 1;
  showBusyCaption(327);
  loggedUser_.record()->setPicturesOff(false);
  loggedUser_.record()->setPictureStyle(static_cast<std::int16_t>(kind));
  for (TTopicWindow* window : topicWindows()) {
    window->setPictureKind(kind == CUserData::kPanels);
    if (textOnly) window->updateConversation(true);
  }
  endWait();
  return 1;
}
