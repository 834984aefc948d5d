// TWindowScriptHost: the program's host of the interpreter over the main
// frame: boxes owned by the frame, the user's error log valdrop.err in the
// state directory, trace windows inside the frame and the user's script
// directory.
#pragma once

#include <string>

#include "script/host/tscripthost.h"

class VMdiAppView;

class TWindowScriptHost : public TScriptHost {
 public:
  // Without a frame the boxes have no owner and no trace window opens.
  explicit TWindowScriptHost(VMdiAppView* frame);

  int messageBox(const std::string& text, const std::string& caption, unsigned style) override;
  void appendErrorLog(const std::string& entry) override;
  std::weak_ptr<TTraceOutput> openTraceWindow() override;
  std::string scriptDirectory() override;
  VWindow* ownerWindow() override;

  // $XDG_STATE_HOME/konferra/valdrop.err.
  static std::string errorLogPath();

 private:
  VMdiAppView* frame_;
};
