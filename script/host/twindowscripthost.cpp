// The program's host of the interpreter.
#include "script/host/twindowscripthost.h"

#include <filesystem>

#include "platform/views/kernel/vmdi.h"
#include "platform/win/winfile.h"
#include "platform/win/winkeys.h"
#include "platform/win/winmsgbox.h"
#include "platform/win/winprofile.h"
#include "script/trace/ttraceview.h"

// Serves the interpreter's requests through the main frame and the user's own directories. The
// run's stop test shares lastLook_ and deadline_: the first spaces out the looks, the second stays
// unset until setTimeLimit is called.
TWindowScriptHost::TWindowScriptHost(VMdiAppView* frame, VDdeServer* dde) : frame_(frame), busy_(dde) {}

void TWindowScriptHost::setTimeLimit(std::chrono::milliseconds limit) {
  // Counted from this call; a later call replaces the earlier deadline.
  deadline_ = std::chrono::steady_clock::now() + limit;
}

TScriptHost::Interruption TWindowScriptHost::interruption() {
  const auto now = std::chrono::steady_clock::now();
  // A call within 10 ms of the last look returns at once, so a break or a passed deadline is
  // noticed at a later look.
  if (now - lastLook_ < kLookEvery) return Interruption::kNone;
  lastLook_ = now;
  if (VDdeServer* dde = busy_.server()) dde->answerWaiting();
  // The high bit means the key is down now. Break is tested before the deadline and wins when both
  // apply.
  if (GetAsyncKeyState(VK_CANCEL) & 0x8000) return Interruption::kBreak;
  if (deadline_ && now >= *deadline_) return Interruption::kTimeUp;
  return Interruption::kNone;
}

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
