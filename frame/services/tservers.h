// The servers the frame works with, which it owns: the first one added is
// the home server, which keeps the users' records; the current one is the
// one the login and the supervisor's commands work on.
#pragma once

#include <memory>
#include <vector>

class Server;
class TUser;
class VOrdCollect;
class VString;

class TServers {
 public:
  TServers();
  ~TServers();
  TServers(const TServers&) = delete;
  TServers& operator=(const TServers&) = delete;

  // Null is ignored.
  void add(std::unique_ptr<Server> server);
  // Null when none has the id.
  Server* find(const VString& id) const;
  // An id no server has changes nothing.
  void select(const VString& id);
  void setCurrent(Server* server) { current_ = server; }
  // Both null when no server was added.
  Server* home() const { return home_; }
  Server* current() const { return current_; }
  const std::vector<std::unique_ptr<Server>>& list() const { return list_; }
  void clear();

  // Whether the user is the current server's supervisor.
  bool supervises(const TUser* user) const;
  // Every user and group entry of every server's directory (TUser
  // objects), the caller's.
  std::unique_ptr<VOrdCollect> allUserEntries() const;

 private:
  std::vector<std::unique_ptr<Server>> list_;
  Server* home_ = nullptr;
  Server* current_ = nullptr;
};
