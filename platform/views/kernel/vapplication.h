// VApplication: the window system's application object, made once by the
// program's main before any window and kept until the program ends.
#pragma once

#include <memory>

class QApplication;

class VApplication {
 public:
  // Takes the window system's own switches out of the command line.
  VApplication(int& argc, char** argv);
  ~VApplication();
  VApplication(const VApplication&) = delete;
  VApplication& operator=(const VApplication&) = delete;

 private:
  std::unique_ptr<QApplication> app_;
};
