// The frame's side of the application interface for objects active in
// place inside a comment: menus, border space, UI activation, the title.
#include "frame/inplace/tframeinplace.h"

#include "frame/toolbar/ttoolbar.h"
#include "frame/tstatusbar.h"
#include "frame/window/ctopview.h"
#include "platform/ole2/oleobjects.h"
#include "platform/views/kernel/vmenu.h"
#include "store/records/cuserdata.h"

void TFrameInPlace::activateApp(bool active) {
  frame_.TApp::activateApp(active);
  const CTopView::Neighbours& neighbours = frame_.neighbours();
  if (neighbours.ole) neighbours.ole->frameActivated(active);
  if (!active && frame_.currentEditor() && neighbours.items) neighbours.items->letGo(frame_.currentEditor());
}

void TFrameInPlace::setActiveItem(void* item) {
  if (item == frame_.currentEditor()) return;
  if (void* old = frame_.currentEditor()) {
    frame_.setCurrentEditor(nullptr);
    frame_.activateApp(true);
    if (TActiveItems* items = frame_.neighbours().items) items->letGo(old);
  }
  frame_.setCurrentEditor(item);
}

// The object's side hands over the rectangle left inside its tools (the
// border shrunk by their widths); the frame keeps the widths, so that its
// own resizing keeps to them while the object is in.
void TFrameInPlace::setBorderSpace(const TBorderWidths* area) {
  if (!area) return;
  TRect border;
  getBorder(border);
  border_ = *area;
  border_.left = area->left - border.left;
  border_.top = area->top - border.top;
  border_.right = border.right - area->right;
  border_.bottom = border.bottom - area->bottom;
  placeClient(frame_.clientWidth(), frame_.clientHeight());
  if (frame_.client()) frame_.client()->repaint();
}

void TFrameInPlace::placeClient(int width, int height) {
  const CUserData* record = frame_.userRecord();
  int status = frame_.statusBar() && (!record || record->getStatusBarShown()) ? CTopView::kStatusHeight : 0;
  int left = border_.left, top = border_.top;
  if (frame_.client())
    frame_.client()->setGeometry(left, top, width - left - border_.right, height - status - top - border_.bottom);
}

void TFrameInPlace::getBorder(TRect& rectangle) const {
  // The status bar's 25 pixels are kept out whether it shows or not.
  rectangle =
      TRect{0, 0, frame_.clientWidth(), frame_.clientHeight() - (frame_.statusBar() ? CTopView::kStatusHeight : 0)};
}

void TFrameInPlace::setObjectUIActive(bool active, bool layOut) {
  if (active == active_) return;
  active_ = active;
  if (layOut) {
    layingOut_ = true;
    frame_.resized(frame_.clientWidth(), frame_.clientHeight());
    layingOut_ = false;
  }
  const CUserData* record = frame_.userRecord();
  if (TToolbar* toolbar = frame_.toolbarView()) {
    if (!active && record && record->getToolbarShown()) toolbar->show();
    else toolbar->hide();
  }
  if (TStickersWindow* stickers = frame_.stickersWindow())
    stickers->show(!active && record && record->getStickersShown());
}

void TFrameInPlace::setTitle(const VString* text) {
  if (text) title_ = *text;
  else title_.reset();
  frame_.updateCaption();
}

// The object's pop-ups are the frame's lent ones (Topic, Window) and its
// own, all of them menus of the class library.
void TFrameInPlace::showSharedMenu(const OleSharedMenu* menu) {
  VMenuBar* bar = frame_.menus();
  if (!bar) return;
  if (!menu) {
    bar->showOwn();
    return;
  }
  std::vector<VPopupMenu*> popups;
  for (int i = 0; i < menu->count(); ++i) popups.push_back(static_cast<VPopupMenu*>(menu->at(i)));
  bar->showInstead(popups);
}

void CTopView::activateApp(bool active) { inPlace_->activateApp(active); }
void CTopView::setActiveItem(void* item) { inPlace_->setActiveItem(item); }
void* CTopView::fileMenu() { return topicMenu(); }
void* CTopView::windowMenu() { return client() ? client()->windowMenu() : nullptr; }
void* CTopView::menuBar() { return menus(); }
void CTopView::showSharedMenu(const OleSharedMenu* menu) { inPlace_->showSharedMenu(menu); }
void* CTopView::mdiClient() { return client(); }
void CTopView::setBorderSpace(const TBorderWidths* widths) { inPlace_->setBorderSpace(widths); }
void CTopView::placeInPlaceClient(int width, int height) { inPlace_->placeClient(width, height); }
void CTopView::getBorder(TRect& rectangle) { inPlace_->getBorder(rectangle); }
void CTopView::setObjectUIActive(bool active, bool layOut) { inPlace_->setObjectUIActive(active, layOut); }
void CTopView::setTitle(const VString* text) { inPlace_->setTitle(text); }
bool CTopView::isInPlaceActive() const { return inPlace_->isActive(); }
const VString& CTopView::titleText() const { return inPlace_->title(); }
const TBorderWidths& CTopView::borderSpace() const { return inPlace_->borderSpace(); }
