// Key codes of the class library: the Windows virtual key plus 0x2000 for
// Ctrl, 0x1000 for Alt and 0x4000 for Shift, and their conversion from and
// to Qt's keys.
#pragma once

inline constexpr int K_Alt = 0x1000;
inline constexpr int K_Ctrl = 0x2000;
inline constexpr int K_Shift = 0x4000;
inline constexpr int K_KeyMask = 0x0FFF;

inline constexpr int VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_ESCAPE = 0x1B, VK_SPACE = 0x20;
inline constexpr int VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24;
inline constexpr int VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28;
inline constexpr int VK_INSERT = 0x2D, VK_DELETE = 0x2E;
inline constexpr int VK_F1 = 0x70, VK_F2 = 0x71, VK_F3 = 0x72, VK_F4 = 0x73, VK_F5 = 0x74, VK_F6 = 0x75;
inline constexpr int VK_F7 = 0x76, VK_F8 = 0x77, VK_F9 = 0x78, VK_F10 = 0x79, VK_F11 = 0x7A, VK_F12 = 0x7B;

// The code of a Qt key (Qt::Key) with its modifiers (Qt::KeyboardModifiers
// as an int); 0 for keys the class library has no code for.
int vKeyFromQt(int qtKey, int qtModifiers);
// The Qt key combination (a QKeyCombination as an int) of a code; 0 when
// the code names no key.
int vKeyToQt(int keyCode);
