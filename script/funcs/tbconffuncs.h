// TBConfFuncs: the interpreter the program runs its scripts with: the
// built-in functions and the 38 conference commands, which act on the main
// frame (the owner) and are searched first, so its EXIT and PRINT hide the
// functions of those names. Each command calls one operation of the frame;
// what the operation answers is ignored, and the result registers stay
// empty, except OPENTOPIC's, which is whether the topic's window showed.
#pragma once

#include "frame/window/ctopview.h"
#include "script/funcs/tbasicfuncs.h"

class Conference;

class TBConfFuncs : public TBasicFuncs {
  V_CLASS(TBConfFuncs);

  // Without an owner the commands do nothing.
  explicit TBConfFuncs(TScriptHost* host, CTopView* owner = nullptr);
  TBConfFuncs();
  ~TBConfFuncs() override;

  static const TKeywordEntry commands[38];
  CTopView* owner() const { return owner_; }

 protected:
  // The frame's operations as the commands reach them, each once.
  virtual int callFrame(CTopView::Command command);
  // Shows the topic's window: no comment to go to, a minimised frame
  // restored.
  virtual int showTopic(Conference& topic);
  // One PostMaster run without a progress window, restarting it first.
  virtual void checkMail();

 private:
  void addCommands();
  template <CTopView::Command C>
  void frameCommand(TArgList& arguments);
  void doCheckMail(TArgList& arguments);
  void doExit(TArgList& arguments);
  void doOpenTopic(TArgList& arguments);

  CTopView* owner_ = nullptr;
};
