// The program's pictures, compiled in as the bytes of their files (BMP or
// PNG), found by name without regard to case.
#pragma once

#include "resources/embedded.h"

using KPictureEntry = KEmbeddedFile;

// The picture of that name, or null.
const KPictureEntry* kFindPicture(const char* name);
