// Stock icons by code.
#include "foundation/pictures/ticon.h"

// Turns a code from 1 to 5 into a system icon; code 3 takes kStock[2], the question mark.
TIcon::TIcon(int code) {
  static const int kStock[] = {IDI_APPLICATION, IDI_ASTERISK, IDI_QUESTION, IDI_EXCLAMATION, IDI_HAND};
  if (code >= 1 && code <= 5) loadStock(kStock[code - 1]);
}

TIcon::~TIcon() = default;

V_REGISTER(TIcon, "TIcon", vCreate<TIcon>, &VIcon::classRecord());
