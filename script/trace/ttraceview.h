// TTraceView: a trace window, a child window of the main frame captioned
// "Trace - (Untitled)" that holds a ControlTTY. It belongs to the frame's
// window tree and outlives the run that opened it; interpreters hold it
// only weakly, and closing it ends their hold at once.
#pragma once

#include <memory>

#include "platform/views/kernel/vmdi.h"
#include "script/trace/controltty.h"

class TTraceView : public VMdiView {
 public:
  // In the lower right quarter of the frame's client area, on top.
  explicit TTraceView(VMdiAppView* frame);
  ~TTraceView() override;

  // What the interpreter writes to; expired once the user closed the
  // window.
  std::weak_ptr<TTraceOutput> output() const { return live_; }
  ControlTTY* text() const { return text_.get(); }

  // The window may always close; from now on nobody writes to it.
  int closeQuery() override;

 private:
  std::unique_ptr<ControlTTY> text_;
  // Owns nothing: its only use is the weak references handed out.
  std::shared_ptr<TTraceOutput> live_;
};
