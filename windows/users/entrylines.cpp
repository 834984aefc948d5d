// The lines of directory entries in the user and member lists.
#include "windows/users/detail/entrylines.h"

#include "foundation/tstring.h"
#include "frame/window/ctopview.h"
#include "platform/win/winstring.h"
#include "store/directory/tuser.h"
#include "store/manager/confmanager.h"
#include "store/records/cuserquick.h"
#include "store/server/server.h"

// Builds the text line by which a directory entry appears in a list, and copies entries without
// losing their kind. Whether an entry is a group is read from its class record, and both the
// copying and the line building branch on that answer.
bool isGroup(const TUser& entry) { return entry.isKindOf(TUserGroup::classRecord()); }

// A group has to be copied as a TUserGroup: built as a plain TUser, the copy would lose its group
// part and isGroup would no longer recognise it.
std::unique_ptr<TUser> copyEntry(const TUser& entry) {
  if (isGroup(entry)) return std::make_unique<TUserGroup>(static_cast<const TUserGroup&>(entry));
  return std::make_unique<TUser>(entry);
}

bool sameName(const VString& a, const VString& b) { return lstrcmpi(a.view(), b.view()) == 0; }

VString entryLine(const CTopView& frame, const TUser& entry, const VString& moderator, bool mailMark) {
  std::unique_ptr<VString> trimmed = frame.trimAddress(entry.name());
  std::string shortName = trimmed ? trimmed->str() : entry.name().str();
  std::string line;
  ConfManager* manager = frame.server() ? frame.server()->manager() : nullptr;
  std::unique_ptr<CUserQuick> quick = manager && !isGroup(entry) ? manager->getUQuick(entry.id()) : nullptr;
  if (quick) line = quick->penName().str();
  // Pen name "Ann" with short name "ASMITH" gives "Ann  (ASMITH)"; when both are equal the name
  // stands once, and without a record or pen name the short name stands alone.
  if (!quick || line != shortName) line += line.empty() ? shortName : "  (" + shortName + ")";
  if (isGroup(entry)) {
    line += resString(292);
  } else {
    if (mailMark && (entry.flags & TUser::kMailFlag)) line += resString(534);
    if (moderator.length() > 0 && sameName(entry.name(), moderator)) line += std::string(" - ") + resString(335);
  }
  return VString(line);
}
