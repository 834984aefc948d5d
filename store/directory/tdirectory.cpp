// The user and group directory.
#include "store/directory/tdirectory.h"

#include <algorithm>

#include "foundation/database/tdatabase.h"
#include "foundation/tstring.h"
#include "platform/views/core/varchiver.h"
#include "platform/win/winstring.h"

namespace {

constexpr std::size_t kKeyArea = 113;

char letterOf(const TUser& entry) { return entry.isKindOf(TUserGroup::classRecord()) ? 'G' : 'U'; }

// A look-up key by name: the letter and the name, blank-padded.
std::string nameKey(char letter, const VString& name) {
  // Replacing as many blanks as the name has bytes keeps the key at 113: "Bob" gives the letter,
  // Bob and 109 blanks. A name over 112 bytes would lengthen the key, so findEntry checks the name
  // before it calls this.
  std::string key(kKeyArea, ' ');
  key[0] = letter;
  key.replace(1, name.length(), name.str());
  return key;
}

}  // namespace

TDirectoryOwner::~TDirectoryOwner() = default;

TDirectory::~TDirectory() = default;

V_REGISTER(TDirectory, "TDirectory", nullptr, &VObject::classRecord(), &TMessageable::classRecord());

// --- TDirFunc -------------------------------------------------------------------

TDirFunc::~TDirFunc() = default;

bool TDirFunc::isValidName(const VString& name) {
  return !name.isEmpty() && name.length() <= TDirFuncCtree::kMaxName && !TString::holdsControl(name.view());
}

int TDirFunc::removeEntry(const TUser* entry) {
  if (!entry) return -1;
  // A nonzero code from the delete goes back to the caller before any group is touched, so an
  // entry that could not be deleted keeps its memberships.
  if (int code = deleteRecord(*entry)) return code;
  if (!entry->isKindOf(TUserGroup::classRecord())) removeFromAllGroups(entry->id());
  return 0;
}

std::unique_ptr<TUser> TDirFunc::create(const VString& name, bool group) {
  if (!isValidName(name) || !owner()) return nullptr;
  // findEntry looks among users and groups alike, so a user and a group cannot take the same name
  // here. The checks come before newTHandle, so a refused name uses up no id.
  if (findEntry(name)) return nullptr;  // the name is taken
  std::unique_ptr<THandle> fresh = owner()->newTHandle();
  if (!fresh || fresh->isEmpty()) return nullptr;
  const THandle& id = *fresh;
  std::unique_ptr<TUser> entry;
  if (group) entry = std::make_unique<TUserGroup>(id, name, VString());
  else entry = std::make_unique<TUser>(id, name, VString());
  // The entry is handed out only once its record is stored; on failure the object is dropped and
  // the caller gets null.
  if (addRecord(*entry) != 0) return nullptr;
  return entry;
}

std::unique_ptr<TUser> TDirFunc::getUser(const VString& name) { return create(name, false); }

std::unique_ptr<TUserGroup> TDirFunc::getGroup(const VString& name) {
  std::unique_ptr<TUser> made = create(name, true);
  // The downcast holds because create builds a TUserGroup whenever its second argument is true. A
  // null result passes through as null.
  return std::unique_ptr<TUserGroup>(static_cast<TUserGroup*>(made.release()));
}

bool TDirFunc::isMemberOf(const TUserGroup& group, const THandle& id) {
  std::vector<std::string> visited;
  return isMemberOf(group, id, visited);
}

// Depth-first search: the group's own members first, then each member that is itself a group. The
// visited list is shared by the whole recursion. If A holds B and B holds A, a search of A for an
// absent id enters B, finds A already visited there and ends with false.
bool TDirFunc::isMemberOf(const TUserGroup& group, const THandle& id, std::vector<std::string>& visited) {
  if (group.contains(id)) return true;
  // A group reached twice is not searched again, so cycles end.
  visited.push_back(handleKey(group.id()));
  for (VObject* o : group.members()) {
    const auto* member = static_cast<const THandle*>(o);
    std::string key = handleKey(*member);
    if (std::find(visited.begin(), visited.end(), key) != visited.end()) continue;
    // Loaded in full, because a names-only load leaves a nested group without members and the
    // search would miss them. An id with no entry is passed over.
    std::unique_ptr<TUser> entry = getEntryById(*member, false);
    if (entry && entry->isKindOf(TUserGroup::classRecord()) &&
        isMemberOf(static_cast<const TUserGroup&>(*entry), id, visited)) {
      return true;
    }
  }
  return false;
}

V_REGISTER(TDirFunc, "TDirFunc", nullptr, &TDirectory::classRecord());

// --- TDirFuncCtree ------------------------------------------------------------

TDirFuncCtree::TDirFuncCtree() : name_("qorvtest") {}

TDirFuncCtree::TDirFuncCtree(const VString& name, TDirectoryOwner* owner) : TDirFunc(owner), name_(name) {}

TDirFuncCtree::~TDirFuncCtree() = default;

TDatabase* TDirFuncCtree::store() const { return owner() ? owner()->database() : nullptr; }

std::string TDirFuncCtree::recordImage(const TUser& entry, bool withNul) {
  std::string image = handleKey(entry.id());
  image += letterOf(entry);
  image += entry.name().str();
  if (withNul) image += '\0';
  return image;
}

std::unique_ptr<TUser> TDirFuncCtree::entryFrom(std::unique_ptr<VObject> read, const char* action) {
  if (!read) return nullptr;
  std::unique_ptr<TUser> entry = takeObjectOf<TUser>(std::move(read));
  // Some other object under a directory key: no entry, and a log line.
  TDatabase* db = store();
  if (!entry && db) db->logFault(action, kFile);
  return entry;
}

std::unique_ptr<TUser> TDirFuncCtree::getEntryById(const THandle& id, bool namesOnly) {
  TDatabase* db = store();
  if (!db) return nullptr;
  // The switch is one flag for the whole program, read by TUser::getFrom while the object loads.
  // It is therefore set just for this read and then put back to what it was, not to false, so that
  // a caller's own setting survives.
  bool previous = TUser::setLoadNamesOnly(namesOnly);
  std::unique_ptr<VObject> read = db->get<VObject>(kKeyById, kFile, handleKey(id), -13, 0);
  TUser::setLoadNamesOnly(previous);
  return entryFrom(std::move(read), "directory/getEntryById");
}

std::unique_ptr<TUser> TDirFuncCtree::findEntry(const VString& name) {
  TDatabase* db = store();
  if (!db || !isValidName(name)) return nullptr;
  // The user is tried before the group, so the user wins if both exist. The read follows the
  // names-only setting in force: the password, which checkLogin needs, is loaded only while that
  // is off.
  for (char letter : {'U', 'G'}) {
    if (auto entry =
            entryFrom(db->get<VObject>(kKeyByName, kFile, nameKey(letter, name), -13, 0), "directory/findEntry")) {
      return entry;
    }
  }
  return nullptr;
}

int TDirFuncCtree::addRecord(const TUser& entry) {
  TDatabase* db = store();
  if (!db || !isValidName(entry.name())) return -1;
  std::string image = recordImage(entry, true);
  return db->add(kFile, image, static_cast<int>(image.size()), entry, nullptr);
}

int TDirFuncCtree::deleteRecord(const TUser& entry) {
  TDatabase* db = store();
  if (!db) return -1;
  return db->del(kKeyById, kFile, handleKey(entry.id()));
}

int TDirFuncCtree::updateEntry(const TUser& entry) {
  TDatabase* db = store();
  if (!db || !isValidName(entry.name())) return -1;
  // Supplies the password to keep and opens an update that the updateRec below completes. An early
  // return added in between would have to call endUpdate, as changePassword does.
  std::unique_ptr<TUser> stored = db->getUpdate<TUser>(kKeyById, kFile, handleKey(entry.id()), -13, 0);
  if (!stored) return -1;
  // The stored password stays whatever the given entry holds.
  std::unique_ptr<TUser> copy(
      static_cast<TUser*>(entry.isKindOf(TUserGroup::classRecord())
                              ? static_cast<TUser*>(new TUserGroup(static_cast<const TUserGroup&>(entry)))
                              : new TUser(entry)));
  // Takes over the field as stored. setPassword would treat a stored verifier as typed text and
  // make a verifier of it.
  copy->setPasswordField(stored->password());
  std::string image = recordImage(*copy, true);
  return db->updateRec(kFile, image, static_cast<int>(image.size()), *copy);
}

int TDirFuncCtree::changePassword(const TUser& entry, const VString& oldPassword, const VString& newPassword) {
  TDatabase* db = store();
  if (!db) return -1;
  std::unique_ptr<TUser> stored = db->getUpdate<TUser>(kKeyById, kFile, handleKey(entry.id()), -13, 0);
  if (!stored) return -1;
  if (!stored->passwordMatches(oldPassword.view(), true)) {
    // getUpdate has opened an update on the record, so each way out that does not rewrite it has
    // to end the update.
    db->endUpdate();
    return -1;
  }
  // An empty new password succeeds too: it clears the field, and the record is rewritten with no
  // password.
  if (!stored->setPassword(newPassword)) {
    db->endUpdate();
    return -1;  // no verifier could be made: keep the old password
  }
  std::string image = recordImage(*stored, true);
  return db->updateRec(kFile, image, static_cast<int>(image.size()), *stored);
}

std::vector<std::unique_ptr<TUser>> TDirFuncCtree::readSet(std::string_view prefix, const char* action) {
  std::vector<std::unique_ptr<TUser>> entries;
  TDatabase* db = store();
  if (!db) return entries;
  int significant = static_cast<int>(prefix.size());
  // Only the prefix's own length is compared: "" has 0 significant bytes and takes in every
  // record, "G" has 1 and takes in the groups alone.
  for (std::unique_ptr<VString> record = db->firstInSetRec(kKeyByName, kFile, prefix, significant); record;
       record = db->nextInSetRec(kKeyByName, kFile)) {
    // The archive image follows the NUL that ends the name.
    const std::string& bytes = record->str();
    // The record opens with the id, whose bytes may be zero, so the search starts behind it. For a
    // user Bob the letter is at 12, the name at 13 to 15, the NUL at 16 and the archive image from
    // 17 on.
    std::size_t nul = bytes.find('\0', 12);
    std::unique_ptr<TUser> entry;
    if (nul != std::string::npos && nul + 1 < bytes.size()) {
      VArchiver archive;
      archive.assign(bytes.data() + nul + 1, bytes.size() - nul - 1);
      entry = takeObjectOf<TUser>(archive);
    }
    if (!entry) {
      db->logFault(action, kFile);
      continue;
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::unique_ptr<VOrdCollect> TDirFuncCtree::listEntries() {
  auto entries = std::make_unique<VOrdCollect>();
  // With names only, getFrom stops before the description, the password and the members, so the
  // listed entries carry none of these.
  bool previous = TUser::setLoadNamesOnly(true);
  for (auto& entry : readSet("", "directory/listEntries")) entries->add(entry.release());
  TUser::setLoadNamesOnly(previous);
  return entries;
}

std::unique_ptr<TUser> TDirFuncCtree::checkLogin(const VString& name, const VString& password) {
  std::unique_ptr<TUser> entry = findEntry(name);
  if (!entry) return nullptr;
  if (lstrcmpi(entry->name().view(), name.view()) != 0 || !entry->passwordMatches(password.view(), true))
    return nullptr;
  // The caller gets no password, not even a verifier. Passing this entry to updateEntry still
  // loses nothing, since that puts the stored password back.
  entry->clearPassword();
  return entry;
}

void TDirFuncCtree::removeFromAllGroups(const THandle& id) {
  TDatabase* db = store();
  if (!db) return;
  // Full loading is needed in both passes. With names only, contains would find no members in the
  // first, and the rewrite in the second would store groups stripped of members and description.
  bool previous = TUser::setLoadNamesOnly(false);
  std::vector<std::string> listing;
  // This pass only collects keys; the groups are rewritten after the walk through key 15 has
  // ended, so no update falls between two steps of it.
  for (auto& entry : readSet("G", "directory/removeFromAllGroups")) {
    if (entry->isKindOf(TUserGroup::classRecord()) && static_cast<TUserGroup&>(*entry).contains(id)) {
      listing.push_back(handleKey(entry->id()));
    }
  }
  // Each group is changed as it stands under its lock, so a member another
  // workstation added since the listing stays.
  for (const std::string& key : listing) {
    std::unique_ptr<TUserGroup> group = db->getUpdate<TUserGroup>(kKeyById, kFile, key, -13, 0);
    if (!group) continue;
    // The member may have gone since the listing. The update is then ended without a rewrite.
    if (!group->contains(id)) {
      db->endUpdate();
      continue;
    }
    group->removeMember(id);
    std::string image = recordImage(*group, true);
    db->updateRec(kFile, image, static_cast<int>(image.size()), *group);
  }
  TUser::setLoadNamesOnly(previous);
}

V_REGISTER(TDirFuncCtree, "TDirFuncCtree", vCreate<TDirFuncCtree>, &TDirFunc::classRecord());
