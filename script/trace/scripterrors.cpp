// Script errors (the error log entry and the warning box) and the trace.
#include <algorithm>

#include "foundation/ttime.h"
#include "platform/win/winmsgbox.h"
#include "platform/win/winprofile.h"
#include "platform/win/winstring.h"
#include "script/host/tscripthost.h"
#include "script/interp/tbasic.h"

namespace {

// A text as reports and trace lines take it: to its first CR (or, without
// one, its first LF) and to at most 79 characters.
std::string cutLine(std::string_view text) {
  auto end = text.find('\r');
  if (end == std::string_view::npos) end = text.find('\n');
  return std::string(cutUtf8(text.substr(0, end), 79));
}

}  // namespace

void TBasic::reportError(std::string_view message, std::string_view offending) {
  logError(std::string(message) + hideMasked(cutLine(offending)) + "\r\n");
}

void TBasic::logError(std::string_view entry) {
  if (!host_) return;
  TTime now;
  host_->appendErrorLog(now.format("%m/%d/%y %H:%M:%S")->str() + " - " + std::string(entry));
  // Where no support number is set, the box names none rather than ending
  // on "at ".
  std::string phone = GetProfileString("Konferra", "SupportPhone", "");
  std::string text = "Internal program error.";
  if (!phone.empty()) text += "  Please contact Qorvix for assistance at " + phone;
  host_->messageBox(text, "Data Interpretation Problem", MB_OK | MB_ICONEXCLAMATION);
}

void TBasic::traceLine(std::string_view prefix, std::string_view text) {
  if (traceLevel_ == 0) return;
  std::string line(static_cast<std::size_t>(std::max(traceIndent_, 0)), ' ');
  if (prefix.empty()) {
    line += ' ';
  } else if (prefix.size() > 150) {
    line += "1st message too long; ";
  } else {
    line += prefix;
  }
  line += text.empty() ? std::string(" ") : hideMasked(cutLine(text));
  traceAppend(line + "\r\n");
}

std::string TBasic::hideMasked(std::string_view text) const {
  if (maskedSource_ == 0) return std::string(text);
  TScriptString hidden{std::string(text), true};
  return hidden.shown();
}

void TBasic::traceAppend(const std::string& text) {
  if (traceLevel_ == 0) return;
  // A window the user closed has expired: the output is dropped.
  if (std::shared_ptr<TTraceOutput> window = traceWindow_.lock()) window->append(text);
}

void TBasic::setTrace(int n) {
  if (n >= 0) {
    traceLevel_ = 0;
    return;
  }
  traceLevel_ = n < -32767 ? 32767 : -n;
  if (traceWindow_.expired() && host_) traceWindow_ = host_->openTraceWindow();
}
