// Key code conversion.
#include "platform/views/kernel/vkeys.h"

#include <Qt>
#include <array>
#include <utility>

namespace {

// Keys whose virtual-key code is not their character.
constexpr std::array<std::pair<int, int>, 16> kNamed = {{
    {Qt::Key_Backspace, VK_BACK},
    {Qt::Key_Tab, VK_TAB},
    {Qt::Key_Return, VK_RETURN},
    {Qt::Key_Enter, VK_RETURN},
    {Qt::Key_Escape, VK_ESCAPE},
    {Qt::Key_Space, VK_SPACE},
    {Qt::Key_PageUp, VK_PRIOR},
    {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_End, VK_END},
    {Qt::Key_Home, VK_HOME},
    {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, VK_RIGHT},
    {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Insert, VK_INSERT},
    {Qt::Key_Delete, VK_DELETE},
}};

// Letters, digits and F1 to F12 run without gaps in both numberings, so each maps by its offset:
// Qt::Key_C is 2 past Key_A and gives 'A' + 2 = 0x43. Everything else needs a row in kNamed, and 0
// means no code.
int virtualKey(int qtKey) {
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 'A' + (qtKey - Qt::Key_A);
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return '0' + (qtKey - Qt::Key_0);
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return VK_F1 + (qtKey - Qt::Key_F1);
  for (auto [qt, vk] : kNamed) {
    if (qt == qtKey) return vk;
  }
  return 0;
}

int qtKeyOf(int vk) {
  if (vk >= 'A' && vk <= 'Z') return Qt::Key_A + (vk - 'A');
  if (vk >= '0' && vk <= '9') return Qt::Key_0 + (vk - '0');
  if (vk >= VK_F1 && vk <= VK_F12) return Qt::Key_F1 + (vk - VK_F1);
  // The first row with the code wins. VK_RETURN stands in two rows, so it comes back as
  // Key_Return, never Key_Enter, as long as Key_Return is listed first.
  for (auto [qt, code] : kNamed) {
    if (code == vk) return qt;
  }
  return 0;
}

}  // namespace

int vKeyFromQt(int qtKey, int qtModifiers) {
  int vk = virtualKey(qtKey);
  if (!vk) return 0;
  // The modifier bits lie above K_KeyMask and cannot disturb the key: Ctrl+F4 is 0x73 | 0x2000 =
  // 0x2073.
  if (qtModifiers & Qt::ControlModifier) vk |= K_Ctrl;
  if (qtModifiers & Qt::AltModifier) vk |= K_Alt;
  if (qtModifiers & Qt::ShiftModifier) vk |= K_Shift;
  return vk;
}

int vKeyToQt(int keyCode) {
  // The modifiers must be masked off first, or no range or row would match: 0x2073 is looked up as
  // 0x73.
  int key = qtKeyOf(keyCode & K_KeyMask);
  if (!key) return 0;
  if (keyCode & K_Ctrl) key |= Qt::ControlModifier;
  if (keyCode & K_Alt) key |= Qt::AltModifier;
  if (keyCode & K_Shift) key |= Qt::ShiftModifier;
  return key;
}
