// The recording help sink.
#include "platform/help/helprecorder.h"

// Swaps in a handler that captures this, records each request and claims it; the destructor puts
// the previous handler back.
HelpRecorder::HelpRecorder()
    : previous_(setWinHelpHandler(
          [this](void*, const std::string& file, unsigned command, std::uint32_t context, const std::string& key) {
            requests.push_back({file, command, context, key});
            return true;
          })) {}

HelpRecorder::~HelpRecorder() { setWinHelpHandler(std::move(previous_)); }
