// The functions of numbers, the date and time, files, profile keys,
// programs, message boxes and the permanent values.
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "foundation/ttime.h"
#include "platform/print/printout.h"
#include "platform/views/kernel/vfileselect.h"
#include "platform/win/winexec.h"
#include "platform/win/winfile.h"
#include "platform/win/winmsgbox.h"
#include "platform/win/winprofile.h"
#include "script/funcs/tbasicfuncs.h"
#include "script/host/tscripthost.h"

namespace fs = std::filesystem;

// Carries out the script functions that deal with numbers, the clock, files, profiles, programs
// and message boxes. A handler reads its arguments by position, counted from 1, and leaves its
// answer in numericResult_ or stringResult_; one that returns early leaves the register as it
// found it. Paths to test, delete, read, write or select go through scriptPath, which joins a
// relative path to the host's script directory and hands back an empty or absolute one unchanged.
// A profile's file name goes to the profile calls as written. Optional arguments are read only
// after a look at arguments.count().
std::string TBasicFuncs::scriptPath(const std::string& path) const {
  if (!host() || path.empty() || fs::path(path).is_absolute()) return path;
  return (fs::path(host()->scriptDirectory()) / path).string();
}

// ---- numbers, the date and the time

void TBasicFuncs::doAbs(TArgList& arguments) { numericResult_ = std::fabs(arguments.number(1)); }

// Both comparisons fail for a NaN, which therefore gives 0 like zero itself.
void TBasicFuncs::doSgn(TArgList& arguments) {
  double x = arguments.number(1);
  numericResult_ = x > 0 ? 1 : x < 0 ? -1 : 0;
}

void TBasicFuncs::doInt(TArgList& arguments) {
  double x = arguments.number(1);
  // fmin and fmax drop a NaN in favour of the other operand, so without this test a NaN would come
  // out as a number made from the limit.
  if (std::isnan(x)) return;
  // Rounds toward zero: 2.7 gives 2 and -2.7 gives -2. The limits come first because converting an
  // infinite or too large double to long long is undefined.
  double whole = std::trunc(std::fmax(std::fmin(x, 9.0e15), -9.0e15));
  // Keeps the low 32 bits and reads them as signed, so large values wrap: 4294967297 gives 1 and
  // 2147483648 gives -2147483648.
  numericResult_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<long long>(whole)));
}

// The result is at least 0 and below 1. Trailing zeros add nothing after the point, so 5, 50 and
// 500 all give 0.5.
void TBasicFuncs::doRnd(TArgList&) {
  // The generator's value written after a decimal point: 5 is 0.5, 12345
  // is 0.12345.
  numericResult_ = std::strtod(("0." + std::to_string(std::rand() % 32768)).c_str(), nullptr);
}

void TBasicFuncs::doDate(TArgList&) { stringResult_.text = TTime().format("%m/%d/%y")->str(); }

void TBasicFuncs::doTime(TArgList&) { stringResult_.text = TTime().format("%H:%M:%S")->str(); }

// ---- files and the system

void TBasicFuncs::doFileExists(TArgList& arguments) {
  const std::string& path = arguments.string(1).text;
  // With an error code exists does not throw; a path that cannot be examined counts as 0.
  std::error_code error;
  numericResult_ = !path.empty() && fs::exists(scriptPath(path), error) ? 1 : 0;
}

void TBasicFuncs::doKill(TArgList& arguments) {
  const std::string& path = arguments.string(1).text;
  if (path.empty()) return;
  std::error_code error;
  // Files only: a directory is never removed.
  fs::path file = scriptPath(path);
  // symlink_status looks at the link itself, so a link to a directory passes this test and only
  // the link is removed.
  if (fs::is_directory(fs::symlink_status(file, error))) return;
  // A missing file and a failed removal both give 0.
  numericResult_ = fs::remove(file, error) ? 1 : 0;
}

void TBasicFuncs::doCurrentPath(TArgList&) {
  // The directory as it is and whole: its name's case and length matter.
  std::vector<char> buffer(4096);
  // ERANGE means the path did not fit, so the buffer doubles, from 4096 to 8192 and on. Another
  // error ends the handler without a result.
  while (!::getcwd(buffer.data(), buffer.size())) {
    if (errno != ERANGE) return;
    buffer.resize(buffer.size() * 2);
  }
  stringResult_.text = buffer.data();
}

void TBasicFuncs::doReadFile(TArgList& arguments) {
  const std::string& path = arguments.string(1).text;
  if (path.empty()) return;
  std::ifstream in(scriptPath(path), std::ios::binary);
  if (!in) return;
  // The extra parentheses around the first iterator keep the line from being parsed as a function
  // declaration.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.bad()) stringResult_.text = std::move(text);
}

void TBasicFuncs::doWriteFile(TArgList& arguments) {
  const std::string& path = arguments.string(1).text;
  if (!path.empty()) appendReplacingEofMark(scriptPath(path), arguments.string(2).text);
}

void TBasicFuncs::doFileSelect(TArgList& arguments) {
  // One file type; "*.*" is every file here, also one without a period,
  // and several patterns are separated by blanks.
  std::string pattern = arguments.count() >= 3 ? arguments.string(3).text : std::string();
  std::string label = pattern.empty() ? "All files" : pattern;
  std::string shown = pattern.empty() ? "*" : pattern;
  // The label keeps the script's own spelling: "*.txt;*.doc" is shown as written but filters as
  // "*.txt *.doc".
  for (char& c : shown) c = c == ';' ? ' ' : c;
  if (shown == "*.*") shown = "*";
  // The initial name's directory, the script directory for a bare name.
  fs::path initial = scriptPath(arguments.string(2).text);
  // With a host, a bare name already has the script directory joined on. An empty name stays empty
  // and has no parent, so it takes the second branch.
  std::string directory = initial.has_parent_path() ? initial.parent_path().string()
                          : host()                  ? host()->scriptDirectory()
                                                    : std::string();
  std::unique_ptr<VString> chosen =
      VFileSelect::open(host() ? host()->ownerWindow() : nullptr, VString(arguments.string(1).text), {{label, shown}},
                        directory, initial.filename().string());
  // A null pointer means nothing was chosen, and the result stays as it was.
  if (chosen) stringResult_.text = chosen->str();
}

void TBasicFuncs::doGetProfileInt(TArgList& arguments) {
  const std::string &section = arguments.string(1).text, &key = arguments.string(2).text;
  int fallback = toInt16(arguments.number(3));
  int value = arguments.count() >= 4 ? GetPrivateProfileInt(section, key, fallback, arguments.string(4).text)
                                     : GetProfileInt(section, key, fallback);
  // The script sees an unsigned 16-bit number: a fallback of -1 that comes back unchanged is
  // reported as 65535.
  numericResult_ = static_cast<std::uint16_t>(value);
}

void TBasicFuncs::doGetProfileString(TArgList& arguments) {
  const std::string &section = arguments.string(1).text, &key = arguments.string(2).text;
  const std::string& fallback = arguments.string(3).text;
  constexpr std::size_t kSize = 512;
  stringResult_.text = arguments.count() >= 4
                           ? GetPrivateProfileString(section, key, fallback, arguments.string(4).text, kSize)
                           : GetProfileString(section, key, fallback, kSize);
}

void TBasicFuncs::doShell(TArgList& arguments) {
  int show = arguments.count() >= 2 ? toInt16(arguments.number(2)) : 1;
  numericResult_ = WinExec(arguments.string(1).text, show);
}

void TBasicFuncs::doBeep(TArgList&) { MessageBeep(0); }

void TBasicFuncs::doPrint(TArgList& arguments) {
  const std::string& text = arguments.string(1).text;
  if (text.empty()) return;
  std::string title = arguments.count() >= 2 ? arguments.string(2).text : std::string("Temp");
  PrintOut printing(title.c_str(), host() ? host()->ownerWindow() : nullptr, nullptr);
  numericResult_ = printing.print(text, nullptr, PrintOut::kText);
}

// ---- messages and the permanent values

void TBasicFuncs::doMsgBox(TArgList& arguments) {
  // The conditional makes a temporary string in either case, and binding it to the reference keeps
  // it alive to the end of the handler.
  const std::string& caption = arguments.count() >= 2 ? arguments.string(2).text : std::string();
  int type = arguments.count() >= 3 ? toInt16(arguments.number(3)) : 0;
  unsigned style = MB_OK;
  // The order decides when several icon bits are set. 0x30 contains both 0x20 and 0x10, so it must
  // be tested before them; 0x70 gives the asterisk because 0x40 comes first.
  if (type & 0x40) {
    style |= MB_ICONASTERISK;
  } else if ((type & 0x30) == 0x30) {
    style |= MB_ICONEXCLAMATION;
  } else if (type & 0x20) {
    style |= MB_ICONQUESTION;
  } else if (type & 0x10) {
    style |= MB_ICONSTOP;
  }
  // Both low bits must be set: 3 and 7 give Yes, No and Cancel, 4 gives Yes and No, while 1 or 2
  // alone leaves the plain OK box.
  bool withCancel = (type & 3) == 3;
  if (withCancel || (type & 4)) {
    style |= withCancel ? MB_YESNOCANCEL : MB_YESNO;
    // A box without Cancel keeps Yes as its default.
    if (type & 0x100) {
      style |= MB_DEFBUTTON2;
    } else if ((type & 0x200) && withCancel) {
      style |= MB_DEFBUTTON3;
    }
  }
  if (!host()) return;
  int answer = host()->messageBox(arguments.string(1).text, caption, style);
  // No gives 0 and Cancel 1; every other answer, Yes and OK among them, gives -1.
  numericResult_ = answer == IDNO ? 0 : answer == IDCANCEL ? 1 : -1;
}

// The program attaches no store of permanent values: the three functions
// find nothing and keep nothing.
void TBasicFuncs::doPermanent(TArgList&) {}

void TBasicFuncs::doPermanentString(TArgList&) {}

void TBasicFuncs::doPermanentExists(TArgList&) {}
