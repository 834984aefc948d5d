// WinHelp: the help requests of the program. The help window is installed
// by the help layer; until then requests are only counted as refused.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

enum : unsigned {
  HELP_CONTEXT = 0x0001,
  HELP_QUIT = 0x0002,
  HELP_HELPONHELP = 0x0004,
  HELP_KEY = 0x0101,
  HELP_PARTIALKEY = 0x0105,
};

// window, help file, command, context number, keyword; true when served.
using WinHelpHandler = std::function<bool(void* window, const std::string& file, unsigned command,
                                          std::uint32_t context, const std::string& key)>;

WinHelpHandler setWinHelpHandler(WinHelpHandler handler);
bool WinHelp(void* window, const std::string& file, unsigned command, std::uint32_t context,
             const std::string& key = {});
