// Attachment files in private directories over POSIX.
#include "platform/mailapi/mime/attachmentfiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/mailapi/mime/detail/writeall.h"
#include "platform/mailapi/mime/mailmime.h"
#include "platform/win/winfile.h"

namespace mailmime {

namespace {

// Directories are named after the process that made them, so a start can
// tell another run's directory in use from one a dead run left.
constexpr std::string_view kPrefix = "mail-";

// Holds the directories that must outlive the call that made them. The list is built on first use
// and destroyed when the program exits normally, which runs each holder's destructor and so
// removes its directory.
std::vector<std::unique_ptr<AttachmentFiles>>& kept() {
  static std::vector<std::unique_ptr<AttachmentFiles>> files;
  return files;
}

// The process id in a directory's name "mail-<pid>-XXXXXX", or 0.
pid_t ownerOf(std::string_view name) {
  if (name.substr(0, kPrefix.size()) != kPrefix) return 0;
  name.remove_prefix(kPrefix.size());
  std::size_t dash = name.find('-');
  // A dash at 0 means there are no digits between the prefix and the next dash.
  if (dash == std::string_view::npos || dash == 0) return 0;
  pid_t pid = 0;
  for (char c : name.substr(0, dash)) {
    // The bound is tested before the multiplication, so pid can't overflow: at most 100000000
    // passes, and one more digit makes at most 1000000009, which fits a 32-bit int.
    if (c < '0' || c > '9' || pid > 100000000) return 0;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

}  // namespace

std::unique_ptr<AttachmentFiles> AttachmentFiles::make() {
  std::string base = userRuntimeDirectory();
  if (base.empty()) return nullptr;
  std::string pattern = base + "/" + std::string(kPrefix) + std::to_string(::getpid()) + "-XXXXXX";
  // mkdtemp replaces the X's in the string's own buffer, so after this line pattern is the real
  // directory name and can go to the holder.
  if (!::mkdtemp(pattern.data())) return nullptr;  // mkdtemp makes it 0700
  return std::unique_ptr<AttachmentFiles>(new AttachmentFiles(pattern));
}

void AttachmentFiles::removeLeftovers() {
  std::string base = userRuntimeDirectory();
  if (base.empty()) return;
  std::error_code error;
  // When the directory can't be read, the error form gives an end iterator and the loop does
  // nothing.
  for (const auto& entry : std::filesystem::directory_iterator(base, error)) {
    pid_t owner = ownerOf(entry.path().filename().string());
    if (owner == 0 || owner == ::getpid()) continue;
    // Signal 0 sends nothing and only asks whether the process exists; EPERM means it does but
    // belongs to another user. If the number has since gone to an unrelated process, the directory
    // stays until a later start finds the number free.
    if (::kill(owner, 0) == 0 || errno == EPERM) continue;  // that run is still going
    std::error_code ignored;
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

void AttachmentFiles::keepUntilExit(std::unique_ptr<AttachmentFiles> files) {
  if (files) kept().push_back(std::move(files));
}

AttachmentFiles::~AttachmentFiles() {
  // Passing an error code keeps remove_all from throwing on a file system error, which would end
  // the program if it left a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

std::string AttachmentFiles::pathOf(int number, std::string_view fileType) const {
  return directory_ + "/" + attachmentFileName(number, fileType);
}

std::string AttachmentFiles::write(int number, std::string_view fileType, std::string_view bytes) {
  std::string path = pathOf(number, fileType);
  // O_EXCL makes an existing name a failure, so a second write with the same number and cleaned
  // type in this directory returns empty and leaves the first file as it was.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return {};
  bool whole = detail::writeAll(fd, bytes);
  // Some write errors are reported only at close, so a failed close counts as an incomplete file.
  if (::close(fd) != 0) whole = false;
  if (!whole) {
    ::unlink(path.c_str());
    return {};
  }
  return path;
}

}  // namespace mailmime
