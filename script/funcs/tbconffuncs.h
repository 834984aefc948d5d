// TBConfFuncs: the interpreter the program runs its scripts with: the
// built-in functions and the 38 conference commands, which act on the main
// frame and are searched first, so its EXIT and PRINT hide the functions of
// those names. The commands wait for the frame's operations; a script that
// gives one gets a script error naming it.
#pragma once

#include "script/funcs/tbasicfuncs.h"

class TBConfFuncs : public TBasicFuncs {
  V_CLASS(TBConfFuncs);

  explicit TBConfFuncs(TScriptHost* host);
  TBConfFuncs();
  ~TBConfFuncs() override;

  static const TKeywordEntry commands[38];

 private:
  void addCommands();
};
