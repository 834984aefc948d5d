// Maildir of our own: unread mail is what lies in new/ and what lies in cur/
// without the S flag; a message's name is the part before ":2,".
#include "platform/mailapi/maildir.h"

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/mailapi/detail/sources.h"

namespace fs = std::filesystem;

namespace {

// A name reads like "1700000000.M5P42Q1.host": seconds, microseconds, process id, counter, host.
// The counter keeps two deliveries of one process apart within the same microsecond, and it is
// atomic so that threads may deliver at once.
std::string uniqueName() {
  static std::atomic<unsigned> counter{0};
  timeval now{};
  gettimeofday(&now, nullptr);
  char host[256] = "localhost";
  // One byte less than the buffer is offered, so its last zero stays in place and the loop below
  // finds an end.
  gethostname(host, sizeof host - 1);
  std::string safeHost;
  for (const char* p = host; *p; ++p) {
    // A slash would turn the name into a path, and a colon could be taken for the start of the
    // flags, so both become octal escapes: "a:b" gives "a\072b".
    if (*p == '/') safeHost += "\\057";
    else if (*p == ':') safeHost += "\\072";
    else safeHost += *p;
  }
  std::ostringstream name;
  name << now.tv_sec << ".M" << now.tv_usec << 'P' << getpid() << 'Q' << ++counter << '.' << safeHost;
  return name.str();
}

// Without ":2," find returns npos and substr keeps the whole name, so "x" in new/ and "x:2,S" in
// cur/ both give "x".
std::string baseOf(const std::string& file) { return file.substr(0, file.find(":2,")); }

MailStatus systemFailure(const std::string& what, const std::error_code& error) {
  return MailStatus::fail(MailFailure::kFailed, what + ": " + error.message());
}

class MaildirSource : public MailSource {
 public:
  explicit MaildirSource(fs::path directory) : dir_(std::move(directory)) {}

  MailStatus open() override {
    // The error_code overloads turn a missing directory into a status instead of an exception.
    // tmp/ is not asked for, since reading uses only new/ and cur/.
    std::error_code error;
    if (!fs::is_directory(dir_ / "new", error) || !fs::is_directory(dir_ / "cur", error)) {
      return MailStatus::fail(MailFailure::kNoConnection, "no Maildir at " + dir_.string());
    }
    return {};
  }

  // Works in two passes: names and times are gathered from both directories first, and the headers
  // are read only once the whole list is in order.
  MailStatus listUnread(std::vector<UnreadMail>& out) override {
    struct Found {
      fs::file_time_type time;
      std::string name;
      fs::path path;
    };
    std::vector<Found> found;
    for (const char* sub : {"new", "cur"}) {
      std::error_code error;
      for (const auto& entry : fs::directory_iterator(dir_ / sub, error)) {
        std::string file = entry.path().filename().string();
        if (file.starts_with('.') || !entry.is_regular_file(error)) continue;
        std::size_t info = file.find(":2,");
        // The search begins after the three characters of ":2,", so an S in the name itself does
        // not count: "S1:2,R" is still unread, "S1:2,RS" is not.
        if (info != std::string::npos && file.find('S', info + 3) != std::string::npos) continue;
        found.push_back({entry.last_write_time(error), baseOf(file), entry.path()});
      }
      if (error) return systemFailure("reading " + (dir_ / sub).string(), error);
    }
    // Equal file times are common for mail delivered in one burst; the name breaks the tie so that
    // the order is the same on each listing.
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return a.time != b.time ? a.time < b.time : a.name < b.name; });
    for (const Found& f : found) {
      std::string head = readHead(f.path);
      UnreadMail mail;
      mail.ref.name = f.name;
      mail.headers = pickUnreadHeaders(head);
      mail.senderAddress = addressOf(mail.header("From"));
      mail.messageId = mail.header("Message-ID");
      out.push_back(std::move(mail));
    }
    return {};
  }

  MailStatus fetch(const MailRef& ref, std::string& message) override {
    fs::path path;
    if (MailStatus found = locate(ref, path); !found.ok()) return found;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // The message is assigned only after this check, so a file that cannot be opened leaves the
    // caller's string as it was.
    if (!in) return MailStatus::fail(MailFailure::kFailed, "cannot read " + path.string());
    message = bytes.str();
    return {};
  }

  MailStatus markRead(const MailRef& ref) override {
    fs::path path;
    if (MailStatus found = locate(ref, path); !found.ok()) return found;
    std::string file = path.filename().string();
    std::size_t info = file.find(":2,");
    std::string flags = info == std::string::npos ? "" : file.substr(info + 3);
    // An S that is there already is not added twice, so marking a read message again renames the
    // file to its own name. A file "x" becomes "x:2,S", and "x:2,T" becomes "x:2,ST".
    if (flags.find('S') == std::string::npos) flags += 'S';
    std::sort(flags.begin(), flags.end());  // Maildir flags stand in ASCII order
    fs::path target = dir_ / "cur" / (ref.name + ":2," + flags);
    std::error_code error;
    fs::rename(path, target, error);
    if (error) return systemFailure("marking " + ref.name + " read", error);
    return {};
  }

  MailStatus remove(const MailRef& ref) override {
    fs::path path;
    if (MailStatus found = locate(ref, path); !found.ok()) return found;
    std::error_code error;
    fs::remove(path, error);
    if (error) return systemFailure("deleting " + ref.name, error);
    return {};
  }

  // No state is held between calls: a mark or deletion has reached the directory by the time its
  // own call returns.
  MailStatus close() override { return {}; }

 private:
  // A name with a path separator or a dot in front could reach outside the Maildir.
  MailStatus locate(const MailRef& ref, fs::path& path) const {
    if (ref.name.empty() || ref.name.find('/') != std::string::npos || ref.name.starts_with('.')) {
      return MailStatus::fail(MailFailure::kNotFound, "no message " + ref.name);
    }
    // The directories are searched anew for each call because the flags in a file's name, and the
    // directory it lies in, change when it is marked.
    for (const char* sub : {"new", "cur"}) {
      std::error_code error;
      for (const auto& entry : fs::directory_iterator(dir_ / sub, error)) {
        std::string file = entry.path().filename().string();
        // The name must be followed by nothing or by ":2,": "a" finds "a" and "a:2,S" but not
        // "ab:2,S".
        if (file == ref.name || (file.starts_with(ref.name) && file.compare(ref.name.size(), 3, ":2,") == 0)) {
          path = entry.path();
          return {};
        }
      }
    }
    return MailStatus::fail(MailFailure::kNotFound, "no message " + ref.name + " in " + dir_.string());
  }

  static std::string readHead(const fs::path& path) {
    // The headers are all that is read here; 64 KB holds any sane header block.
    std::ifstream in(path, std::ios::binary);
    std::string head(64 * 1024, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // A file shorter than the buffer ends the read early, and gcount tells how much arrived; the
    // rest of the zeros are cut off.
    head.resize(static_cast<std::size_t>(in.gcount()));
    return head;
  }

  fs::path dir_;
};

}  // namespace

std::unique_ptr<MailSource> makeMaildirSource(const std::string& directory) {
  return std::make_unique<MaildirSource>(directory);
}

MailStatus deliverToMaildir(const fs::path& maildir, std::string_view message, std::string* name) {
  std::error_code error;
  // A failure here is not reported at once: without tmp/ the open below fails, and without new/
  // the rename does.
  for (const char* sub : {"tmp", "new", "cur"}) fs::create_directories(maildir / sub, error);
  std::string unique = uniqueName();
  fs::path temporary = maildir / "tmp" / unique;
  // O_EXCL makes the open fail rather than overwrite a file that already has this name, and 0600
  // keeps the mail to its owner.
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0)
    return MailStatus::fail(MailFailure::kFailed, "cannot write " + temporary.string() + ": " + std::strerror(errno));
  std::size_t done = 0;
  while (done < message.size()) {
    ssize_t n = ::write(fd, message.data() + done, message.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write may take only part of the bytes, so the loop goes on from `done`; any other failure
    // leaves `done` short, which the next check sees.
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  // The bytes are forced to disk before the rename, so that the name in new/ does not appear ahead
  // of its contents.
  bool written = done == message.size() && ::fsync(fd) == 0;
  // close stands first in the condition so that the descriptor is released even when writing has
  // failed.
  written = ::close(fd) == 0 && written;
  if (written) fs::rename(temporary, maildir / "new" / unique, error);
  if (!written || error) {
    fs::remove(temporary, error);
    return MailStatus::fail(MailFailure::kFailed, "cannot deliver into " + maildir.string());
  }
  if (name) *name = unique;
  return {};
}
