// Opening an object's file with the desktop: a private copy of the bytes
// (mode 0600, in a directory only the user may enter) handed to the
// desktop's opener, `xdg-open` found in PATH; never a file the desktop
// would run rather than open.
#pragma once

#include <string>

#include "platform/ole2/olebase.h"

// Whether the desktop would run a file of that name and content (a desktop
// entry, a script, a program or a shared library) instead of opening it.
bool oleDesktopWouldRun(const std::string& fileName, const std::string& bytes);

// The user's private directory of copies (made 0700 when missing), or
// empty when none can be had.
std::string olePrivateCopyDirectory();

// Writes the bytes as a new copy named after the file (its last part only)
// in a directory of its own inside the private one; the copy's path, or
// empty.
std::string oleWritePrivateCopy(const std::string& fileName, const std::string& bytes);

// Hands the file to `xdg-open` (no shell); fails when it cannot start.
HRESULT oleOpenWithDesktop(const std::string& path);
