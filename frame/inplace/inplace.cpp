// The frame's side of the application interface for objects active in
// place inside a comment: menus, border space, UI activation, modeless
// dialogs, the title; and the frame's activation.
#include "frame/neighbours/ttopicwindow.h"
#include "frame/toolbar/ttoolbar.h"
#include "frame/tstatusbar.h"
#include "frame/window/ctopview.h"
#include "store/records/cuserdata.h"

void CTopView::activateApp(bool active) {
  TApp::activateApp(active);
  if (neighbours_.ole) neighbours_.ole->frameActivated(active);
  if (!active && currentEditor() && neighbours_.items) neighbours_.items->letGo(currentEditor());
}

void CTopView::setActiveItem(void* item) {
  if (item == currentEditor()) return;
  if (void* old = currentEditor()) {
    setCurrentEditor(nullptr);
    activateApp(true);
    if (neighbours_.items) neighbours_.items->letGo(old);
  }
  setCurrentEditor(item);
}

// An object's modal dialog takes the input from the frame's modeless
// windows while it runs.
void CTopView::enableModeless(bool enable) {
  if (searchWindow_) searchWindow_->enable(enable);
  if (stickers_) stickers_->enable(enable);
}

void* CTopView::fileMenu() { return topicMenu(); }
void* CTopView::windowMenu() { return client() ? client()->windowMenu() : nullptr; }
void* CTopView::menuBar() { return menus(); }
void* CTopView::mdiClient() { return client(); }

void CTopView::setBorderSpace(const TBorderWidths* widths) {
  if (!widths) return;
  borderSpace_ = *widths;
  placeInPlaceClient(clientWidth(), clientHeight());
  if (client()) client()->repaint();
}

void CTopView::placeInPlaceClient(int width, int height) {
  int status = statusBar_ && (!loggedUser_.record() || loggedUser_.record()->getStatusBarShown()) ? kStatusHeight : 0;
  int left = borderSpace_.left, top = borderSpace_.top;
  if (client())
    client()->setGeometry(left, top, width - left - borderSpace_.right, height - status - top - borderSpace_.bottom);
}

void CTopView::getBorder(TRect& rectangle) {
  // The status bar's 25 pixels are kept out whether it shows or not.
  rectangle = TRect{0, 0, clientWidth(), clientHeight() - (statusBar_ ? kStatusHeight : 0)};
}

void CTopView::setObjectUIActive(bool active, bool layOut) {
  if (active == inPlaceActive_) return;
  inPlaceActive_ = active;
  if (layOut) {
    layoutChange_ = true;
    resized(clientWidth(), clientHeight());
    layoutChange_ = false;
  }
  if (toolbar_) {
    if (!active && loggedUser_.record() && loggedUser_.record()->getToolbarShown()) toolbar_->show();
    else toolbar_->hide();
  }
  if (stickers_) stickers_->show(!active && loggedUser_.record() && loggedUser_.record()->getStickersShown());
}

void CTopView::setTitle(const VString* text) {
  if (text) titleText_ = *text;
  else titleText_.reset();
  updateCaption();
}

void CTopView::activate(bool active) {
  if (active) activated();
  if (TTopicWindow* window = activeTopicWindow()) window->activateWindow(active);
}
