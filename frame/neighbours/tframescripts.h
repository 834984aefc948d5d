// What the frame needs of the script language: running a script text, as
// toolbar buttons do, with the frame's conference commands.
#pragma once

#include "platform/views/core/vstring.h"

class CTopView;

class TFrameScripts {
 public:
  virtual ~TFrameScripts();
  // Runs the text's SUB MAIN, or the whole text when it has none.
  virtual void runScript(CTopView& frame, const VString& text) = 0;
  // The same for a text another program sent, which may run only so long;
  // without a limit of its own, as runScript.
  virtual void runSentScript(CTopView& frame, const VString& text);
  // Whether the text starts with a word the interpreter with the frame's
  // conference commands knows (a statement, function, conference command
  // or an assignment).
  virtual bool knowsKeyword(CTopView& frame, const VString& text) = 0;
};
