// The help request switch.
#include "platform/win/winhelp.h"

namespace {
// Passes help requests to one replaceable handler, created empty on first use; while it is empty
// WinHelp returns false, and setWinHelpHandler hands back the previous one for restoring.
WinHelpHandler& handler() {
  static WinHelpHandler installed;
  return installed;
}
}  // namespace

WinHelpHandler setWinHelpHandler(WinHelpHandler next) {
  WinHelpHandler old = std::move(handler());
  handler() = std::move(next);
  return old;
}

bool WinHelp(void* window, const std::string& file, unsigned command, std::uint32_t context, const std::string& key) {
  return handler() ? handler()(window, file, command, context, key) : false;
}
