// Registered window messages and sending one to a window of the program:
// what other libraries (the OLE user interface) use to reach the window
// that owns their dialogs.
#pragma once

#include <cstdint>
#include <string_view>

// The same number for the same name (without regard to case), from
// 0xC000, shared with the registered clipboard formats as the window
// system shares them; 0 for an empty name.
unsigned RegisterWindowMessage(std::string_view name);

// Delivers the message at once to the window when it takes messages (a
// VMessageTarget, such as the editors); 1 when it was delivered, 0 when
// the window takes none.
std::intptr_t SendMessage(void* window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
