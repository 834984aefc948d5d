// The state of a key as the keyboard has it at this moment, not as the
// queue of input events will tell it later: what a long run of the
// program's own reads while it lets no events through.
#pragma once

#include <functional>

// Ctrl+Break.
inline constexpr int VK_CANCEL = 0x03;

// The high bit (0x8000) is set while the key is down. Only VK_CANCEL is
// read from the keyboard (an X display); every other key, and every key
// where there is no such display, reads as up.
short GetAsyncKeyState(int virtualKey);
// Replaces where the state comes from (null: the keyboard again); for
// tests. Returns the previous source.
std::function<short(int)> setAsyncKeyStateSource(std::function<short(int)> source);
