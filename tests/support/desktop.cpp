// The X server, the workstations and the input events of desktop tests.
#include "tests/support/desktop.h"

#include <gtest/gtest.h>

#include <QImage>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

// Last: Xlib's macros (None, Bool, Status) would clash with Qt's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// Runs programs as child processes and drives them through an X server as a user would. Launch
// starts the long-lived children (Xvfb, workstations, helpers), while run() starts short commands
// and collects what they print. Both rest on the same deadline-bound pieces: readUntil for pipes,
// waitUntil for polling and reap for exit statuses. An XServer must have told its display number
// before a Workstation will start, and a Workstation keeps a reference to it, so the server must
// outlive it. Windows are found and input is sent by running xdotool, with the results polled
// because windows come and go in their own time.
extern char** environ;

namespace desktop {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char kShareGroup[] = "kfshare";

// Never negative, because poll() takes a negative timeout as waiting without end.
int msLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// What a pipe says until `enough` holds for it, the writer closes it or
// the deadline passes.
std::string readUntil(int fd, Clock::time_point deadline, const std::function<bool(const std::string&)>& enough) {
  std::string said;
  while (!enough(said)) {
    int left = msLeft(deadline);
    if (left == 0) break;
    pollfd wanted{fd, POLLIN, 0};
    // Both a timeout and an interrupted poll go round again; the check of the time left is what
    // ends the loop.
    if (::poll(&wanted, 1, left) <= 0) continue;
    char chunk[4096];
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    // Zero means that every writer has closed the pipe, so a child that dies early ends the wait
    // before the deadline. What was read so far is still returned.
    if (n <= 0) break;
    said.append(chunk, static_cast<std::size_t>(n));
  }
  return said;
}

// This process's environment with the entries given ("NAME=value") put
// over it.
std::vector<std::string> environment(const std::vector<std::string>& over) {
  std::map<std::string, std::string> merged;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    // Keyed by the name before '=', so a later entry replaces an earlier one of the same name:
    // with "DISPLAY=:0" here and "DISPLAY=:7" in `over`, only ":7" is left.
    merged[entry.substr(0, entry.find('='))] = entry;
  }
  for (const std::string& entry : over) merged[entry.substr(0, entry.find('='))] = entry;
  std::vector<std::string> out;
  for (auto& [name, entry] : merged) out.push_back(entry);
  return out;
}

// The argv or envp array for an exec call, with the closing null. The pointers lead into the
// strings of `words`, which must therefore stay alive and unchanged until the exec; that is why
// callers keep named copies.
std::vector<char*> pointers(std::vector<std::string>& words) {
  std::vector<char*> out;
  for (std::string& w : words) out.push_back(w.data());
  out.push_back(nullptr);
  return out;
}

// Waits for a child's end at most timeoutMs: its status as Workstation
// tells it, or nothing while it runs.
std::optional<int> reap(pid_t pid, int timeoutMs) {
  std::optional<int> status;
  waitUntil(
      [&] {
        int raw = 0;
        pid_t got = waitpid(pid, &raw, WNOHANG);
        // A child killed by signal 11 gives 128 + 11 = 139, as a shell would report it. If waitpid
        // fails, as it does for a pid that is no child of this process, the status is -1 and the
        // wait ends at once.
        if (got == pid) status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        else if (got < 0) status = -1;
        return status.has_value();
      },
      timeoutMs, 20);
  return status;
}

// Ends a child by its pid: politely first, then for certain.
int end(pid_t pid) {
  kill(pid, SIGTERM);
  // Five seconds to close down in order. The wait after SIGKILL needs no limit of its own, since
  // that signal can be neither caught nor ignored.
  if (std::optional<int> status = reap(pid, 5000)) return *status;
  kill(pid, SIGKILL);
  int raw = 0;
  waitpid(pid, &raw, 0);
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

// Empty lines are dropped, so a command that printed nothing gives an empty list and not one empty
// entry.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) out.push_back(line);
  }
  return out;
}

// A long-lived child: the server or a workstation. It dies with this
// process, however this one ends, so that nothing is left running.
struct Launch {
  std::vector<std::string> argv, env;  // env: put over this process's
  int output = -1;                     // standard output and error, when given
  int ninth = -1;                      // handed over as descriptor 9, when given
  std::optional<Account> as;
  std::string dir;
  mode_t umask = 022;

  pid_t start() const {
    // Everything that allocates memory happens before the fork: another thread may hold the
    // allocator's lock at that moment, and in the child nobody would release it.
    std::vector<std::string> args = argv, envs = environment(env);
    std::vector<char*> argp = pointers(args), envp = pointers(envs);
    int nullFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
      // Only system calls between fork and exec.
      if (output >= 0) {
        ::dup2(output, 1);
        ::dup2(output, 2);
      }
      // A copy made by dup2 at a new number does not carry close-on-exec, so the program keeps its
      // standard descriptors and 9, while the originals close by themselves at the exec.
      if (nullFd >= 0) ::dup2(nullFd, 0);
      if (ninth >= 0) ::dup2(ninth, 9);
      if (as) {
        // The account's own group becomes the only one; the supplementary groups of this process
        // are dropped. The user changes last, because without root's rights the two group calls
        // would be refused.
        gid_t groups[] = {as->gid};
        if (::setgroups(1, groups) != 0 || ::setgid(as->gid) != 0 || ::setuid(as->uid) != 0) _exit(126);
      }
      // After the change of user, which would clear it.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      // If the parent ended before prctl took effect, its death signal will never come. The
      // changed parent pid shows this, and the child gives up.
      if (getppid() != parent) _exit(125);
      ::umask(umask);
      // Entered after the change of user, so the account itself must be able to reach the
      // directory.
      if (!dir.empty() && ::chdir(dir.c_str()) != 0) _exit(126);
      ::execve(argp[0], argp.data(), envp.data());
      // Reached only when execve failed. The caller sees these failures as ordinary exit statuses:
      // 125 for a lost parent, 126 for the user or the directory, 127 for the program.
      _exit(127);
    }
    if (nullFd >= 0) ::close(nullFd);
    return pid;
  }
};

}  // namespace

Ran run(const std::vector<std::string>& argv, const std::vector<std::string>& env, int timeoutMs) {
  Ran ran;
  std::vector<std::string> args = argv, envs = environment(env);
  std::vector<char*> argp = pointers(args), envp = pointers(envs);
  int out[2];
  // Close-on-exec keeps other children started meanwhile from holding the write end open, which
  // would put off the end of the output.
  if (pipe2(out, O_CLOEXEC) != 0) return ran;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // xdotool's complaints about windows gone while it looked are no news:
  // the callers poll again.
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  int spawned = posix_spawnp(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (spawned != 0) {
    ::close(out[0]);
    return ran;
  }
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  // The condition never holds, so this reads until the end of the output or the deadline. The end
  // can only be seen because our own copy of the write end was closed above.
  ran.out = readUntil(out[0], deadline, [](const std::string&) { return false; });
  ::close(out[0]);
  // Reading and waiting share one time limit: if 9 of 10 seconds went into reading, 1 is left
  // here. With nothing left, reap still looks once.
  std::optional<int> status = reap(pid, msLeft(deadline));
  // The comma expression ends the child and then gives -1, so the status of a killed command is
  // never taken for its own result.
  ran.status = status ? *status : (end(pid), -1);
  return ran;
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs, int everyMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Tested before the clock, so a timeout of 0 still means one check. The call can outlast
    // timeoutMs by one pause and by the time `done` itself takes.
    if (done()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(everyMs));
  }
}

XServer::XServer(const fs::path& logFile) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "no pipe for Xvfb";
    return;
  }
  // The server writes the number it chose on descriptor 9, then serves.
  Launch launch;
  // The full path is needed because execve does not search PATH. With -noreset the server keeps
  // its state when its last client leaves, which happens after each xdotool call here; a reset
  // would also undo the mapping made by addKeys.
  launch.argv = {"/usr/bin/Xvfb", "-displayfd", "9",           "-nolisten", "tcp",
                 "-screen",       "0",          "1024x768x24", "-noreset",  "-nolock"};
  launch.output = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  launch.ninth = fds[1];
  pid_ = launch.start();
  ::close(fds[1]);
  if (launch.output >= 0) ::close(launch.output);
  if (pid_ < 0) {
    ::close(fds[0]);
    ADD_FAILURE() << "Xvfb did not start";
    return;
  }
  std::string number = readUntil(fds[0], Clock::now() + std::chrono::seconds(20),
                                 [](const std::string& said) { return said.find('\n') != std::string::npos; });
  ::close(fds[0]);
  // The number may arrive in pieces, so only the line end proves it complete. Without it display_
  // stays empty and ok() is false, but pid_ is kept so that the destructor still ends the server.
  if (number.find('\n') == std::string::npos) {
    ADD_FAILURE() << "Xvfb told no display number in time; its log: " << logFile;
    return;
  }
  display_ = ":" + number.substr(0, number.find('\n'));
}

XServer::~XServer() {
  // The test for a positive pid matters: kill() with -1 would signal every process this user may
  // signal.
  if (pid_ > 0) end(pid_);
}

Ran XServer::xdotool(const std::vector<std::string>& args, int timeoutMs) const {
  std::vector<std::string> argv = {"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run(argv, {"DISPLAY=" + display_}, timeoutMs);
}

namespace {

// The root window's pixels as an image of the server's own depth.
std::optional<QImage> screenImage(const std::string& display) {
  Display* x = XOpenDisplay(display.c_str());
  if (!x) return std::nullopt;
  Window root = DefaultRootWindow(x);
  XWindowAttributes attributes{};
  XGetWindowAttributes(x, root, &attributes);
  XImage* image = XGetImage(x, root, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  std::optional<QImage> out;
  // Only this pixel layout is taken as Format_RGB32; with another one the result is nothing rather
  // than wrong colours.
  if (image && image->bits_per_pixel == 32 && image->byte_order == LSBFirst) {
    QImage picture(reinterpret_cast<const uchar*>(image->data), image->width, image->height, image->bytes_per_line,
                   QImage::Format_RGB32);
    // The QImage merely borrows the XImage's memory, which XDestroyImage frees below, so the
    // pixels must be copied first.
    out = picture.copy();
  }
  if (image) XDestroyImage(image);
  XCloseDisplay(x);
  return out;
}

}  // namespace

bool XServer::shot(const fs::path& png) const {
  if (!ok()) return false;
  std::optional<QImage> picture = screenImage(display_);
  return picture && picture->save(QString::fromStdString(png.string()), "PNG");
}

std::optional<Screen> XServer::grab() const {
  if (!ok()) return std::nullopt;
  std::optional<QImage> image = screenImage(display_);
  if (!image) return std::nullopt;
  Screen out{image->width(), image->height(), {}};
  out.pixels.reserve(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
  for (int y = 0; y < out.height; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image->constScanLine(y));
    // The top byte is no colour and is masked off, so that it cannot make equal pixels differ:
    // 0xFF102030 becomes 0x102030.
    for (int x = 0; x < out.width; ++x) out.pixels.push_back(row[x] & 0xFFFFFFu);
  }
  return out;
}

bool XServer::addKeys(const std::string& text) const {
  if (!ok()) return false;
  Display* x = XOpenDisplay(display_.c_str());
  if (!x) return false;
  int low = 0, high = 0, perCode = 0;
  XDisplayKeycodes(x, &low, &high);
  KeySym* map = XGetKeyboardMapping(x, static_cast<KeyCode>(low), high - low + 1, &perCode);
  bool added = map != nullptr;
  // The search runs down from the highest key code and never goes back up, since the codes already
  // passed are in use.
  int spare = high;
  for (char32_t c : QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUcs4()) {
    // ASCII is left to the keys the layout already has. Once `added` is false the rest of the text
    // is skipped.
    if (!added || c < 0x80) continue;
    // Unicode's own key symbols: Qt and xdotool both read them as the
    // character.
    KeySym symbol = 0x01000000 + c;
    // The euro sign U+20AC, for example, has the symbol 0x010020AC; if a key already gives it, no
    // spare one is spent.
    if (XKeysymToKeycode(x, symbol) != 0) continue;
    auto unused = [&](int code) {
      for (int i = 0; i < perCode; ++i) {
        // The table holds perCode symbols for each key, starting at `low`: with low 8 and perCode
        // 7, key 10 has entries 14 to 20. A key is spare only when all of its entries are empty.
        if (map[(code - low) * perCode + i] != NoSymbol) return false;
      }
      return true;
    };
    while (spare >= low && !unused(spare)) --spare;
    if (spare < low) {
      added = false;
      break;
    }
    // The same symbol without and with Shift, so the state of Shift does not change the character.
    KeySym both[2] = {symbol, symbol};
    XChangeKeyboardMapping(x, spare, 2, both, 1);
    // Marks the key as taken in the local table as well; otherwise the next character would find
    // it unused and overwrite it.
    map[(spare - low) * perCode] = symbol;
    // Waits until the server has handled the change. The mapping belongs to the server, so it
    // outlives this connection.
    XSync(x, False);
  }
  if (map) XFree(map);
  XCloseDisplay(x);
  return added;
}

std::size_t differing(const Screen& a, const Screen& b) {
  if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) {
    return std::max(a.pixels.size(), b.pixels.size());
  }
  std::size_t n = 0;
  // Each comparison counts as 0 or 1.
  for (std::size_t i = 0; i < a.pixels.size(); ++i) n += a.pixels[i] != b.pixels[i];
  return n;
}

bool runningAsRoot() { return geteuid() == 0; }

std::optional<gid_t> shareGroup() {
  for (int attempt = 0; attempt < 20; ++attempt) {
    // Looked up first, so a group that exists is found without root too. Without root nothing can
    // be made, and the answer is nothing at once.
    if (group* g = getgrnam(kShareGroup)) return g->gr_gid;
    if (!runningAsRoot()) return std::nullopt;
    // Another test may be adding accounts at the same moment: the tools
    // refuse while the other holds the lock, so ask again.
    run({"groupadd", "-f", kShareGroup});
    if (getgrnam(kShareGroup) == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return std::nullopt;
}

std::optional<Account> testAccount(const std::string& login) {
  std::optional<gid_t> group = shareGroup();
  if (!group) return std::nullopt;
  for (int attempt = 0; attempt < 20; ++attempt) {
    if (passwd* p = getpwnam(login.c_str())) return Account{login, p->pw_uid, p->pw_gid};
    // The share group has to be the account's primary group, because Launch::start leaves a child
    // no group but the account's gid. -N keeps useradd from making a group of the account's own,
    // -M from making a home.
    run({"useradd", "-M", "-N", "-g", kShareGroup, "-d", "/nonexistent", "-s", "/usr/sbin/nologin", login});
    if (getpwnam(login.c_str()) == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ADD_FAILURE() << "no account " << login;
  return std::nullopt;
}

bool share(const fs::path& dir) {
  std::optional<gid_t> group = shareGroup();
  if (!group) return false;
  const fs::path top = fs::temp_directory_path();
  // For /tmp/a/b/data this opens /tmp/a/b and /tmp/a and leaves /tmp as it is. Only the execute
  // bit for others is added: they can pass through but not list the names.
  for (fs::path up = dir.parent_path(); up != top && up.has_relative_path(); up = up.parent_path()) {
    struct stat s {};
    if (::stat(up.c_str(), &s) == 0) ::chmod(up.c_str(), (s.st_mode & 07777) | S_IXOTH);
  }
  auto give = [&](const fs::path& p) {
    struct stat s {};
    // The owner stays as it is (-1), and a symbolic link is changed itself, not what it points to.
    if (::lstat(p.c_str(), &s) != 0 || ::lchown(p.c_str(), static_cast<uid_t>(-1), *group) != 0) return false;
    mode_t mode = (s.st_mode & 07777) | S_IRGRP | S_IWGRP;
    // A file of mode 0644 becomes 0664 and a directory of mode 0755 becomes 02775, where the
    // set-group-ID bit hands the group on to new entries.
    if (S_ISDIR(s.st_mode)) mode |= S_IXGRP | S_ISGID;
    // chmod would follow a link to its target, possibly outside the directory, so links are left
    // out.
    return S_ISLNK(s.st_mode) || ::chmod(p.c_str(), mode) == 0;
  };
  if (!give(dir)) return false;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (!give(entry.path())) return false;
  }
  return true;
}

Workstation::Workstation(const XServer& x, std::string tag, fs::path home, fs::path shots, std::optional<Account> as)
    : x_(x), tag_(std::move(tag)), home_(std::move(home)), shots_(std::move(shots)), as_(std::move(as)) {
  log_ = shots_ / (tag_ + ".log");
  for (const char* sub : {"config", "state", "data", "cache", "runtime"}) fs::create_directories(home_ / sub);
  // The XDG rules want the runtime directory open to its owner alone.
  fs::permissions(home_ / "runtime", fs::perms::owner_all);
  if (as_) {
    // The home is the account's alone; the folders above it let it pass.
    fs::path up = home_.parent_path();
    struct stat s {};
    if (::stat(up.c_str(), &s) == 0) ::chmod(up.c_str(), (s.st_mode & 07777) | S_IXOTH);
    auto own = [&](const fs::path& p) { return ::lchown(p.c_str(), as_->uid, as_->gid) == 0; };
    bool owned = own(home_);
    // own() stands before `owned` so that every entry is still handed over after one has failed.
    // The folders made above are included because this comes after them.
    for (const auto& entry : fs::recursive_directory_iterator(home_)) owned = own(entry.path()) && owned;
    if (!owned) ADD_FAILURE() << "the home " << home_ << " is not " << as_->login << "'s";
  }
}

Workstation::~Workstation() { stop(); }

std::vector<std::string> Workstation::ownEnvironment() const {
  return {
      "HOME=" + home_.string(),
      "XDG_CONFIG_HOME=" + (home_ / "config").string(),
      "XDG_STATE_HOME=" + (home_ / "state").string(),
      "XDG_DATA_HOME=" + (home_ / "data").string(),
      "XDG_CACHE_HOME=" + (home_ / "cache").string(),
      "XDG_RUNTIME_DIR=" + (home_ / "runtime").string(),
      "DISPLAY=" + x_.display(),
  };
}

bool Workstation::start(const std::vector<std::string>& argv) {
  // One process at a time: a second start is refused until running(), waitExit() or stop() has
  // noted the end of the first.
  if (pid_ > 0 || argv.empty() || !x_.ok()) return false;
  std::vector<std::string> over = ownEnvironment();
  over.push_back("QT_QPA_PLATFORM=xcb");
  if (as_) {
    over.push_back("USER=" + as_->login);
    over.push_back("LOGNAME=" + as_->login);
  }
  // Last, because later entries win when the environment is merged: the test's own entries can
  // replace even HOME or DISPLAY.
  over.insert(over.end(), env_.begin(), env_.end());
  Launch launch;
  launch.argv = argv;
  launch.env = over;
  // Opened by this process before the child changes its user, so the account needs no right to
  // write in the pictures' folder. Each start empties the log of the run before.
  launch.output = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  launch.as = as_;
  launch.dir = home_.string();
  // Files the program makes in the shared directory stay writable by the
  // other workstations' users.
  launch.umask = 002;
  pid_ = launch.start();
  if (launch.output >= 0) ::close(launch.output);
  // The status of an earlier run must not be taken for that of this one.
  status_.reset();
  if (pid_ < 0) {
    ADD_FAILURE() << tag_ << ": no process";
    return false;
  }
  return true;
}

bool Workstation::running() {
  if (pid_ <= 0) return false;
  if (std::optional<int> status = reap(pid_, 0)) {
    status_ = status;
    // Once reaped, the pid may be given to another process; forgetting it keeps stop() from
    // signalling a stranger.
    pid_ = -1;
    return false;
  }
  return true;
}

std::optional<int> Workstation::waitExit(int timeoutMs) {
  if (pid_ > 0) {
    if (std::optional<int> status = reap(pid_, timeoutMs)) {
      status_ = status;
      pid_ = -1;
    }
  }
  // Nothing while the program still runs or when it was never started; otherwise the status noted
  // here or by an earlier call.
  return status_;
}

void Workstation::stop() {
  if (pid_ > 0) status_ = end(pid_);
  pid_ = -1;
}

std::vector<std::string> Workstation::visibleWindows(const std::string& titleRegex) {
  // A program that has ended counts as showing no windows, so windowGone and windowClosed hold for
  // it too.
  if (!running()) return {};
  // Every condition at once: xdotool takes any one of them by default.
  Ran found = x_.xdotool({"search", "--all", "--onlyvisible", "--pid", std::to_string(pid_), "--name", titleRegex});
  return lines(found.out);
}

std::string Workstation::window(const std::string& titleRegex, int timeoutMs) {
  std::string id;
  waitUntil(
      [&] {
        std::vector<std::string> found = visibleWindows(titleRegex);
        if (!found.empty()) id = found.front();
        // Stops early when the program has ended, since no window can come any more; the id is
        // then empty.
        return !id.empty() || !running();
      },
      timeoutMs, 100);
  return id;
}

std::string Workstation::otherWindow(const std::string& titleRegex, const std::vector<std::string>& besides,
                                     int timeoutMs) {
  std::string id;
  waitUntil(
      [&] {
        for (const std::string& found : visibleWindows(titleRegex)) {
          // When several windows qualify, the last one listed is taken, whereas window() takes the
          // first.
          if (std::find(besides.begin(), besides.end(), found) == besides.end()) id = found;
        }
        return !id.empty() || !running();
      },
      timeoutMs, 100);
  return id;
}

bool Workstation::windowGone(const std::string& titleRegex, int timeoutMs) {
  return waitUntil([&] { return visibleWindows(titleRegex).empty(); }, timeoutMs, 100);
}

bool Workstation::windowClosed(const std::string& window, int timeoutMs) {
  return waitUntil(
      [&] {
        // The empty expression puts no limit on the title, so the window is followed by its id
        // even if its title changes.
        std::vector<std::string> visible = visibleWindows("");
        return std::find(visible.begin(), visible.end(), window) == visible.end();
      },
      timeoutMs, 100);
}

std::vector<std::string> Workstation::titles() {
  std::vector<std::string> out;
  // Each title is a question of its own to the server; a window that goes in between gives an
  // empty title.
  for (const std::string& id : visibleWindows("")) out.push_back(title(id));
  std::sort(out.begin(), out.end());
  return out;
}

std::string Workstation::shown() {
  std::string out;
  for (const std::string& title : titles()) out += "[" + title + "]";
  // A program killed by signal 11 while starting gives " (ended: 139)"; -1 stands for no known
  // status.
  return running() ? out : out + " (ended: " + std::to_string(status_.value_or(-1)) + ")";
}

bool Workstation::showsOnly(std::vector<std::string> wanted, int timeoutMs) {
  // Both sides are sorted, so the order does not matter, but the number does: two windows of the
  // same title need that title twice in `wanted`.
  std::sort(wanted.begin(), wanted.end());
  return waitUntil([&] { return titles() == wanted; }, timeoutMs, 100);
}

std::string Workstation::title(const std::string& window) const {
  std::vector<std::string> said = lines(x_.xdotool({"getwindowname", window}).out);
  return said.empty() ? "" : said.front();
}

std::optional<Geometry> Workstation::geometry(const std::string& window) const {
  Ran said = x_.xdotool({"getwindowgeometry", "--shell", window});
  if (said.status != 0) return std::nullopt;
  std::map<std::string, int> values;
  for (const std::string& line : lines(said.out)) {
    std::size_t equals = line.find('=');
    // "WIDTH=640" is stored as 640 under "WIDTH". A name that was not printed reads as 0 below.
    if (equals != std::string::npos) values[line.substr(0, equals)] = std::atoi(line.c_str() + equals + 1);
  }
  return Geometry{values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]};
}

bool Workstation::focus(const std::string& window) {
  if (window.empty()) return false;
  // There is no window manager: the focus is set directly, and asked for
  // again until the server says the window has it.
  return waitUntil(
      [&] {
        x_.xdotool({"windowfocus", window});
        std::vector<std::string> now = lines(x_.xdotool({"getwindowfocus"}).out);
        return !now.empty() && now.front() == window;
      },
      5000, 50);
}

bool Workstation::keys(const std::string& window, const std::vector<std::string>& names) {
  // The xdotool command names no window, so the keys go wherever the focus is; without this they
  // could land in another window.
  if (!focus(window)) return false;
  std::vector<std::string> args = {"key", "--delay", "40"};
  args.insert(args.end(), names.begin(), names.end());
  return x_.xdotool(args).status == 0;
}

bool Workstation::type(const std::string& window, const std::string& text) {
  if (!focus(window)) return false;
  // Typing takes about 30 ms a character, so the usual limit of 10 seconds would cut off a text of
  // some hundred characters; 30 seconds allow about a thousand.
  return x_.xdotool({"type", "--delay", "30", text}, 30000).status == 0;
}

bool Workstation::click(const std::string& window, int x, int y, int clicks) {
  if (!focus(window)) return false;
  // The point counts from the window's upper left corner, and the final "1" is the left button.
  // With `clicks` 2 the presses come 80 ms apart, for a double click.
  return x_.xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "--repeat",
                     std::to_string(clicks), "--delay", "80", "1"})
             .status == 0;
}

std::string Workstation::said(std::size_t maxLines) const {
  std::ifstream in(log_);
  std::string out;
  std::size_t n = 0;
  // The count is tested before reading, so maxLines 0 reads nothing. A log that cannot be opened
  // gives an empty text.
  for (std::string line; n < maxLines && std::getline(in, line); ++n) out += line + "\n";
  return out;
}

fs::path Workstation::shot(const std::string& name) {
  char number[16];
  // Counted up before use, so the first picture is 01, and a failed one still uses its number. The
  // third picture "open" of the tag "ws1" is ws1-03-open.png.
  std::snprintf(number, sizeof number, "%02d", ++shots_taken_);
  fs::path file = shots_ / (tag_ + "-" + number + "-" + name + ".png");
  if (!x_.shot(file)) ADD_FAILURE() << "no picture " << file;
  return file;
}

Helper::Helper(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               const std::optional<Account>& as, const fs::path& dir, const fs::path& log, bool tells, int timeoutMs) {
  // Without `tells` both stay -1, so Launch hands over no descriptor 9 and the constructor returns
  // without waiting.
  int fds[2] = {-1, -1};
  if (tells && pipe2(fds, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "no pipe for " << argv.front();
    return;
  }
  Launch launch;
  launch.argv = argv;
  launch.env = env;
  // Appended and never emptied, so several helpers can write to one log and keep each other's
  // lines.
  launch.output = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  launch.ninth = fds[1];
  launch.as = as;
  launch.dir = dir.string();
  pid_ = launch.start();
  if (launch.output >= 0) ::close(launch.output);
  // With our copy of the write end closed, a helper that ends without a word closes the pipe, and
  // the wait below ends early.
  if (fds[1] >= 0) ::close(fds[1]);
  if (pid_ < 0) ADD_FAILURE() << argv.front() << " did not start";
  if (fds[0] < 0) return;
  if (pid_ > 0) {
    std::string said = readUntil(fds[0], Clock::now() + std::chrono::milliseconds(timeoutMs),
                                 [](const std::string& text) { return text.find('\n') != std::string::npos; });
    // Only a complete line is kept: "ready\nmore" gives "ready", while "rea" at the deadline
    // leaves told_ empty.
    if (said.find('\n') != std::string::npos) told_ = said.substr(0, said.find('\n'));
  }
  ::close(fds[0]);
}

Helper::~Helper() {
  if (pid_ > 0) end(pid_);
}

// Asking also reaps: once the helper has ended, waitExit notes its status and forgets the pid, so
// the destructor signals nothing.
bool Helper::running() { return pid_ > 0 && !waitExit(0); }

std::optional<int> Helper::waitExit(int timeoutMs) {
  if (pid_ > 0) {
    if (std::optional<int> status = reap(pid_, timeoutMs)) {
      status_ = status;
      pid_ = -1;
    }
  }
  return status_;
}

}  // namespace desktop
