// The program's host of the interpreter.
#include "script/host/twindowscripthost.h"

#include <filesystem>

#include "platform/views/kernel/vmdi.h"
#include "platform/win/winfile.h"
#include "platform/win/winmsgbox.h"
#include "platform/win/winprofile.h"
#include "script/trace/ttraceview.h"

TWindowScriptHost::TWindowScriptHost(VMdiAppView* frame) : frame_(frame) {}

int TWindowScriptHost::messageBox(const std::string& text, const std::string& caption, unsigned style) {
  return MessageBox(frame_, text, caption, style);
}

std::string TWindowScriptHost::errorLogPath() { return userStateDir() + "/valdrop.err"; }

void TWindowScriptHost::appendErrorLog(const std::string& entry) { appendReplacingEofMark(errorLogPath(), entry); }

std::weak_ptr<TTraceOutput> TWindowScriptHost::openTraceWindow() {
  if (!frame_) return {};
  // The frame's window tree owns the window from here on.
  return (new TTraceView(frame_))->output();
}

std::string TWindowScriptHost::scriptDirectory() {
  std::string dir = userDataDir() + "/scripts";
  std::error_code ignored;
  std::filesystem::create_directories(dir, ignored);
  return dir;
}

VWindow* TWindowScriptHost::ownerWindow() { return frame_; }
