// A WinHelp sink for tests: records every request and serves it, in place
// of the help window, for its lifetime.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/winhelp.h"

class HelpRecorder {
 public:
  struct Request {
    std::string file;
    unsigned command;
    std::uint32_t context;
    std::string key;
  };
  HelpRecorder();
  ~HelpRecorder();
  HelpRecorder(const HelpRecorder&) = delete;
  HelpRecorder& operator=(const HelpRecorder&) = delete;

  std::vector<Request> requests;

 private:
  WinHelpHandler previous_;
};
