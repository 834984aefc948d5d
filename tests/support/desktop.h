// The real program on an X server of the test's own, driven by real input
// events as a user drives it: an Xvfb display, workstations (the konferra
// executable for one system user with its own home directory) and the
// xdotool commands that find their windows, press keys and click. Every
// wait is bounded and every process started here is ended by its pid when
// its object goes, also when an assertion ends the test early.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace desktop {

namespace fs = std::filesystem;

// What a command printed on standard output, and its exit status (-1 when
// it did not start or did not end in time and was killed).
struct Ran {
  int status = -1;
  std::string out;
};
// Runs a program (found on PATH) with the environment given on top of this
// process's, waiting at most timeoutMs.
Ran run(const std::vector<std::string>& argv, const std::vector<std::string>& env = {}, int timeoutMs = 10000);

// Polls `done` until it holds or timeoutMs ran out; whether it held.
bool waitUntil(const std::function<bool()>& done, int timeoutMs, int everyMs = 50);

// What the screen showed at one moment: its pixels as 0xRRGGBB, row by row.
struct Screen {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
  }
};
// How many pixels differ between two pictures of the screen (all of them
// when the sizes differ).
std::size_t differing(const Screen& a, const Screen& b);

// An Xvfb server with a display number of its own choosing, reached only
// through its local socket, on a fixed 1024x768 screen of 24 bits.
class XServer {
 public:
  explicit XServer(const fs::path& logFile);
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  bool ok() const { return !display_.empty(); }
  // ":N", or empty when the server did not start.
  const std::string& display() const { return display_; }
  // The whole screen as a PNG file.
  bool shot(const fs::path& png) const;
  // The whole screen as it is now; nothing when the server does not answer.
  std::optional<Screen> grab() const;
  // Gives each character of the UTF-8 text that no key has yet a spare key
  // of its own, so that xdotool types it without changing the keyboard
  // mapping while a program reads keys (which may then read a key by the
  // mapping as it was after). Before the programs start.
  bool addKeys(const std::string& text) const;
  // xdotool on this display.
  Ran xdotool(const std::vector<std::string>& args, int timeoutMs = 10000) const;

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// A system account a workstation runs as.
struct Account {
  std::string login;
  uid_t uid = 0;
  gid_t gid = 0;
};
bool runningAsRoot();
// The group of the shared database directory, as on a file server share:
// the test accounts belong to it, the directory and its files are its and
// writable by it (made when missing; root only).
std::optional<gid_t> shareGroup();
// The test account of that login name, made when missing, in the share
// group (root only).
std::optional<Account> testAccount(const std::string& login);
// Gives a directory and everything in it to the share group, writable by
// it, new files inheriting the group; and lets others pass through its
// parents up to the temporary directory.
bool share(const fs::path& dir);

// A window's place on the screen and its size.
struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};

// One workstation: the program for one user, its windows and input.
class Workstation {
 public:
  // `tag` names its pictures and its log in `shots`; `home` is made and
  // given to the account.
  Workstation(const XServer& x, std::string tag, fs::path home, fs::path shots, std::optional<Account> as = {});
  ~Workstation();
  Workstation(const Workstation&) = delete;
  Workstation& operator=(const Workstation&) = delete;

  // Starts the program: argv[0] is its path (konferra -d<dir> ...).
  bool start(const std::vector<std::string>& argv);
  // Entries ("NAME=value") put over the program's environment at its next
  // start, after those of the workstation's own.
  void setEnvironment(std::vector<std::string> entries) { env_ = std::move(entries); }
  const fs::path& home() const { return home_; }
  // The home, the XDG directories inside it and the display, as every
  // program of this workstation sees them.
  std::vector<std::string> ownEnvironment() const;
  const std::optional<Account>& account() const { return as_; }
  // Whether the process still runs (false once it ended, its status kept).
  bool running();
  // Its exit status once ended: the exit code, or 128 plus the signal.
  std::optional<int> exitStatus() const { return status_; }
  // Waits for the end, at most timeoutMs.
  std::optional<int> waitExit(int timeoutMs);
  // Ends it (SIGTERM, then SIGKILL after a few seconds) and reaps it.
  void stop();

  // A visible window of this process whose title matches the extended
  // regular expression, waited for: its id, empty when none came in time.
  std::string window(const std::string& titleRegex, int timeoutMs = 20000);
  // The same, but none of the windows given: a box titled as the main
  // window is, say.
  std::string otherWindow(const std::string& titleRegex, const std::vector<std::string>& besides,
                          int timeoutMs = 20000);
  // Waits until no visible window of this process has that title.
  bool windowGone(const std::string& titleRegex, int timeoutMs = 20000);
  // Waits until that window is no longer shown.
  bool windowClosed(const std::string& window, int timeoutMs = 20000);
  // The titles of its visible windows, sorted; and as one text for
  // failure messages.
  std::vector<std::string> titles();
  std::string shown();
  // Waits until its visible windows are exactly those titles.
  bool showsOnly(std::vector<std::string> titles, int timeoutMs = 20000);
  std::string title(const std::string& window) const;
  std::optional<Geometry> geometry(const std::string& window) const;

  // Gives the window the keyboard focus, waited for.
  bool focus(const std::string& window);
  // Keys into the focused window: xdotool key names ("Return", "alt+o").
  bool keys(const std::string& window, const std::vector<std::string>& names);
  // Text typed key by key into the window.
  bool type(const std::string& window, const std::string& text);
  // A click of the left button at a point inside the window.
  bool click(const std::string& window, int x, int y, int clicks = 1);

  // The screen as it is now, saved as <tag>-<nn>-<name>.png in the shots
  // folder, numbered in order of the steps; the file's path.
  fs::path shot(const std::string& name);

  // Where its standard output and error go, and their first lines (a
  // sanitizer's report of a crash, say).
  const fs::path& log() const { return log_; }
  std::string said(std::size_t maxLines = 25) const;
  pid_t pid() const { return pid_; }

 private:
  std::vector<std::string> visibleWindows(const std::string& titleRegex);

  const XServer& x_;
  std::string tag_;
  fs::path home_, shots_, log_;
  std::optional<Account> as_;
  std::vector<std::string> env_;
  pid_t pid_ = -1;
  std::optional<int> status_;
  int shots_taken_ = 0;
};

// A program a workstation leans on (a session bus, an input method, a
// command for it), run as the workstation's account when given, with the
// environment given on top of this process's, from the directory `dir`,
// its output added to `log`. When `tells`, the first line it writes on
// descriptor 9 is waited for, at most timeoutMs, and kept. Ended by its pid
// when the object goes.
class Helper {
 public:
  Helper(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::optional<Account>& as,
         const fs::path& dir, const fs::path& log, bool tells = false, int timeoutMs = 10000);
  ~Helper();
  Helper(const Helper&) = delete;
  Helper& operator=(const Helper&) = delete;

  bool running();
  // Waits for its end, at most timeoutMs: its exit status.
  std::optional<int> waitExit(int timeoutMs);
  // Its first line on descriptor 9, without the line end; empty when it
  // told none in time.
  const std::string& told() const { return told_; }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::string told_;
};

}  // namespace desktop
