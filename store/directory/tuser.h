// Users and groups: the entries of the user and group directory. A group
// also lists the ids of its member users and groups.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/thandle.h"
#include "platform/views/core/vcollect.h"
#include "platform/views/core/vstring.h"

class TUser : public VObject {
  V_CLASS(TUser);

  enum : std::uint16_t { kMailFlag = 0x0001 };

  TUser() = default;
  TUser(const THandle& id, const VString& name, const VString& description);
  TUser(const TUser& other);
  TUser& operator=(const TUser&) = delete;
  ~TUser() override;

  const VString& name() const { return name_; }
  const THandle& id() const { return id_; }
  const VString& fullName() const { return description_; }
  void setFullName(const VString& text) { description_ = text; }
  // Stores the verifier of the text; an empty text clears the field. False,
  // with the old field kept, when no verifier could be made: an empty field
  // in its place would mean "no password".
  bool setPassword(const VString& text);
  // The stored field, verifier or (from an earlier database) plain text.
  const VString& password() const { return password_; }
  // Puts a stored field in place as it is (copying between entries).
  void setPasswordField(const VString& field) { password_ = field; }
  void clearPassword() { password_.reset(); }
  // Whether the typed text matches the field; an empty field only an empty
  // text. A plain field compares as text, without case when `ignoreCase`.
  bool passwordMatches(std::string_view typed, bool ignoreCase) const;
  void setMailFlag(bool on) { flags = on ? (flags | kMailFlag) : (flags & ~kMailFlag); }
  // The process-wide switch that makes reads skip the optional parts.
  static bool setLoadNamesOnly(bool on);
  static bool loadNamesOnly();

  // Equal ids, whatever the names.
  bool isEqual(const VObject* other) const override;
  // By name, exactly.
  int compare(const VObject* other) const override;
  void getFrom(VArchiver& archive) override;
  void putTo(VArchiver& archive) const override;

  std::uint16_t flags = 0;
  VString mailName;
  std::uint16_t mailSystem = 0;

 protected:
  THandle id_;
  VString description_;
  VString name_;
  VString password_;
};

class TUserGroup : public TUser {
  V_CLASS(TUserGroup);

  TUserGroup() = default;
  TUserGroup(const THandle& id, const VString& name, const VString& description) : TUser(id, name, description) {}
  TUserGroup(const TUserGroup& other);
  ~TUserGroup() override;

  const VOrdCollect& members() const { return members_; }
  // Appends a copy of the id (callers add only ids not yet listed).
  void addMember(const THandle& id);
  void removeMember(const THandle& id);
  bool contains(const THandle& id) const;
  void setMembers(const VOrdCollect& ids);

  void getFrom(VArchiver& archive) override;
  void putTo(VArchiver& archive) const override;

 private:
  VOrdCollect members_;  // owned THandle copies
};
