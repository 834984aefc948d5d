// VNotifier: the one message loop of the program over Qt's event loop. It
// owns the dispatch depth, yield, posted messages, the message filter and
// the windows' message hooks, the input tracker behind the idle test, the
// global accelerators and the wait cursor.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "platform/views/kernel/vcallback.h"

class VPopupMenu;

// What the message filter and the message hooks see of one event.
struct VEvent {
  // kChildMouseDown: a button went down in a window inside this one (an
  // object's own window in an editor, say).
  enum Kind {
    kOther,
    kKeyDown,
    kKeyUp,
    kMouseDown,
    kMouseUp,
    kMouseMove,
    kClose,
    kActivate,
    kDeactivate,
    kChildMouseDown
  };
  Kind kind = kOther;
  int key = 0;       // key code (vkeys.h) of a key event
  int x = 0, y = 0;  // mouse position in the receiving window
};

// The object to which the loop offers every input event first.
class VMessageFilter {
 public:
  virtual ~VMessageFilter();
  // True when the filter took the event; it then goes no further.
  virtual bool filterMessage(const VEvent& event) = 0;
};

// An object active in place inside one of the program's windows: the
// loop offers it every key message before the accelerators take theirs.
class VKeyTaker {
 public:
  virtual ~VKeyTaker();
  // True when the object took the key; it then goes no further.
  virtual bool translateKey(const VEvent& event) = 0;
};

// Receives posted messages. Messages still waiting when it is destroyed
// are dropped, never delivered to a dead object.
class VMessageTarget {
 public:
  VMessageTarget();
  virtual ~VMessageTarget();
  VMessageTarget(const VMessageTarget&) = delete;
  VMessageTarget& operator=(const VMessageTarget&) = delete;
  virtual void postedMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) = 0;
};

class VNotifier {
 public:
  static VNotifier& instance();
  VNotifier(const VNotifier&) = delete;
  VNotifier& operator=(const VNotifier&) = delete;

  // The main loop; returns the code handed to quit.
  int run();
  // Ends the main loop with the code. Asked from inside a modal dialog or
  // a yield, the main loop ends once control is back in it; asked before
  // run, run returns at once.
  void quit(int code);
  bool isRunning() const { return running_; }
  int exitCode() const { return exitCode_; }

  // One pass over the waiting events.
  void yield();
  // Waits up to the bound for an event, then handles what is waiting; for
  // "until ..." loops that must not spin.
  void waitYield(int maxMilliseconds);
  // 1 in the main loop; each modal dialog and each yield adds one; 0
  // outside every loop.
  int dispatchDepth() const;

  // Queues a message for the target; messages arrive in the order posted,
  // also inside nested loops.
  void post(VMessageTarget* target, unsigned message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);

  // With the hook mode on, every event for one of the program's windows
  // goes to that window's message hook first.
  void setMessageHookMode(bool on) { hookMode_ = on; }
  bool messageHookMode() const { return hookMode_; }
  // Installs the message filter (null: none); returns the previous one.
  VMessageFilter* setMessageFilter(VMessageFilter* filter);
  VMessageFilter* messageFilter() const { return filter_; }

  // Whether keyboard or mouse-button input came since the last look; the
  // look clears it.
  bool takeInputSeen();
  // The clock's time (milliseconds) of the last keyboard or mouse-button
  // input; the clock is injectable for tests.
  std::int64_t lastInputTime() const { return lastInput_; }
  void setClock(std::function<std::int64_t()> clock);
  std::int64_t now() const;

  // The global accelerators: a key code bound to a callback. They do not
  // fire while a modal box or dialog is up.
  void addAccelerator(int keyCode, VCallback action);
  void removeAccelerator(int keyCode);
  // Drops every accelerator bound to the client.
  void removeAccelerators(const void* client);
  bool hasAccelerator(int keyCode) const { return accelerators_.count(keyCode) != 0; }
  // Runs the accelerator of the key as a key press would; false when none
  // fired.
  bool fireAccelerator(int keyCode);

  // The object active in place (null: none). Key messages reach it after
  // the MDI system keys (which stay the frame's) and before every other
  // accelerator.
  void setActiveObject(VKeyTaker* object) { activeObject_ = object; }
  VKeyTaker* activeObject() const { return activeObject_; }
  // Whether the key is one the window system's MDI keeps for its frame.
  static bool isMdiSystemKey(int keyCode);

  // The wait cursor, nested: shown from the first begin to the last end.
  void beginWait();
  void endWait();
  bool isWaiting() const { return waits_ > 0; }

  // Told when the program becomes the active application (true) or stops
  // being it (false); null: nobody. Returns the previous handler.
  // Menu command numbers for items made while the program runs: `count`
  // consecutive ones, never handed out twice.
  int takeCommandNumbers(int count);

  std::function<void(bool)> setActivationHandler(std::function<void(bool)> handler);
  bool isApplicationActive() const { return appActive_; }

  // The Window menu of the MDI frame, under which the children are listed.
  void setMdiWindowMenu(VPopupMenu* menu) { windowMenu_ = menu; }
  VPopupMenu* mdiWindowMenu() const { return windowMenu_; }

  // Internal: the event filter's view of input and the posted queue.
  class Hooks;

 private:
  VNotifier();
  ~VNotifier();
  void install();
  bool isActiveNow() const;
  void lookAtActivation();

  friend class Hooks;
  friend class VMessageTarget;
  int loops_ = 0;  // our own loops: the main loop and yields
  bool running_ = false;
  bool quitAsked_ = false;
  int exitCode_ = 0;
  bool hookMode_ = false;
  VMessageFilter* filter_ = nullptr;
  bool inputSeen_ = false;
  std::int64_t lastInput_ = 0;
  std::function<std::int64_t()> clock_;
  std::map<int, VCallback> accelerators_;
  VKeyTaker* activeObject_ = nullptr;
  int waits_ = 0;
  VPopupMenu* windowMenu_ = nullptr;
  int nextCommand_ = 0x8000;
  std::function<void(bool)> activation_;
  bool appActive_ = false;
  void* mainLoop_ = nullptr;
  std::unique_ptr<Hooks> hooks_;
};

// Shows the wait cursor for its lifetime.
class VWaitCursor {
 public:
  VWaitCursor() { VNotifier::instance().beginWait(); }
  ~VWaitCursor() { VNotifier::instance().endWait(); }
  VWaitCursor(const VWaitCursor&) = delete;
  VWaitCursor& operator=(const VWaitCursor&) = delete;
};
