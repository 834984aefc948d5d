// The frame's dialogs as the windows folder makes them.
#pragma once

#include "frame/neighbours/tframedialogs.h"
#include "frame/neighbours/ttopicpicker.h"

// Has no fields of its own. The methods that answer at once keep their dialog as a local, gone
// when they return; startupView(), progressBox() and stickers() hand over an object that the
// caller owns and that holds its window as a member.
class ProgramDialogs : public TFrameDialogs {
 public:
  bool login(VWindow* owner, VString& name, VString& password) override;
  std::unique_ptr<VString> ask(const VString& initial, const VString& title, VWindow* owner,
                               const VString& prompt) override;
  bool supervisorOptions(VWindow* owner, Server& server, ConfManager& manager) override;
  std::unique_ptr<TStartupView> startupView(VWindow* owner) override;
  // stop may be null for a box that can't be stopped; otherwise the pointer is kept, so the bool
  // must outlive the box.
  std::unique_ptr<TProgressBox> progressBox(VWindow* owner, const VString& text, bool* stop, bool withPercent) override;
  void about(VWindow* owner, Server* server) override;
  void deleteExpired(VWindow* owner, ConfManager& manager) override;
  std::unique_ptr<TStickersWindow> stickers(CTopView& frame, CUserData& user) override;
};

// The topic list dialog in its picker mode.
class ProgramTopicPicker : public TTopicPicker {
 public:
  std::vector<CHandle> pickTopics(CTopView& frame, VWindow* owner, const VString& title,
                                  const VString& filter) override;
};
