/*
 * Owns the servers in the order added and hands out raw pointers to them, which stay valid until
 * clear.
 */
#include "frame/services/tservers.h"

#include "platform/views/core/vcollect.h"
#include "platform/win/winstring.h"
#include "store/directory/tdirectory.h"
#include "store/directory/tuser.h"
#include "store/server/server.h"

TServers::TServers() = default;

TServers::~TServers() = default;

void TServers::add(std::unique_ptr<Server> server) {
  if (!server) return;
  // Taken before the move below, which empties the pointer.
  if (!home_) home_ = server.get();
  list_.push_back(std::move(server));
}

Server* TServers::find(const VString& id) const {
  for (const auto& server : list_) {
    // With duplicate ids the server added first wins.
    if (server->getServerId().view() == id.view()) return server.get();
  }
  return nullptr;
}

void TServers::select(const VString& id) {
  if (Server* server = find(id)) current_ = server;
}

void TServers::clear() {
  // Neither may outlive the servers, so both pointers are cleared before the list.
  home_ = current_ = nullptr;
  list_.clear();
}

// Login names are kept in upper case and a supervisor ID may have been
// typed otherwise: the comparison ignores case.
bool TServers::supervises(const TUser* user) const {
  if (!user || !current_) return false;
  return lstrcmpi(user->name().view(), current_->supervisorId().view()) == 0;
}

std::unique_ptr<VOrdCollect> TServers::allUserEntries() const {
  auto all = std::make_unique<VOrdCollect>();
  for (const auto& server : list_) {
    TDirectory* directory = server->directory();
    std::unique_ptr<VOrdCollect> entries = directory ? directory->listEntries() : nullptr;
    // A server without a directory or a list is skipped; lists of 2 and 3 entries give 5.
    if (!entries) continue;
    while (entries->count() > 0) all->add(entries->removeAt(0));
  }
  return all;
}
