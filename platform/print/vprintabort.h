// VPrintAbort: the small modeless box a print job shows over its owner,
// with a message and a Cancel button. One flag for the whole program says
// whether the current job was cancelled; the print loops call
// printAbortProc between pages, which keeps every window alive and tells
// them whether to go on.
#pragma once

#include "platform/views/kernel/vdialog.h"

class VPrinter;

class VPrintAbort : public VDialog {
  V_CLASS(VPrintAbort);

  // Null caption or message leaves it empty. Clears the flag, shows the
  // box and gives Cancel the focus.
  VPrintAbort(const char* caption, const char* message, VPrinter* printer, VWindow* parent);
  // Sets the flag: a loop still running stops.
  ~VPrintAbort() override;

  void setMessage(const VString& text);
  // Cancel: the caption becomes text 500 and the job is cancelled.
  void cancel() override;
  void close() override { cancel(); }

  static bool aborted() { return aborted_; }

 private:
  static bool aborted_;
};

// Lets the waiting messages through while the job goes on; non-zero to go
// on printing, 0 once the job is cancelled.
int printAbortProc(VPrinter* printer, int code);
