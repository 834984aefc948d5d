// The topic window: construction and layout of picture, splitter and
// conversation, the reading state kept and stored on closing, the caption,
// the focus between the parts and the use count.
#include "windows/topic/cmdiview.h"

#include <algorithm>
#include <cmath>

#include "foundation/database/tdbstream.h"
#include "foundation/pictures/tbitmap.h"
#include "foundation/terrormgr.h"
#include "foundation/tstring.h"
#include "frame/window/ctopview.h"
#include "platform/views/drag/vbox.h"
#include "platform/views/drag/vmouseview.h"
#include "platform/views/kernel/vkeys.h"
#include "platform/views/pictures/vicon.h"
#include "platform/win/winstring.h"
#include "store/records/cuserdata.h"
#include "store/server/server.h"
#include "store/topics/cappend.h"
#include "store/topics/cinfo.h"
#include "store/topics/confdata.h"
#include "store/topics/conference.h"
#include "windows/controls/resizeview.h"
#include "windows/conversation/cdvconview.h"
#include "windows/topic/detail/cgvgalleryview.h"
#include "windows/topic/detail/cgvpanelview.h"

namespace {

// Joins a picture view, a splitter and a conversation into one topic window; the root topic has
// the picture alone. The window keeps the topic's handle and looks the topic up at each use, while
// info_ and state_ are its own copies, replaced when the topic changes. Layout goes through
// resized, which derives the heights from ratio_ and pictureMaximized_, so those are set before it
// is called. Reading progress gathers in lastSeen_ and seenEnd_ and is written to the user's
// record by the destructor. The window lives on the heap and deletes itself through a posted
// message once its use count runs out.
VString text(std::uint16_t id) { return VString(resString(id)); }

// Ignores case, as lstrcmpi does.
bool sameName(const VString& a, const VString& b) { return lstrcmpi(a.view(), b.view()) == 0; }

}  // namespace

// The constructor reads info_ without a test, so the information is fetched here first. When there
// is none, the error is reported and null returned, which callers have to expect.
CMDIView* CMDIView::open(CTopView& frame, Conference& topic, const VString& serverId, bool maximised, bool panels,
                         std::int32_t start) {
  std::unique_ptr<CInfo> info = topic.getInfo();
  if (!info) {
    if (gErrorMgr) gErrorMgr->error(2510, VString());
    return nullptr;
  }
  return new CMDIView(frame, topic, std::move(info), serverId, maximised, panels, start);
}

CMDIView::CMDIView(CTopView& frame, Conference& topic, std::unique_ptr<CInfo> info, const VString& serverId,
                   bool maximised, bool panels, std::int32_t start)
    : TTopicWindow(&frame, topic.name(), maximised),
      handle_(topic.handle()),
      info_(std::move(info)),
      serverId_(serverId),
      frame_(&frame),
      name_(topic.name()) {
  // Set before updateState, which reads root_ to choose lastSeen_.
  root_ = info_->kind == CInfo::kRoot ? 1 : 0;
  updateState(topic);
  recomputeModerator();
  if (root_) setNormalGeometry(0, 0, 600, 400);
  else takeFirstSize();
  // Read after the window has its first size, since the parts are laid out from this height.
  int h = clientHeight();
  picture_ = makePicture(panels, h);
  if (root_) {
    focusChild_ = picture_.get();
  } else {
    splitter_ = std::make_unique<ResizeView>(VFrame{0, h, clientWidth(), kSplitterHeight}, this,
                                             std::bind_front(&CMDIView::splitterMoved, this), text(126));
    splitter_->setCaption(text(325), kTextCentre | kTextVCentre | kTextNoPrefix, nullptr);
    // Making the conversation may refresh the user's topic states, which
    // tells this window of its topic before the conversation holding its
    // information is done.
    makingConversation_ = true;
    conversation_ = std::make_unique<CDVConView>(topic, frame, *this, info_.get(), state_.get(), start);
    makingConversation_ = false;
    focusChild_ = conversation_.get();
    int left = 0, top = 0;
    vClientToScreen(this, left, top);
    // splitterMoved expects a screen position, hence the added top. A client height of 400 puts
    // the splitter 80 pixels down, leaving the picture a fifth of the window.
    splitterMoved(top + static_cast<int>(std::trunc(h * 0.2)));
  }
  // The pictures are loaded once the picture part has its final height.
  picture_->loadItems(true);
  setIconPicture(picture_->makeIcon());
  updateCaption();
}

CMDIView::~CMDIView() {
  // Set first, so that storeState below neither changes the caption nor starts a wait.
  closing_ = 1;
  Conference* topic = getConference();
  // Nothing is stored when the topic is no longer loaded or the frame is suspended.
  if (state_ && topic && frame_ && !frame_->isSuspended()) {
    bool cleared = false;
    if (joined_) {
      bool held = topic->status & kConfHeld;
      // Just the held bit follows the topic; the other flags in the record stay as they are.
      state_->holdFlags =
          static_cast<std::uint16_t>(held ? state_->holdFlags | ConfData::kHeld : state_->holdFlags & ~ConfData::kHeld);
      // The last-read mark moves only when the user has seen the end and the topic is not held. A
      // held topic keeps its unread count.
      if (!root_ && !held && seenEnd_) {
        state_->lastRead = lastSeen_;
        cleared = topic->unreadCount > 0;
        topic->unreadCount = 0;
        topic->status &= ~kConfUnread;
      }
    }
    // Stored after the flags and the mark are set, so that one write carries both.
    storeState();
    if (picture_) picture_->savePositions();
    if (cleared) {
      // This window takes no notice of the change it announces.
      info_.reset();
      frame_->conferenceChanged(topic);
      frame_->showUpdateState();
      frame_->setStatusDirty(true);
    }
  }
  // The parts are destroyed here, while the members of the window they refer to, such as state_,
  // still exist.
  conversation_.reset();
  splitter_.reset();
  picture_.reset();
}

// Three quarters of the frame's client, as the window system sizes a new
// child, and never less than the conversation's tool bar and a few
// comments need; moved up and left as far as that keeps it inside.
void CMDIView::takeFirstSize() {
  VMdiClient* client = frame_ ? frame_->client() : nullptr;
  int areaWidth = client ? client->width() : 0, areaHeight = client ? client->height() : 0;
  // In an area of 1200 by 800 the window becomes 900 by 600, unless the minimums are larger.
  // Without a client the area is 0 and the minimums decide.
  int width = std::max<int>(kFirstWidth, areaWidth * 3 / 4);
  int height = std::max<int>(kFirstHeight, areaHeight * 3 / 4);
  int x = 0, y = 0, w = 0, h = 0;
  getGeometry(x, y, w, h);
  // With the same 1200 and 900, an x of 400 is pulled back to 300. A window wider than the area
  // makes the difference negative, and max then puts it at 0.
  x = std::max(0, std::min(x, areaWidth - width));
  y = std::max(0, std::min(y, areaHeight - height));
  setNormalGeometry(x, y, width, height);
}

std::unique_ptr<CGraphicView> CMDIView::makePicture(bool panels, int height) {
  if (panels) return std::make_unique<CGVPanelView>(*frame_, *this, 0, 0, clientWidth(), height);
  return std::make_unique<CGVGalleryView>(*frame_, *this, 0, 0, clientWidth(), height);
}

// A minimised window shows its icon picture: the window system draws it
// from the window's icon.
void CMDIView::setIconPicture(std::unique_ptr<TBitMap> icon) {
  icon_ = std::move(icon);
  if (icon_ && icon_->hasBitmap()) vSetWindowIcon(*this, *icon_);
}

// Gives null once the topic is no longer loaded, so each caller tests the result and none keeps
// the pointer.
Conference* CMDIView::getConference() { return frame_ ? frame_->findLoadedConf(handle_) : nullptr; }

void CMDIView::recomputeModerator() {
  // Either condition is enough: the information's name matches the user's, or the user is
  // supervisor. The conditional applies to the whole expression, as it binds more loosely than the
  // logical operators.
  mayModerate_ =
      (frame_ && info_ && sameName(info_->name, frame_->userName())) || (frame_ && frame_->isSupervisor()) ? 1 : 0;
}

// Reads the user's record again and brings joined_ and lastSeen_ into line with the topic. state_
// may stay null, for instance when the user has not joined.
void CMDIView::updateState(Conference& topic) {
  state_ = frame_->getConfUserRec(handle_, true);
  forgetSentComment();
  std::int16_t was = joined_;
  if (topic.status & kConfJoined) {
    joined_ = 1;
    Server* server = frame_->server();
    // A joined topic without a record gets a new one, stored at once, provided the server reports
    // database status 0.
    if (!state_ && server && server->databaseStatus() == 0) {
      state_ = std::make_unique<ConfData>(handle_);
      storeState();
    }
  } else {
    joined_ = 0;
  }
  lastSeen_ = root_ ? 0 : topic.lastAppendNumber();
  // The marks are redone only if joining changed. During construction there is no conversation
  // yet.
  if (joined_ != was && conversation_) conversation_->refreshNewMarks();
}

// Returns whether the record was written; a failure is reported with the topic's name, or an empty
// one when the topic is not loaded.
bool CMDIView::storeState() {
  if (!state_ || !frame_) return false;
  beginUpdating();
  bool stored = frame_->putConfUserRec(*state_) == 0;
  if (stored) {
    // Only a successful write drops the flag. Until then forgetSentComment goes on clearing the
    // append from each record that is read again.
    sentStillSaved_ = false;
  } else if (gErrorMgr) {
    Conference* topic = getConference();
    gErrorMgr->error(2515, topic ? topic->name() : VString());
  }
  endUpdating();
  return stored;
}

void CMDIView::forgetSentComment() {
  if (sentStillSaved_ && state_) state_->clearAppend();
}

// Has to be paired with endUpdating, which ends the wait and restores the caption. Both test
// closing_, so a wait is never begun without being ended.
void CMDIView::beginUpdating() {
  if (closing_) return;
  VNotifier::instance().beginWait();
  setTitle(text(327));
}

void CMDIView::endUpdating() {
  if (closing_) return;
  VNotifier::instance().endWait();
  updateCaption();
}

void CMDIView::refresh(bool reload) {
  Conference* topic = getConference();
  if (!topic) {
    // The topic is gone, so this gives up one use of the window, which may lead to its deletion.
    release();
    return;
  }
  std::unique_ptr<CInfo> info = topic->getInfo();
  if (!info) return;
  updateState(*topic);
  info_ = std::move(info);
  if (picture_) {
    // The arrangement is saved before the rebuild, since the pictures are placed again from the
    // stored positions.
    picture_->savePositions();
    picture_->rebuild();
    setIconPicture(picture_->makeIcon());
  }
  if (conversation_) {
    // The assignment above deleted the old information, so the conversation needs the new pointer.
    conversation_->setTopicInfo(topic, info_.get());
    if (reload) conversation_->reload(true);
    // Text Only leaves no picture to click: a window showing its picture
    // alone gives the conversation its place back.
    if (pictureMaximized_ && picture_ && picture_->picturesOff()) setLayout(kBoth);
  }
}

// Changes to this window's own topic renew its information, record, picture and caption; any other
// topic only updates its item in the picture. Unlike refresh, this leaves joined_ and lastSeen_
// alone.
void CMDIView::topicChanged(Conference& topic) {
  if (!picture_ || !info_ || makingConversation_) return;
  if (topic.handle().isEqual(&handle_)) {
    std::unique_ptr<CInfo> info = topic.getInfo();
    std::unique_ptr<ConfData> state = frame_->getConfUserRec(handle_, true);
    // Both are fetched before either member is replaced, so a failure leaves the window with its
    // old pair.
    if (!info || !state) return;
    info_ = std::move(info);
    state_ = std::move(state);
    forgetSentComment();
    recomputeModerator();
    picture_->savePositions();
    picture_->rebuild();
    setIconPicture(picture_->makeIcon());
    if (conversation_) conversation_->setTopicInfo(&topic, info_.get());
    updateCaption();
  } else {
    picture_->updateItem(topic);
  }
}

void CMDIView::updateConversation(bool force) {
  Conference* topic = getConference();
  if (!topic || !conversation_) return;
  std::int32_t last = topic->lastAppendNumber();
  // With lastSeen_ at 40 and the topic's last number at 42, the conversation reloads and lastSeen_
  // becomes 42; a second call does nothing unless forced.
  if (last == lastSeen_ && !force) return;
  lastSeen_ = last;
  conversation_->reload(force);
}

void CMDIView::setUpdated(bool updated) {
  updated_ = updated ? 1 : 0;
  // The opposite of updated_. The destructor moves the last-read mark only while seenEnd_ is set.
  seenEnd_ = updated ? 0 : 1;
  updateCaption();
}

bool CMDIView::isOnHold() {
  Conference* topic = getConference();
  return topic && (topic->status & kConfHeld);
}

void CMDIView::updateCaption() {
  Conference* topic = getConference();
  // Falls back on the name taken at construction when the topic is not loaded.
  std::string caption = (topic ? topic->name() : name_).str();
  // Being held takes precedence: a topic both held and updated shows only the held text in angle
  // brackets.
  if (isOnHold()) caption += std::string(" <") + resString(347) + ">";
  else if (updated_) caption += resString(328);
  setTitle(VString(caption));
}

void CMDIView::addPictureItem(Conference& topic) {
  if (!picture_) return;
  picture_->addItem(topic);
  picture_->update();
}

void CMDIView::removePictureItem(Conference& topic) {
  if (!picture_) return;
  picture_->removeItem(topic);
  picture_->update();
}

void CMDIView::setPictureKind(bool panels) {
  // Compared before the old picture is destroyed, after which focusChild_ would point to a deleted
  // view.
  bool hadFocus = focusChild_ == picture_.get();
  // The new picture places its items from the stored positions, so these are written before the
  // old one goes.
  if (picture_) picture_->savePositions();
  picture_.reset();
  picture_ = makePicture(panels, root_ ? clientHeight() : split_);
  picture_->loadItems(true);
  setIconPicture(picture_->makeIcon());
  if (hadFocus) {
    focusChild_ = picture_.get();
    // Focus given inside a window behind would bring that window to the
    // front, away from the one the user is in.
    VMdiClient* client = frame_ ? frame_->client() : nullptr;
    if (!client || client->activeChild() == this) picture_->setFocus();
  }
  // makePicture does not know whether the picture is maximized; this gives it its proper height.
  resized(clientWidth(), clientHeight());
}

// ---- layout

void CMDIView::resized(int w, int h) {
  if (!picture_) return;
  int splitterHeight = 0;
  // A ratio of exactly 1 gives the picture the full height and the splitter none. Otherwise a
  // height of 500 with a ratio of 0.25 puts the splitter at 125 and the conversation right below
  // it.
  if (ratio_ != 1.0f) {
    split_ = static_cast<int>(std::trunc(h * ratio_));
    splitterHeight = kSplitterHeight;
  } else {
    split_ = h;
  }
  // The root, having no conversation, gives its picture the whole height whatever the ratio.
  bool pictureOnly = !conversation_ || pictureMaximized_;
  picture_->setGeometry(0, 0, w, pictureOnly ? h : split_);
  if (splitter_) {
    splitter_->setGeometry(0, split_, w, splitterHeight);
    splitter_->setLimits(0, h);
  }
  if (conversation_) {
    if (conversation_->isMaximized()) conversation_->setGeometry(0, 0, w, h);
    else conversation_->setGeometry(0, split_ + splitterHeight, w, std::max(0, h - split_ - splitterHeight));
  }
  update();
}

void CMDIView::splitterMoved(int screenY) {
  int left = 0, top = 0;
  vClientToScreen(this, left, top);
  int h = clientHeight();
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
  // not allow.
  split_ = std::clamp(screenY - top, 0, std::max(0, h - kSplitterHeight));
  // Kept as a fraction so that later resizes preserve the proportion: 150 of 400 is 0.375. A
  // height of 0 leaves the old ratio and avoids dividing by zero.
  if (h > 0) ratio_ = static_cast<float>(split_) / static_cast<float>(h);
  if (picture_) picture_->setBuffered(true);
  resized(clientWidth(), h);
}

// Does nothing for the root. Each case sets pictureMaximized_ before calling resized, which reads
// it, and gives the focus away last, when the part is visible.
void CMDIView::setLayout(int kind) {
  if (!conversation_) return;
  switch (kind) {
    case kConversationOnly:
      if (!picture_->isVisible()) {
        conversation_->takeFocus();
        return;
      }
      pictureMaximized_ = 0;
      // Coming from the picture alone, the splitter is already hidden and the conversation has to
      // return; coming from both parts, only the splitter has to go.
      if (!conversation_->isVisible()) conversation_->show();
      else splitter_->hide();
      picture_->hide();
      resized(clientWidth(), clientHeight());
      conversation_->takeFocus();
      break;
    case kPictureOnly:
      // Without pictures the picture part is an empty pane with nothing to
      // bring the conversation back: the conversation stays.
      if (picture_->picturesOff()) {
        conversation_->takeFocus();
        return;
      }
      if (!conversation_->isVisible()) {
        picture_->setFocus();
        return;
      }
      pictureMaximized_ = 1;
      if (!picture_->isVisible()) picture_->show();
      else splitter_->hide();
      conversation_->hide();
      resized(clientWidth(), clientHeight());
      picture_->update();
      picture_->setFocus();
      break;
    default:
      pictureMaximized_ = 0;
      picture_->hide();
      conversation_->show();
      // A maximized conversation covers the whole client area, so picture and splitter stay
      // hidden.
      if (!conversation_->isMaximized()) {
        picture_->show();
        splitter_->show();
      }
      resized(clientWidth(), clientHeight());
      conversation_->takeFocus();
      break;
  }
}

void CMDIView::showNormal() { VMdiView::showNormal(); }

void CMDIView::bringToFront() {
  if (frame_ && frame_->isIconic()) frame_->showNormal();
  if (frame_ && frame_->client()) frame_->client()->activate(this);
}

// ---- closing and the use count

int CMDIView::closeQuery() {
  // The root has no conversation to ask; other windows pass on the answer of quitRequest.
  if (root_) return 0;
  return conversation_ ? conversation_->quitRequest() : 0;
}

void CMDIView::closeBox() {
  // The root window ignores its close box.
  if (!root_) VMdiView::closeBox();
}

void CMDIView::release() {
  // With two uses the first call only counts down and the second posts the message. releasePosted_
  // keeps further calls from posting again, which would delete the window twice.
  if (--useCount_ > 0 || releasePosted_) return;
  // The frame may be walking its windows: the window goes once it is done.
  releasePosted_ = true;
  VNotifier::instance().post(this, kReleaseMessage);
}

void CMDIView::postedMessage(unsigned message, std::uintptr_t, std::intptr_t) {
  // Nothing may touch the window after this, so it is the last statement; the object has to come
  // from new, as in open.
  if (message == kReleaseMessage) delete this;
}

// ---- focus

void CMDIView::setFocusChild(VWindow* child) { focusChild_ = child; }

void CMDIView::childGotFocus(VWindow* child) {
  focusChild_ = child;
  if (frame_) frame_->selectServer(serverId_);
  // F6 is registered here for the parts other than the conversation. childLostFocus applies the
  // same test, so each registration is matched by a removal.
  if (child != conversation_.get()) VNotifier::instance().addAccelerator(VK_F6, VCallback(this, &CMDIView::switchPart));
}

// Brought to the front with none of its parts focused (its picture was
// made anew while it stood behind): the part the user was in takes it.
void CMDIView::focusedItself() {
  if (picture_ && focusChild_ == picture_.get()) picture_->setFocus();
  else if (conversation_ && focusChild_ == conversation_.get()) conversation_->takeFocus();
}

void CMDIView::childLostFocus(VWindow* child) {
  if (child != conversation_.get()) VNotifier::instance().removeAccelerator(VK_F6);
}

void CMDIView::switchPart() {
  // Goes by the real focus, not focusChild_. In the root window, without a conversation, F6 leaves
  // the focus with the picture.
  if (conversation_ && vFocusWindow() == picture_.get()) conversation_->takeFocus();
  else if (picture_) picture_->setFocus();
}

void CMDIView::activateWindow(bool active) {
  // A window in the background shows no selected item.
  if (!active && picture_) picture_->clearSelection();
}

// ---- pass-through operations

void CMDIView::showAppend(std::int32_t number) {
  if (conversation_) conversation_->showAppend(number);
}
// This and the calls below answer 0, false or null in the root window, which has no conversation.
int CMDIView::newAppend() { return conversation_ ? conversation_->newAppend() : 0; }
int CMDIView::fontChanged() {
  if (conversation_) conversation_->fontChanged();
  return conversation_ ? 1 : 0;
}
std::unique_ptr<CAppend> CMDIView::takeUpdate(bool clear) {
  return conversation_ ? conversation_->takeUpdate(clear) : nullptr;
}
bool CMDIView::isUpdateModified() { return conversation_ && conversation_->isUpdateModified(); }
int CMDIView::freeMemory() { return conversation_ ? conversation_->freeMemory(true) : 0; }

TTopicWindow* CTopicWindows::makeTopicWindow(CTopView& frame, Conference& topic, const VString& serverId,
                                             bool maximised, bool panels, std::int32_t comment) {
  // Passes on null when the topic's information cannot be had.
  return CMDIView::open(frame, topic, serverId, maximised, panels, comment);
}

// Registered without a creator, unlike the picture views, because the window needs a frame and a
// topic to be built.
V_REGISTER(CMDIView, "CMDIView", nullptr, &TTopicWindow::classRecord());
