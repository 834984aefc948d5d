// The application object over QApplication.
#include "platform/views/kernel/vapplication.h"

#include <QApplication>

VApplication::VApplication(int& argc, char** argv) : app_(std::make_unique<QApplication>(argc, argv)) {
  // The program ends when its main loop does, not with its last window.
  app_->setQuitOnLastWindowClosed(false);
}

VApplication::~VApplication() = default;
