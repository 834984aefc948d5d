// ControlTTY: the text of a trace window, a multi-line editor with both
// scroll bars to which trace lines are added at the end.
#pragma once

#include "platform/views/kernel/vtexteditor.h"
#include "script/host/tscripthost.h"

class ControlTTY : public VTextEditor, public TTraceOutput {
  V_CLASS(ControlTTY);

  // Fills the parent; holds the latest kLines lines.
  explicit ControlTTY(VWindow* parent);
  ControlTTY();
  ~ControlTTY() override;

  enum : int { kLines = 10000 };

  void append(const std::string& text) override;
};
