// CMDIView: the window of one open topic, an MDI child of the frame: the
// picture of its subtopics above a splitter and the conversation below
// (the root topic's window has the picture only). It keeps the user's
// reading state of the topic and stores it when it closes, and carries
// the topic operations the frame's commands reach: send, save, delete
// comments, hold and release.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/thandle.h"
#include "frame/neighbours/ttopicwindow.h"
#include "frame/neighbours/ttopicwindows.h"
#include "platform/views/kernel/vnotifier.h"
#include "windows/topic/cgraphicview.h"

class CAppend;
class CDVConView;
class CInfo;
class ConfData;
class CTopView;
class ResizeView;
class TBitMap;
class TLiveGraphic;
class TLiveObject;
class TSHandle;

class CMDIView : public TTopicWindow, public CPictureHost, public VMessageTarget {
  V_CLASS(CMDIView);

  enum : unsigned { kReleaseMessage = 0x0400 + 7 };
  enum : int { kSplitterHeight = 20 };
  // The least size a topic window opens at: the conversation's tool bar
  // whole and a few comments below it.
  enum : int { kFirstWidth = 560, kFirstHeight = 420 };

  // The window, or null (after error 2510) when the topic has no
  // information; the MDI client owns it.
  static CMDIView* open(CTopView& frame, Conference& topic, const VString& serverId, bool maximised, bool panels,
                        std::int32_t start);
  ~CMDIView() override;

  // --- the frame's view -------------------------------------------------
  Conference* getConference() override;
  bool hasConversation() const override { return conversation_ != nullptr; }
  bool moderates() const override { return mayModerate_ != 0; }
  int saveUpdate() override;
  bool isUpdateModified() override;
  int freeMemory() override;
  void refresh(bool reload) override;
  void topicChanged(Conference& topic) override;
  void activateWindow(bool active) override;
  void showAppend(std::int32_t number) override;

  // --- the topic window's operations ------------------------------------
  int sendUpdate() override;
  int deleteAppends() override;
  int setHold(bool on) override;
  int newAppend() override;
  int fontChanged();
  std::unique_ptr<CAppend> takeUpdate(bool clear) override;
  void updateConversation(bool force) override;
  void setUpdated(bool updated) override;
  void updateCaption();
  bool isOnHold();
  void addPictureItem(Conference& topic) override;
  void removePictureItem(Conference& topic);
  void setPictureKind(bool panels) override;
  void setLayout(int kind) override;
  void showNormal();
  // A topic dialog takes a use while it runs; the last release deletes the
  // window once the frame is done with it.
  void addUse() override { ++useCount_; }
  void release() override;
  void splitterMoved(int screenY);
  void switchPart();
  // The live-object provider of comments being sent or saved.
  void openObjectStream(std::int32_t context, const TSHandle* handle, std::unique_ptr<TLiveObject>& live);

  // --- the picture part's and the conversation's host ---------------------
  Conference* hostConference() override { return getConference(); }
  void bringToFront() override;
  VWindow* hostWindow() override { return this; }
  const ConfData* topicState() const override { return state_.get(); }
  const CInfo* topicInfo() const override { return info_.get(); }
  bool isRootTopic() const override { return root_ != 0; }
  void setFocusChild(VWindow* child) override;
  void childGotFocus(VWindow* child) override;
  void focusedItself() override;
  void childLostFocus(VWindow* child) override;

  // The quit request: may the window close (also at the program's end)?
  int closeQuery() override;
  // The close request: the root topic's window cannot be closed.
  void closeBox() override;
  void resized(int width, int height) override;
  void postedMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;

  // --- state, for the frame and tests -----------------------------------
  bool isUpdated() const { return updated_ != 0; }
  bool hasSeenEnd() const { return seenEnd_ != 0; }
  bool isJoined() const { return joined_ != 0; }
  std::int32_t lastSeen() const override { return lastSeen_; }
  int useCount() const { return useCount_; }
  float splitRatio() const { return ratio_; }
  int splitPosition() const { return split_; }
  bool isPictureMaximized() const { return pictureMaximized_ != 0; }
  CGraphicView* picture() const { return picture_.get(); }
  CDVConView* conversation() const { return conversation_.get(); }
  ResizeView* splitter() const { return splitter_.get(); }
  const CHandle& topicHandle() const { return handle_; }
  TBitMap* iconPicture() const { return icon_.get(); }

 private:
  CMDIView(CTopView& frame, Conference& topic, std::unique_ptr<CInfo> info, const VString& serverId, bool maximised,
           bool panels, std::int32_t start);
  void updateState(Conference& topic);
  // The size of a window opened without one.
  void takeFirstSize();
  // Stores the topic state; false (after error 2515) when the store refused.
  bool storeState();
  // A record read back may still hold the saved comment that was sent.
  void forgetSentComment();
  void beginUpdating();
  void endUpdating();
  // Removes the streams of the saved comment's objects, except those the
  // comment taking its place names too.
  void dropSavedComment(const CAppend* saved, const std::vector<TSHandle>& kept);
  // The streams the comment's objects name.
  static std::vector<TSHandle> streamsOf(const CAppend* comment);
  // Saves the comment's objects into streams; false at the first that
  // fails. `saved` collects the handles of those stored.
  bool saveObjects(CAppend& comment, std::vector<TSHandle>& saved, bool forSend);
  // Removes the streams of objects stored for an attempt that failed.
  void removeStreams(const std::vector<TSHandle>& saved);
  std::unique_ptr<CGraphicView> makePicture(bool panels, int height);
  void recomputeModerator();
  void setIconPicture(std::unique_ptr<TBitMap> icon);

  std::int16_t updated_ = 0;
  std::int16_t seenEnd_ = 0;
  std::unique_ptr<ResizeView> splitter_;
  std::unique_ptr<CGraphicView> picture_;
  float ratio_ = 1.0f;
  int split_ = 0;
  std::int16_t joined_ = 0;
  std::int16_t mayModerate_ = 0;
  std::int16_t root_ = 0;
  std::int32_t lastSeen_ = 0;
  std::unique_ptr<TBitMap> icon_;
  std::unique_ptr<ConfData> state_;
  CHandle handle_;
  std::unique_ptr<CInfo> info_;
  std::unique_ptr<CDVConView> conversation_;
  VString serverId_;
  std::int16_t pictureMaximized_ = 0;
  std::int16_t closing_ = 0;
  std::int16_t useCount_ = 1;

  CTopView* frame_ = nullptr;
  VString name_;
  VWindow* focusChild_ = nullptr;
  bool releasePosted_ = false;
  bool makingConversation_ = false;
  // The store refused the record after a send: it still holds the comment
  // sent as the saved one, which must never come back for a second send.
  bool sentStillSaved_ = false;
};

// The program's maker of topic windows for the frame.
class CTopicWindows : public TTopicWindowMaker {
 public:
  TTopicWindow* makeTopicWindow(CTopView& frame, Conference& topic, const VString& serverId, bool maximised,
                                bool panels, std::int32_t comment) override;
};
