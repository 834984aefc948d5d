// The user and group directory: everyone who can appear in the system, in
// data file 14 of the record store, by type letter and name (key 15) and by
// id (key 16).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/thandle.h"
#include "foundation/tmessageable.h"
#include "platform/views/core/vcollect.h"
#include "platform/views/core/vstring.h"
#include "store/directory/tuser.h"

class TDatabase;

// What the directory needs of the server that owns it.
class TDirectoryOwner {
 public:
  virtual ~TDirectoryOwner();
  virtual TDatabase* database() = 0;
  // A fresh id for a new entry; all zero when none could be had.
  virtual std::unique_ptr<THandle> newTHandle() = 0;
};

class TDirectory : public VObject, public TMessageable {
  V_CLASS(TDirectory);

  explicit TDirectory(TDirectoryOwner* owner = nullptr) : owner_(owner) {}
  ~TDirectory() override;

  // Every entry returned is a new object the caller owns.
  virtual std::unique_ptr<TUser> getEntryById(const THandle& id, bool namesOnly) = 0;
  // -1 without the user's record or when the old password does not match.
  virtual int changePassword(const TUser& entry, const VString& oldPassword, const VString& newPassword) = 0;
  // Rewrites the entry's record, keeping the stored password.
  virtual int updateEntry(const TUser& entry) = 0;
  // Every entry, groups before users, each by name, names only.
  virtual std::unique_ptr<VOrdCollect> listEntries() = 0;
  // The user of that name, else the group of that name.
  virtual std::unique_ptr<TUser> findEntry(const VString& name) = 0;
  virtual int removeEntry(const TUser* entry) = 0;
  // A new user (group) stored under the name; null when the name is taken
  // or cannot be a name.
  virtual std::unique_ptr<TUser> getUser(const VString& name) = 0;
  virtual std::unique_ptr<TUserGroup> getGroup(const VString& name) = 0;
  // The entry when the name matches ignoring case and the password matches
  // its field; the returned entry carries no password.
  virtual std::unique_ptr<TUser> checkLogin(const VString& name, const VString& password) = 0;
  // Whether the id is a member of the group or of a group nested in it.
  virtual bool isMemberOf(const TUserGroup& group, const THandle& id) = 0;

  TDirectoryOwner* owner() const { return owner_; }

 private:
  TDirectoryOwner* owner_;
};

class TDirFunc : public TDirectory {
  V_CLASS(TDirFunc);

  explicit TDirFunc(TDirectoryOwner* owner = nullptr) : TDirectory(owner) {}
  ~TDirFunc() override;

  int removeEntry(const TUser* entry) override;
  std::unique_ptr<TUser> getUser(const VString& name) override;
  std::unique_ptr<TUserGroup> getGroup(const VString& name) override;
  bool isMemberOf(const TUserGroup& group, const THandle& id) override;
  // The directory takes no messages.
  void receive(TMessage&) override {}

  virtual void removeFromAllGroups(const THandle& id) = 0;
  virtual int deleteRecord(const TUser& entry) = 0;
  virtual int addRecord(const TUser& entry) = 0;

  // Whether a text can be a directory name: 1 to 100 bytes, no control
  // characters.
  static bool isValidName(const VString& name);

 private:
  std::unique_ptr<TUser> create(const VString& name, bool group);
  bool isMemberOf(const TUserGroup& group, const THandle& id, std::vector<std::string>& visited);
};

class TDirFuncCtree : public TDirFunc {
  V_CLASS(TDirFuncCtree);

  static constexpr std::int32_t kFile = 14;
  static constexpr std::int32_t kKeyByName = 15;
  static constexpr std::int32_t kKeyById = 16;
  static constexpr std::size_t kMaxName = 100;

  TDirFuncCtree();
  TDirFuncCtree(const VString& name, TDirectoryOwner* owner);
  ~TDirFuncCtree() override;

  std::unique_ptr<TUser> getEntryById(const THandle& id, bool namesOnly) override;
  int changePassword(const TUser& entry, const VString& oldPassword, const VString& newPassword) override;
  int updateEntry(const TUser& entry) override;
  std::unique_ptr<VOrdCollect> listEntries() override;
  std::unique_ptr<TUser> findEntry(const VString& name) override;
  std::unique_ptr<TUser> checkLogin(const VString& name, const VString& password) override;
  void removeFromAllGroups(const THandle& id) override;
  int deleteRecord(const TUser& entry) override;
  int addRecord(const TUser& entry) override;

  // The record's key part: id, letter, name and, for writing, a NUL.
  static std::string recordImage(const TUser& entry, bool withNul);

 private:
  TDatabase* store() const;
  // An entry read from the file, or null when the record held none.
  std::unique_ptr<TUser> entryFrom(std::unique_ptr<VObject> read, const char* action);
  // Every readable entry of the records whose key 15 begins with `prefix`,
  // in key order. A record that holds no entry is logged and skipped, so
  // one damaged record never hides the others.
  std::vector<std::unique_ptr<TUser>> readSet(std::string_view prefix, const char* action);

  VString name_;
};
