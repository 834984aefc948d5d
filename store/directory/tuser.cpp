// Users and groups and their stored forms.
#include "store/directory/tuser.h"

#include "platform/crypto/passwordhash.h"
#include "platform/views/core/varchiver.h"
#include "platform/win/winstring.h"

namespace {
// Shared by all loads in the program; whoever changes it must restore the value setLoadNamesOnly
// returned.
bool gLoadNamesOnly = false;
}  // namespace

TUser::TUser(const THandle& id, const VString& name, const VString& description)
    : id_(id.first, id.second, id.third), description_(description), name_(name) {}

TUser::TUser(const TUser& other)
    : VObject(other),
      flags(other.flags),
      mailName(other.mailName),
      mailSystem(other.mailSystem),
      id_(other.id_.first, other.id_.second, other.id_.third),
      description_(other.description_),
      name_(other.name_),
      password_(other.password_) {}

TUser::~TUser() = default;

// An empty text means "no password" and succeeds. False means that no verifier could be made, and
// the old field is then untouched, so a caller must not take failure for a cleared password.
bool TUser::setPassword(const VString& text) {
  if (text.isEmpty()) {
    password_.reset();
    return true;
  }
  std::string verifier = makePasswordVerifier(text.view());
  if (verifier.empty()) return false;
  password_ = VString(verifier);
  return true;
}

bool TUser::passwordMatches(std::string_view typed, bool ignoreCase) const {
  // Without a stored password only an empty typed text matches. With a verifier, ignoreCase plays
  // no part; it counts for the plain form alone.
  if (password_.isEmpty()) return typed.empty();
  if (isPasswordVerifier(password_.view())) return checkPasswordVerifier(password_.view(), typed);
  // Written in plain form by an earlier database.
  return ignoreCase ? lstrcmpi(password_.view(), typed) == 0 : password_.view() == typed;
}

bool TUser::setLoadNamesOnly(bool on) {
  bool old = gLoadNamesOnly;
  gLoadNamesOnly = on;
  return old;
}

bool TUser::loadNamesOnly() { return gLoadNamesOnly; }

bool TUser::isEqual(const VObject* other) const {
  if (!other || !other->isKindOf(TUser::classRecord())) return false;
  const THandle& o = static_cast<const TUser*>(other)->id_;
  return o.first == id_.first && o.second == id_.second && o.third == id_.third;
}

// Orders by the bytes of the name, so case counts, while isEqual goes by id: two entries may
// compare as 0 and still not be equal. Null or an object of another class gives 1.
int TUser::compare(const VObject* other) const {
  if (!other || !other->isKindOf(TUser::classRecord())) return 1;
  int c = name_.str().compare(static_cast<const TUser*>(other)->name_.str());
  return c == 0 ? 0 : (c > 0 ? 1 : -1);
}

// getFrom must read the fields in this same order. Id, name, flags and mail system come first so
// that a names-only load can stop after them.
void TUser::putTo(VArchiver& archive) const {
  VTextMode text(archive);
  archive.putLong(1);
  archive.putObject(&id_, true);
  archive.putObject(&name_, true);
  // Flags with the top bit set go out negative: 0x8000 is written as -32768, and the cast to 16
  // unsigned bits in getFrom makes it 0x8000 again.
  archive.putLong(static_cast<std::int16_t>(flags));
  archive.putLong(mailSystem);
  archive.putObject(&description_, true);
  // A password an earlier database stored as text is stored as a verifier
  // from its first rewrite on; when none can be made it stays as it was
  // rather than becoming "no password".
  std::string verifier;
  if (!password_.isEmpty() && !isPasswordVerifier(password_.view())) {
    std::string plain = password_.str();
    verifier = makePasswordVerifier(AnsiUpper(plain));
  }
  if (verifier.empty()) {
    archive.putObject(&password_, true);
  } else {
    VString field(verifier);
    archive.putObject(&field, true);
  }
  archive.putObject(&mailName, true);
}

void TUser::getFrom(VArchiver& archive) {
  VTextMode text(archive);
  std::int32_t version = archive.getLong();
  if (!archive.getObject(&id_)) id_ = THandle();
  if (!archive.getObject(&name_)) name_.reset();
  flags = 0;
  mailSystem = 0;
  // Version 0 images hold no flags, mail system or mail name. Reading them regardless would take
  // the following fields for these and shift the rest.
  if (version > 0) {
    flags = static_cast<std::uint16_t>(archive.getLong());
    mailSystem = static_cast<std::uint16_t>(archive.getLong());
  }
  // The rest of the image stays unread, so the archive stands in mid-entry. A derived getFrom must
  // stop here too, as TUserGroup's does.
  if (gLoadNamesOnly) return;
  if (!archive.getObject(&description_)) description_.reset();
  if (!archive.getObject(&password_)) password_.reset();
  if (version > 0 && !archive.getObject(&mailName)) mailName.reset();
}

V_REGISTER(TUser, "TUser", vCreate<TUser>, &VObject::classRecord());

// The members are copied one by one, because each group deletes its own handles in its destructor;
// shared pointers would be deleted twice.
TUserGroup::TUserGroup(const TUserGroup& other) : TUser(other) { setMembers(other.members_); }

TUserGroup::~TUserGroup() { members_.deleteAll(); }

void TUserGroup::addMember(const THandle& id) { members_.add(new THandle(id.first, id.second, id.third)); }

void TUserGroup::removeMember(const THandle& id) {
  for (std::size_t i = 0; i < members_.count(); ++i) {
    const auto* member = static_cast<const THandle*>(members_.at(i));
    if (member->first == id.first && member->second == id.second && member->third == id.third) {
      // removeAt only takes the pointer out of the list, so the handle is deleted here. Only the
      // first match goes.
      delete members_.removeAt(i);
      return;
    }
  }
}

bool TUserGroup::contains(const THandle& id) const {
  for (VObject* o : members_) {
    const auto* member = static_cast<const THandle*>(o);
    if (member->first == id.first && member->second == id.second && member->third == id.third) return true;
  }
  return false;
}

void TUserGroup::setMembers(const VOrdCollect& ids) {
  // The old members go first, so ids must not be this group's own list.
  members_.deleteAll();
  for (VObject* o : ids) {
    if (o && o->isKindOf(THandle::classRecord())) addMember(*static_cast<const THandle*>(o));
  }
}

void TUserGroup::putTo(VArchiver& archive) const {
  TUser::putTo(archive);
  VTextMode text(archive);
  archive.putLong(0);
  archive.putObject(&members_, true);
}

void TUserGroup::getFrom(VArchiver& archive) {
  TUser::getFrom(archive);
  members_.deleteAll();
  if (loadNamesOnly()) return;
  VTextMode text(archive);
  archive.getLong();
  archive.getObject(&members_);
  // Only handles count as members.
  for (std::size_t i = members_.count(); i-- > 0;) {
    VObject* member = members_.at(i);
    if (!member || !member->isKindOf(THandle::classRecord())) delete members_.removeAt(i);
  }
}

V_REGISTER(TUserGroup, "TUserGroup", vCreate<TUserGroup>, &TUser::classRecord());
