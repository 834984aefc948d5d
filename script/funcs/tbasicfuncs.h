// TBasicFuncs: the interpreter with the 47 built-in functions: strings,
// numbers, the date and time, files, profile keys, programs, printing,
// message boxes, the input dialogs, the permanent values (never attached
// here) and EXIT, LET, REM and TRACE.
#pragma once

#include <string>
#include <vector>

#include "script/interp/tbasic.h"

class TBasicFuncs : public TBasic {
  V_CLASS(TBasicFuncs);

  explicit TBasicFuncs(TScriptHost* host);
  TBasicFuncs();
  ~TBasicFuncs() override;

  static const TKeywordEntry functions[47];

  // A path as the script gives it: a relative one stands in the user's
  // script directory, never in the current (the shared database)
  // directory; as it is without a host.
  std::string scriptPath(const std::string& path) const;
  // The lines of a list file of choices, empty when it cannot be read.
  std::vector<std::string> readListFile(const std::string& path) const;

 private:
  // Strings.
  void doLen(TArgList& arguments);
  void doAsc(TArgList& arguments);
  void doChr(TArgList& arguments);
  void doLCase(TArgList& arguments);
  void doUCase(TArgList& arguments);
  void doLeft(TArgList& arguments);
  void doRight(TArgList& arguments);
  void doMid(TArgList& arguments);
  void doInstr(TArgList& arguments);
  void doCompare(TArgList& arguments);
  void doStrip(TArgList& arguments);
  void doTranslate(TArgList& arguments);
  void doStr(TArgList& arguments);
  void doVal(TArgList& arguments);
  void doWordSpaces(TArgList& arguments);
  // Numbers, the date and the time.
  void doAbs(TArgList& arguments);
  void doSgn(TArgList& arguments);
  void doInt(TArgList& arguments);
  void doRnd(TArgList& arguments);
  void doDate(TArgList& arguments);
  void doTime(TArgList& arguments);
  // Files and the system.
  void doFileExists(TArgList& arguments);
  void doKill(TArgList& arguments);
  void doCurrentPath(TArgList& arguments);
  void doReadFile(TArgList& arguments);
  void doWriteFile(TArgList& arguments);
  void doFileSelect(TArgList& arguments);
  void doGetProfileInt(TArgList& arguments);
  void doGetProfileString(TArgList& arguments);
  void doShell(TArgList& arguments);
  void doBeep(TArgList& arguments);
  void doPrint(TArgList& arguments);
  // Messages and the permanent values.
  void doMsgBox(TArgList& arguments);
  void doPermanent(TArgList& arguments);
  void doPermanentString(TArgList& arguments);
  void doPermanentExists(TArgList& arguments);
  // The input dialogs.
  void doCheckBoxes(TArgList& arguments);
  void doInputBox(TArgList& arguments);
  void doInputBoxes(TArgList& arguments);
  void doListBox(TArgList& arguments);
  void doMultiListBox(TArgList& arguments);
  void doInputListBox(TArgList& arguments);
  void doInputMultiListBox(TArgList& arguments);
  void inputListBox(TArgList& arguments, bool multiple);
  // The interpreter's own.
  void doExit(TArgList& arguments);
  void doRem(TArgList& arguments);
  void doTrace(TArgList& arguments);
};
