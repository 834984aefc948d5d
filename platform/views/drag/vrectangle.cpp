// Rectangles.
#include "platform/views/drag/vrectangle.h"

#include <algorithm>

// Keeps four corners with the right and bottom edges outside, and routes moves and resizes through
// the virtual set(), so a subclass that overrides it sees these changes too.
V_REGISTER(VRectangle, "VRectangle", vCreate<VRectangle>, &VObject::classRecord());

VRectangle::~VRectangle() = default;

void VRectangle::set(int left, int top, int right, int bottom) {
  left_ = left;
  top_ = top;
  right_ = right;
  bottom_ = bottom;
}

void VRectangle::offset(int dx, int dy) { set(left_ + dx, top_ + dy, right_ + dx, bottom_ + dy); }

bool VRectangle::contains(int x, int y) const { return x >= left_ && x < right_ && y >= top_ && y < bottom_; }

// Negative sizes are stored as given and make isEmpty() true.
void VRectangle::resize(int width, int height) { set(left_, top_, left_ + width, top_ + height); }

VRectangle VRectangle::united(const VRectangle& other) const {
  // An empty rectangle counts by its corners: (0,0,0,0) united with (10,10,20,20) gives
  // (0,0,20,20).
  return VRectangle(std::min(left_, other.left_), std::min(top_, other.top_), std::max(right_, other.right_),
                    std::max(bottom_, other.bottom_));
}

bool VRectangle::isEqual(const VObject* other) const {
  if (!other || !other->isKindOf(classRecord())) return false;
  const auto* r = static_cast<const VRectangle*>(other);
  return left_ == r->left_ && top_ == r->top_ && right_ == r->right_ && bottom_ == r->bottom_;
}
