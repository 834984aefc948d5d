// NumericV: one number as an object, the value the permanent values keep
// for PERMANENT; archived as the double alone.
#pragma once

#include "platform/views/core/vobject.h"

class NumericV : public VObject {
  V_CLASS(NumericV);

  NumericV() = default;
  explicit NumericV(double value) : value(value) {}
  ~NumericV() override;

  void getFrom(VArchiver& archive) override;
  void putTo(VArchiver& archive) const override;

  double value = 0;
};
