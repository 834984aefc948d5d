// TBasicFuncs: the interpreter with the 47 built-in functions. EXIT, LET,
// REM and TRACE are carried out here; the other rows wait for their
// handlers, and a script that calls one gets a script error naming it.
#pragma once

#include "script/interp/tbasic.h"

class TBasicFuncs : public TBasic {
  V_CLASS(TBasicFuncs);

  explicit TBasicFuncs(TScriptHost* host);
  TBasicFuncs();
  ~TBasicFuncs() override;

  static const TKeywordEntry functions[47];

 private:
  void doExit(TArgList& arguments);
  void doRem(TArgList& arguments);
  void doTrace(TArgList& arguments);
};
