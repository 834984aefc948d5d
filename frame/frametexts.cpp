// The class library shows its own texts (the Window menu) from the
// program's string table.
#include <string>

#include "foundation/tstring.h"
#include "platform/views/kernel/vtext.h"

namespace {
std::string tableText(unsigned id) { return resString(static_cast<std::uint16_t>(id)); }
[[maybe_unused]] const VTextSource gPrevious = vSetTextSource(tableText);
}  // namespace
