// Lock bytes over files, for compound files that live in the file system.
#pragma once

#include <string>

#include "platform/ole2/olestorage.h"

// A file by name: made (emptied with STGM_CREATE) or opened. Exclusive
// locks are open-file-description locks, so they hold between processes
// and between two opens in one process. With STGM_DELETEONRELEASE the file
// goes when the last reference does.
HRESULT createFileLockBytes(const char* name, DWORD mode, bool create, ILockBytes** out);
// A new temporary file, mode 0600, in the user's runtime directory
// ($XDG_RUNTIME_DIR, else the system's temporary directory).
HRESULT createTempFileLockBytes(DWORD mode, ILockBytes** out);
// The name of the file under lock bytes made here; empty for others.
std::string fileLockBytesName(ILockBytes* bytes);
