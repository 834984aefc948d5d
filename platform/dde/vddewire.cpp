// Where the programs' sockets are, and which of them belong to a live
// program.
#include "platform/dde/vddewire.h"

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "platform/win/winfile.h"

namespace vdde {

std::string socketDirectory() { return userRuntimeDirectory(); }

std::string socketPath(int pid) {
  std::string dir = socketDirectory();
  return dir.empty() ? std::string() : dir + "/" + std::to_string(pid);
}

std::vector<int> runningPrograms() {
  std::vector<int> pids;
  std::string dir = socketDirectory();
  if (dir.empty()) return pids;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    std::string name = entry.path().filename().string();
    if (name.empty() || name.size() > 9 ||
        !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    struct stat st {};
    if (::lstat(entry.path().c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
    int pid = std::stoi(name);
    // A program that died without removing its socket is no longer there.
    if (pid <= 0 || (::kill(pid, 0) != 0 && errno != EPERM)) continue;
    pids.push_back(pid);
  }
  std::sort(pids.begin(), pids.end());
  return pids;
}

}  // namespace vdde
