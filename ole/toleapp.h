// The OLE application object: one per run, reached through gOleApp. So far
// it keeps the OLE event log that every OLE part writes to; the start, the
// clipboard formats, the live objects and the in-place frame come with it
// later.
#pragma once

#include <string_view>

#include "ole/toleeventlog.h"
#include "platform/ole2/oleobjects.h"

class TOleApp {
 public:
  TOleApp() = default;
  ~TOleApp();
  TOleApp(const TOleApp&) = delete;
  TOleApp& operator=(const TOleApp&) = delete;

  bool openLog(std::string_view path) { return log_.open(path); }
  bool closeLog() { return log_.close(); }
  bool isLogOpen() const { return log_.isOpen(); }
  void logEvent(std::string_view text, bool openLevel) { log_.event(text, openLevel); }
  TOleEventLog& log() { return log_; }

  // The in-place frame's active object: the previous one released, the new
  // one kept; the status bar announces it.
  HRESULT SetActiveObject(IOleInPlaceActiveObject* object, const char* name);
  IOleInPlaceActiveObject* activeObject() const { return activeObject_; }

 private:
  TOleEventLog log_;
  IOleInPlaceActiveObject* activeObject_ = nullptr;
};

extern TOleApp* gOleApp;

// The OLE parts' way into the event log; silent without an application
// object.
void oleLog(std::string_view text, bool openLevel = false);
void oleLogCloseLevel();
void oleLogResult(std::string_view text, HRESULT hr);
