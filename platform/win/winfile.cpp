// Appending to text files over POSIX.
#include "platform/win/winfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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
