// Starting another program, as WinExec does: the command line's first word
// is the program and the others its arguments (double quotes group words);
// no shell reads the line, so its characters mean nothing more.
#pragma once

#include <string_view>

// The results a caller tests: 32 and above means the program started.
enum : unsigned { kWinExecStarted = 33, kWinExecFileNotFound = 2 };

// Starts the program detached from this one; the show mode (1 a normal
// window) is for the window system, which places the new program's windows
// itself here. kWinExecStarted or kWinExecFileNotFound.
unsigned WinExec(std::string_view commandLine, int show);
