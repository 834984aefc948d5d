// The login: the server, the first run's supervisor, the user's account and
// password, the pen name, and the user's environment restored from the
// user's records; logging in again. It works on the frame it belongs to,
// whose logged-in user it fills, and knows whether a login is under way.
#pragma once

#include <memory>

class CTopView;
class VString;

class TLogin {
 public:
  explicit TLogin(CTopView& frame) : frame_(frame) {}

  // 1 when a user is logged in and the frame works.
  int login(int networkName, int startMode);
  // When that fails the program ends. 1 when logged in.
  int relogin();
  // From the frame's making to the end of the first login that worked, and
  // from the start of each later login to its end.
  bool isInLogin() const { return inLogin_; }

  // The network user name, upper-cased; null when there is none.
  static std::unique_ptr<VString> networkUserName();

 private:
  CTopView& frame_;
  bool inLogin_ = true;
};
