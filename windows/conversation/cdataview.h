// CDataView: what a topic window asks of its lower part, the conversation
// — take the pending comment out, put a saved one back, reload, close —
// and CTopicHost, what that part asks of the topic window in turn.
#pragma once

#include <cstdint>
#include <memory>

#include "editor/teditor.h"
#include "foundation/twindow.h"
#include "platform/views/kernel/vwindow.h"

class CAppend;
class CInfo;
class Conference;

// The topic window as its conversation sees it.
class CTopicHost : public TFocusKeeper {
 public:
  enum Layout : int { kConversationOnly = 0, kPictureOnly = 1, kBoth = 2 };
  // The window's topic, null once it is gone.
  virtual Conference* hostConference() = 0;
  virtual void setLayout(int kind) = 0;
  // True: new comments came; false: the user has seen the end.
  virtual void setUpdated(bool updated) = 0;
  // 0 when the store refused the comment, else 1.
  virtual int sendUpdate() = 0;
  // 0 when saved, else non-zero.
  virtual int saveUpdate() = 0;
  // Restores a minimised frame and makes the window the active one.
  virtual void bringToFront() = 0;
  virtual VWindow* hostWindow() = 0;
};

class CDataView : public VView, public TWindow, public TFocusKeeper {
  V_CLASS(CDataView);

  CDataView();
  ~CDataView() override;

  virtual void removeAccelerators() {}
  virtual void addAccelerators() {}
  virtual int newAppend() { return 0; }
  virtual void setTopicInfo(Conference* topic, const CInfo* info) = 0;
  virtual int freeMemory(bool) { return 0; }
  virtual bool isUpdateModified() = 0;
  virtual void reload(bool clear) = 0;
  virtual void setUpdate(std::unique_ptr<CAppend> comment) = 0;
  virtual std::unique_ptr<CAppend> takeUpdate(bool clear) = 0;
  virtual void showAppend(std::int32_t number) = 0;
  virtual void refreshNewMarks() = 0;
  virtual void fontChanged() = 0;
  virtual void deactivateObjects() {}
  virtual bool hasUpdate() = 0;
  // 0 lets the window close, 1 keeps it open.
  virtual int quitRequest() = 0;
  // Hands the focus to the part that had it last.
  virtual void takeFocus() = 0;
  // The whole window for the picture part.
  void minimize();

  std::int32_t currentComment() const { return current_; }
  bool isMaximized() const { return maximized_ != 0; }
  std::int16_t anonymityMode() const { return anonymity_; }
  bool hadSavedComment() const { return savedComment_ != 0; }

 protected:
  CTopicHost* host_ = nullptr;
  std::int32_t current_ = 0;
  std::int16_t maximized_ = 0;
  std::int16_t anonymity_ = 0;
  std::int16_t savedComment_ = 0;
};
