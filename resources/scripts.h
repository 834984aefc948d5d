// The program's own script files, compiled in as the bytes of their texts,
// found by file name ("NAME.mac") without regard to case.
#pragma once

#include "resources/embedded.h"

using KScriptEntry = KEmbeddedFile;

// The script file of that name, or null.
const KScriptEntry* kFindScript(const char* name);
