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
  bool isOleEditor(void* item) override;
  int insertObject(void* item) override;
  int pasteSpecial(void* item, int mode) override;

  TOleApp& app() { return *app_; }

 private:
  std::unique_ptr<TOleApp> app_;
};
