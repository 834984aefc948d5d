// The desktop's opener and the private copies it is given.
#include "platform/ole2/kinds/oleopener.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QMimeDatabase>
#include <QProcess>
#include <QString>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "platform/ole2/olekinds.h"

namespace fs = std::filesystem;

namespace {

// Types the desktop starts as programs, and those they inherit from.
constexpr const char* kRunnableTypes[] = {
    "application/x-executable",
    "application/x-sharedlib",
    "application/x-desktop",
    "application/x-shellscript",
    "application/x-ms-dos-executable",
    "application/x-msdownload",
    "application/x-pef-executable",
    "application/x-java-archive",
    "application/x-java-jnlp-file",
    "application/x-msi",
    "application/x-ms-shortcut",
    "application/x-object",
    "text/vbscript",
    "application/x-bat",
};

bool runnable(const QMimeType& type) {
  for (const char* name : kRunnableTypes)
    if (type.inherits(QString::fromLatin1(name))) return true;
  return false;
}

bool endsWithIgnoringCase(const std::string& text, const std::string& tail) {
  if (text.size() < tail.size()) return false;
  for (std::size_t i = 0; i < tail.size(); ++i) {
    char c = text[text.size() - tail.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != tail[i]) return false;
  }
  return true;
}

// A directory of the user's alone: made 0700, or an existing one owned by
// the user and closed to others.
bool privateDirectory(const fs::path& dir) {
  std::error_code error;
  fs::create_directories(dir, error);
  struct stat status {};
  if (::lstat(dir.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid()) return false;
  if ((status.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) return false;
  return true;
}

// Copies left from earlier days are let go; a day is long enough for any
// program the desktop started on one to have read it.
void dropOldCopies(const fs::path& dir) {
  std::error_code error;
  const auto dayAgo = fs::file_time_type::clock::now() - std::chrono::hours(24);
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    std::error_code ignored;
    if (entry.is_directory(ignored) && entry.last_write_time(ignored) < dayAgo) fs::remove_all(entry.path(), ignored);
  }
}

// The last part of a stored name, made safe as a file name.
std::string copyName(const std::string& fileName) {
  std::string name = fs::path(fileName).filename().string();
  for (char& c : name)
    if (c == '/' || c == '\0') c = '_';
  if (name.empty() || name == "." || name == "..") name = "object";
  return name;
}

}  // namespace

bool oleDesktopWouldRun(const std::string& fileName, const std::string& bytes) {
  if (endsWithIgnoringCase(fileName, ".desktop")) return true;
  QMimeDatabase types;
  if (runnable(types.mimeTypeForFile(QString::fromStdString(fileName), QMimeDatabase::MatchExtension))) return true;
  QByteArray content = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
  if (runnable(types.mimeTypeForData(content))) return true;
  return runnable(types.mimeTypeForFileNameAndData(QString::fromStdString(fileName), content));
}

std::string olePrivateCopyDirectory() {
  fs::path base;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') base = runtime;
  else if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && cache[0] == '/') base = cache;
  else if (const char* home = std::getenv("HOME"); home && home[0] == '/') base = fs::path(home) / ".cache";
  else return {};
  fs::path dir = base / "konferra" / "objects";
  if (!privateDirectory(base / "konferra") || !privateDirectory(dir)) return {};
  return dir.string();
}

std::string oleWritePrivateCopy(const std::string& fileName, const std::string& bytes) {
  std::string dir = olePrivateCopyDirectory();
  if (dir.empty()) return {};
  dropOldCopies(dir);
  std::string pattern = dir + "/copy-XXXXXX";
  if (!::mkdtemp(pattern.data())) return {};
  std::string path = pattern + "/" + copyName(fileName);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return {};
  // The mode is set whatever the umask: read and write for the user alone.
  bool ok = ::fchmod(fd, 0600) == 0;
  std::size_t done = 0;
  while (ok && done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  ok = ::close(fd) == 0 && ok;
  if (!ok) {
    ::unlink(path.c_str());
    return {};
  }
  return path;
}

HRESULT oleOpenWithDesktop(const std::string& path) {
  // Detached: the opener outlives the call and is never a child to reap.
  bool started = QProcess::startDetached(QStringLiteral("xdg-open"), {QString::fromStdString(path)});
  return started ? S_OK : OLEKIND_E_NOOPENER;
}
