// The error managers and their mapping of codes to messages.
#include "foundation/terrormgr.h"

#include <string>

#include "foundation/tstring.h"
#include "platform/win/winmsgbox.h"
#include "platform/win/winstring.h"

namespace {

// Turns an error code and the caller's text into a message and shows it in a modal box.
// CErrorMgr::error sorts out the codes it knows and passes the others to TErrorMgr::error, where
// baseMessage sorts out a few more and wraps the rest in a generic text. On both paths setLastCode
// runs after show returns, so lastCode still gives the earlier code while the box is up.
constexpr const char kProductName[] = "Konferra";
constexpr const char kVersionText[] = "1.1";

// The text of a code; for 7520 a built-in text when the table lacks it, so
// a broken table still shows why.
std::string codeText(int code) {
  std::string text;
  if (LoadString(static_cast<unsigned>(code), text, 256)) return text;
  if (code == 7520) return "Internal error: %s.";
  return resString(static_cast<std::uint16_t>(code));
}

bool inList(int code, std::initializer_list<int> singles, std::initializer_list<std::pair<int, int>> ranges) {
  for (int c : singles) {
    if (c == code) return true;
  }
  for (auto [from, to] : ranges) {
    // Both ends belong to the range: {2509, 2516} covers eight codes.
    if (code >= from && code <= to) return true;
  }
  return false;
}

CErrorMgr gTheErrorMgr;

}  // namespace

CErrorMgr* gErrorMgr = &gTheErrorMgr;

VString filledText(int code, const VString& text) { return VString(wsprintf(257, codeText(code), text.str())); }

void TErrorMgr::error(int code, long number) {
  // The number is cut to 16 signed bits, so 65535 is shown as -1. The call is virtual, so a
  // CErrorMgr applies its own mapping to the text.
  error(code, VString(wsprintf(257, "%d", static_cast<int>(static_cast<std::int16_t>(number)))));
}

VString TErrorMgr::baseMessage(int code, const VString& text) const {
  if (inList(code, {5085, 5086, 7521, 7522, 7524, 7525, 7527}, {})) return VString(codeText(code));
  // Here the caller's text is the whole message; the codes in the line above drop it instead.
  if (code == 7501) return text;
  if (inList(code, {7511, 7512, 7520, 7523, 7526}, {})) return filledText(code, text);
  std::string generic = wsprintf(257, codeText(7502), code);
  // The caller's text is joined on after formatting, so a percent sign in it is not read as a
  // placeholder.
  return VString(generic + text.str());
}

void TErrorMgr::error(int code, const VString& text) {
  show(baseMessage(code, text));
  setLastCode(code);
}

void TErrorMgr::show(const VString& text) {
  MessageBeep(MB_ICONHAND);
  // The trimmed copy only decides whether there is anything to show; the box gets the text as it
  // was passed.
  TString shown(text);
  shown.trim(TString::kBoth);
  const VString& message = shown.isEmpty() ? preloadedText_ : text;
  // MessageBox returns only when the user closes the box, so code run from its message loop can
  // see through isShowing that an error is up.
  showing_ = true;
  MessageBox(nullptr, message.str(), kProductName, MB_OK | MB_TASKMODAL);
  showing_ = false;
}

void CErrorMgr::error(int code, const VString& text) {
  VString message;
  if (inList(code, {2502, 2503, 2519, 2520, 2526, 2534, 2539, 2543, 2545, 2546, 2549, 2552, 2555, 2561, 2562, 7504},
             {{2509, 2516}})) {
    message = filledText(code, text);
  } else if (inList(
                 code,
                 {2501, 2504, 2505, 2507, 2508, 2517, 2518, 2523, 2524, 2540, 2541, 2542, 2544, 2553, 2554, 2556, 2563},
                 {{2527, 2533}, {2535, 2538}, {7505, 7509}})) {
    message = VString(codeText(code));
  } else if (code == 2521 || code == 2522 || code == 2525) {
    // With the text "12" the message ends in "1.1-12." after the code's own text.
    message = VString(codeText(code) + kVersionText + "-" + text.str() + ".");
  } else if (code == 7503) {
    message = VString(wsprintf(257, codeText(code), '~', '`'));
  } else if (code == 7510) {
    message = VString(wsprintf(257, codeText(code), '?', '*'));
  } else {
    // The base method shows the box and records the code itself; going on from here would show a
    // second one.
    TErrorMgr::error(code, text);
    return;
  }
  show(message);
  setLastCode(code);
}

// Has to run while resources can still be loaded, as show falls back on this text without loading
// anything.
void CErrorMgr::preload() { preloadedText_ = VString(resString(2556)); }
