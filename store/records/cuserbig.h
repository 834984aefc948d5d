// CUserBig: the part of a user's record that holds the user's toolbar
// layout, the button list exactly as the toolbar hands it over.
#pragma once

#include <memory>

#include "platform/views/core/vcollect.h"
#include "store/records/cuserpart.h"

// The list goes with its buttons.
inline void freeButtonList(VOrdCollect* buttons) { freeWithContents(buttons); }

class CUserBig : public CUserHoldingPart<VOrdCollect, freeButtonList> {
  V_CLASS(CUserBig);

  CUserBig() = default;
  explicit CUserBig(const TUser& user) : CUserHoldingPart(user) {}
  ~CUserBig() override;

  VOrdCollect* buttons() const { return held(); }
  // Replaces the list; the old one is freed with its buttons.
  void setButtons(std::unique_ptr<VOrdCollect> buttons) { hold(std::move(buttons)); }
  // Hands the list (and its buttons) to the caller; the part holds none.
  std::unique_ptr<VOrdCollect> takeButtons() { return release(); }
};
