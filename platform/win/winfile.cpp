// The user's files over POSIX.
#include "platform/win/winfile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

bool appendReplacingEofMark(const std::string& path, std::string_view text) {
  int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // The look at the last byte and the write must not be split by another
  // program's append, or its text would lose its last byte.
  ::flock(fd, LOCK_EX);
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size > 0) {
    char last = 0;
    if (::pread(fd, &last, 1, st.st_size - 1) == 1 && last == 26) {
      if (::ftruncate(fd, st.st_size - 1) != 0) {
        ::close(fd);
        return false;
      }
    }
  }
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t put = ::write(fd, text.data() + done, text.size() - done);
    if (put <= 0) break;
    done += static_cast<std::size_t>(put);
  }
  ::close(fd);
  return done == text.size();
}

namespace {

// A directory the user alone can enter, made when missing; false for one
// that is not the user's own directory or that others may reach into.
bool privateDirectory(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
  return (st.st_mode & 077) == 0;
}

}  // namespace

std::string userRuntimeDirectory() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    std::string dir = std::string(runtime) + "/konferra";
    if (privateDirectory(dir)) return dir;
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/konferra-" + std::to_string(::getuid());
  return privateDirectory(dir) ? dir : std::string();
}

std::string GetTempFileName(std::string_view prefix) {
  std::string dir = userRuntimeDirectory();
  if (dir.empty()) return {};
  std::string path = dir + "/" + std::string(prefix) + "XXXXXX";
  int fd = ::mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) return {};
  ::close(fd);
  return path;
}
