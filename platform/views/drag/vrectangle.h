// VRectangle: a rectangle of integer corners, right and bottom outside it,
// as window and picture positions are kept.
#pragma once

#include "platform/views/core/vobject.h"

class VRectangle : public VObject {
  V_CLASS(VRectangle);

  VRectangle() = default;
  VRectangle(int left, int top, int right, int bottom) : left_(left), top_(top), right_(right), bottom_(bottom) {}
  VRectangle(const VRectangle&) = default;
  VRectangle& operator=(const VRectangle&) = default;
  ~VRectangle() override;

  // The operations subclasses may refine.
  virtual void set(int left, int top, int right, int bottom);
  // Moves by dx, dy.
  virtual void offset(int dx, int dy);
  // Whether the point lies inside: left and top count, right and bottom not.
  virtual bool contains(int x, int y) const;
  // A new size; the top-left corner stays.
  virtual void resize(int width, int height);

  int left() const { return left_; }
  int top() const { return top_; }
  int right() const { return right_; }
  int bottom() const { return bottom_; }
  int width() const { return right_ - left_; }
  int height() const { return bottom_ - top_; }
  bool isEmpty() const { return right_ <= left_ || bottom_ <= top_; }
  // The smallest rectangle that holds both.
  VRectangle united(const VRectangle& other) const;

  // Equal corners.
  bool isEqual(const VObject* other) const override;

 private:
  int left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
};
