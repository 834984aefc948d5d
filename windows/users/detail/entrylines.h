// How the dialogs about users list a directory entry: the pen name and the
// short login name, a group's mark, the e-mail mark and the moderator's.
// And copies of entries, groups as groups.
#pragma once

#include <memory>

#include "platform/views/core/vstring.h"

class CTopView;
class TUser;

// `mailMark` adds " [E-mail]" for a user whose mail flag is set.
VString entryLine(const CTopView& frame, const TUser& entry, const VString& moderator, bool mailMark);
bool isGroup(const TUser& entry);
std::unique_ptr<TUser> copyEntry(const TUser& entry);
// Login names are stored in upper case; a moderator's name may have been
// typed otherwise.
bool sameName(const VString& a, const VString& b);
