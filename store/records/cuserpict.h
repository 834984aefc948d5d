// CUserPict: the part of a user's record that holds the user's picture.
#pragma once

#include <memory>

#include "foundation/pictures/tbitmap.h"
#include "store/records/cuserpart.h"

inline void freePicture(TBitMap* picture) { delete picture; }

class CUserPict : public CUserHoldingPart<TBitMap, freePicture> {
  V_CLASS(CUserPict);

  CUserPict() = default;
  explicit CUserPict(const TUser& user) : CUserHoldingPart(user) {}
  ~CUserPict() override;

  TBitMap* picture() const { return held(); }
  // Replaces the picture; the old one is deleted.
  void setPicture(std::unique_ptr<TBitMap> picture) { hold(std::move(picture)); }
  std::unique_ptr<TBitMap> takePicture() { return release(); }
};
