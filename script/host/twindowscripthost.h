// TWindowScriptHost: the program's host of the interpreter over the main
// frame: boxes owned by the frame, the user's error log valdrop.err in the
// state directory, trace windows inside the frame and the user's script
// directory. A run stops at Ctrl+Break, or when the time it was given is up;
// meanwhile other programs hear that the program is busy.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "platform/dde/vdde.h"
#include "script/host/tscripthost.h"

class VMdiAppView;

class TWindowScriptHost : public TScriptHost {
 public:
  // Without a frame the boxes have no owner and no trace window opens.
  // While the host lives the DDE server, when given, is busy.
  explicit TWindowScriptHost(VMdiAppView* frame, VDdeServer* dde = nullptr);

  // The run stops this long after now; without it, only Ctrl+Break stops
  // it.
  void setTimeLimit(std::chrono::milliseconds limit);
  // Looks at the keyboard, the clock and the DDE server at most every
  // kLookEvery, however often it is asked.
  Interruption interruption() override;
  static constexpr std::chrono::milliseconds kLookEvery{10};

  int messageBox(const std::string& text, const std::string& caption, unsigned style) override;
  void appendErrorLog(const std::string& entry) override;
  std::weak_ptr<TTraceOutput> openTraceWindow() override;
  std::string scriptDirectory() override;
  VWindow* ownerWindow() override;

  // $XDG_STATE_HOME/konferra/valdrop.err.
  static std::string errorLogPath();

 private:
  VMdiAppView* frame_;
  VDdeServer::Busy busy_;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
  std::chrono::steady_clock::time_point lastLook_{};
};
