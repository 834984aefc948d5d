// What tests of conversations between programs share: a runtime directory
// of the test's own, so that no socket goes where the user's programs are,
// and a way to be the other program while this thread serves.
#pragma once

#include <chrono>
#include <cstdlib>
#include <future>
#include <optional>
#include <string>

#include "platform/views/kernel/vnotifier.h"
#include "tests/support/tempdir.h"

// XDG_RUNTIME_DIR names the directory while the object lives.
class RuntimeDir : public TempDir {
 public:
  RuntimeDir() : TempDir("dde-runtime") {
    if (const char* before = std::getenv("XDG_RUNTIME_DIR")) before_ = before;
    setenv("XDG_RUNTIME_DIR", path().c_str(), 1);
  }
  ~RuntimeDir() {
    if (before_) setenv("XDG_RUNTIME_DIR", before_->c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
  }

 private:
  std::optional<std::string> before_;
};

// Runs the other program's part on a thread of its own while this thread
// goes on handling events; its result.
template <class F>
auto serving(F body) {
  auto future = std::async(std::launch::async, body);
  while (future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
    VNotifier::instance().waitYield(5);
  }
  return future.get();
}
