// The logged-in user: the user's entry of the directory and the user's
// record (options, toolbar, pen name, comment font, the joined topics),
// which the login fills and the end of the user's work lets go of. The
// windows read the user's name, pen name and font here.
#pragma once

#include <memory>

class CUserData;
class TEditTextFormat;
class TUser;
class VString;

class TLoggedUser {
 public:
  TLoggedUser();
  ~TLoggedUser();
  TLoggedUser(const TLoggedUser&) = delete;
  TLoggedUser& operator=(const TLoggedUser&) = delete;

  // Null while nobody is logged in.
  TUser* user() const { return user_.get(); }
  CUserData* record() const { return record_.get(); }
  void set(std::unique_ptr<TUser> user, std::unique_ptr<CUserData> record);
  void dropUser();
  void dropRecord();

  // Empty while nobody is logged in.
  const VString& name() const;
  const VString& penName() const;
  // Null while nobody is logged in.
  TEditTextFormat* commentFont() const;
  // The address without the tail it shares with the login name, cut at
  // the first at sign of the difference; null for an empty address.
  std::unique_ptr<VString> trimAddress(const VString& address) const;

 private:
  std::unique_ptr<TUser> user_;
  std::unique_ptr<CUserData> record_;
};
