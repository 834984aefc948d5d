// TWindow: gives a window a status-line text and a help context, handed to
// the application interface when the window becomes active.
#pragma once

#include <cstdint>

#include "platform/views/core/vstring.h"

class TWindow {
 public:
  TWindow() = default;
  ~TWindow() = default;

  void setStatusText(const VString& text) { statusText_ = text; }
  const VString& statusText() const { return statusText_; }
  void setHelpContext(std::int32_t context) { helpContext_ = context; }
  std::int32_t helpContext() const { return helpContext_; }
  // Shows the status text (also an empty one) and makes the help context
  // the current one.
  void activate();
  void deactivate() {}

  static const VClass& classRecord();

 private:
  VString statusText_;
  std::int32_t helpContext_ = 0;
};
