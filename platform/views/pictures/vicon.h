// VIcon: an icon: one of the desktop's standard icons or one of the
// program's own icon pictures; and a window's icon.
#pragma once

#include <memory>

#include "platform/views/core/vobject.h"

class QIcon;
class VBitMap;
class VPort;
class VWindow;

// The stock icons by their Windows numbers.
enum : int {
  IDI_APPLICATION = 32512,
  IDI_HAND = 32513,
  IDI_QUESTION = 32514,
  IDI_EXCLAMATION = 32515,
  IDI_ASTERISK = 32516,
};

class VIcon : public VObject {
  V_CLASS(VIcon);

  VIcon();
  ~VIcon() override;
  VIcon(const VIcon&) = delete;
  VIcon& operator=(const VIcon&) = delete;

  // Loads a stock icon; false and no icon for any other number, or when no
  // application style is there to give one.
  bool loadStock(int id);
  // One of the program's pictures, with its transparent parts; false and
  // no icon when there is no such picture.
  bool loadPicture(const char* name);
  bool isEmpty() const { return icon_ == nullptr; }
  // Draws the icon at its standard size (32 × 32).
  bool draw(VPort& port, int x, int y) const;
  const QIcon* icon() const { return icon_.get(); }

 private:
  std::unique_ptr<QIcon> icon_;
};

// The icon the window system shows for the top-level window, as the
// picture shows it; an empty picture changes nothing.
void vSetWindowIcon(VWindow& window, const VBitMap& picture);
