// What the interpreter needs of the program around it: message boxes over
// the owner window, the user's error log, trace windows and the user's
// script directory. The program's host works over the main frame; tests
// record instead.
#pragma once

#include <memory>
#include <string>

class VWindow;

// Where trace lines go: a trace window, or what a test keeps.
class TTraceOutput {
 public:
  virtual ~TTraceOutput();
  // Puts the text at the end of what the window holds.
  virtual void append(const std::string& text) = 0;
};

class TScriptHost {
 public:
  virtual ~TScriptHost();
  // A modal message box over the owner window; the button pressed.
  virtual int messageBox(const std::string& text, const std::string& caption, unsigned style) = 0;
  // Appends one entry, its line end included, to the user's error log.
  virtual void appendErrorLog(const std::string& entry) = 0;
  // Opens a new trace window; empty when none can be opened. The window
  // belongs to the owner's window tree, so the reference expires when the
  // user closes it.
  virtual std::weak_ptr<TTraceOutput> openTraceWindow() = 0;
  // The user's own script directory, made when missing.
  virtual std::string scriptDirectory() = 0;
  // The window that the script's dialogs belong to; null for none.
  virtual VWindow* ownerWindow() = 0;

  // Asked every so many statements: whether the run must stop now. The
  // host may meanwhile tell whoever else asks for the program that it is
  // busy; nothing else of the program runs. A host that knows no reason
  // lets every run go on.
  enum class Interruption { kNone, kBreak, kTimeUp };
  virtual Interruption interruption();
};
