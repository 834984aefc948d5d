// The password edit: an edit line made with the password style.
#include "windows/controls/teditpassword.h"

V_REGISTER(TEditPassword, "TEditPassword", vCreate<TEditPassword>, &VEditLine::classRecord());

TEditPassword::TEditPassword() = default;

TEditPassword::TEditPassword(const VFrame& frame, VWindow* parent, unsigned style) { create(frame, parent, style); }

TEditPassword::~TEditPassword() = default;
