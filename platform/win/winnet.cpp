// The network user name from the password database.
#include "platform/win/winnet.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace {

// Gives the user name from a replaceable function held in one static slot, or from the effective
// user's password entry while the slot is empty.
std::function<std::string()>& source() {
  static std::function<std::string()> s;
  return s;
}

std::string systemUser() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it knows no size.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // A return of 0 can also mean no entry, hence the test of found.
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
    return found->pw_name;
  return {};
}

}  // namespace

std::string WNetGetUser() { return source() ? source()() : systemUser(); }

std::function<std::string()> setNetworkUserSource(std::function<std::string()> replacement) {
  std::function<std::string()> old = std::move(source());
  source() = std::move(replacement);
  return old;
}
