// How a user's information dialog reaches the mail settings of the user
// (the mail gateway's dialog, which lives above these windows): set by the
// program; while it is unset the E-mail button stays greyed.
#pragma once

#include <functional>

class CTopView;
class TUser;
class VWindow;

using UserMailSettings = std::function<void(VWindow* owner, CTopView& frame, TUser* entry, bool readOnly)>;
UserMailSettings& userMailSettings();
