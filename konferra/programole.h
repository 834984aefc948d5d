// The OLE application object as the frame reaches it: the one TOleApp of
// the run, kept in gOleApp while it lives.
#pragma once

#include <memory>
#include <string>

#include "frame/neighbours/tframeole.h"
#include "ole/toleapp.h"

class ProgramOle : public TFrameOle {
 public:
  ProgramOle();
  ~ProgramOle() override;
  ProgramOle(const ProgramOle&) = delete;
  ProgramOle& operator=(const ProgramOle&) = delete;

  int createRootStorage() override { return app_->createRootStorage(); }
  void openLog(const std::string& fileName) override { app_->openLog(fileName); }
  void closeLog() override { app_->closeLog(); }
  bool isLogOpen() override { return app_->isLogOpen(); }
  void appResized(int left, int top, int width, int height) override {
    app_->appResized(left, top, left + width, top + height);
  }
  void frameActivated(bool active) override { app_->frameActivated(active); }
  void freezeLiveObjects() override { app_->freezeLiveObjects(); }
  // No editor holds OLE objects until the OLE editor exists.
  bool isOleEditor(void*) override { return false; }
  int insertObject(void*) override { return 0; }
  int pasteSpecial(void*, int) override { return 0; }

  TOleApp& app() { return *app_; }

 private:
  std::unique_ptr<TOleApp> app_;
};
