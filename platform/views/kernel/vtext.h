// The texts that the class library shows itself (the Window menu) come
// from the program's string table, which the program hands in as a source.
#pragma once

#include <string>

#include "platform/views/core/vstring.h"

using VTextSource = std::string (*)(unsigned id);

// Installs the source (null: none); returns the previous one.
VTextSource vSetTextSource(VTextSource source);
// The source's text of the id; empty without a source.
VString vText(unsigned id);
