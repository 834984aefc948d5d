// The application interface for window tests: the status bar's message box
// records the texts shown, and the object is gApp for its lifetime.
#pragma once

#include <string>
#include <vector>

#include "foundation/tapp.h"

class StatusRecorder : public TStatusMessages {
 public:
  void showMessage(const VString& text) override { shown.push_back(text.str()); }
  void clearMessage() override { shown.push_back(""); }
  std::vector<std::string> shown;
};

class RecordingApp : public TApp {
 public:
  RecordingApp() {
    setStatusBar(&status);
    gApp = this;
  }
  ~RecordingApp() override { gApp = nullptr; }
  StatusRecorder status;
};
