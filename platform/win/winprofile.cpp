// Profile strings and the user's directories.
#include "platform/win/winprofile.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/win/winstring.h"

namespace {

// Reads settings from INI-style files and works out the per-user directories. The public profile
// calls turn their target into a full path and share two helpers, one for text and one for
// numbers, which both rest on findProfileValue. Nothing is cached: each lookup opens the file
// again and reads the environment for its directory when it needs one, so later changes to either
// are seen.
std::string xdgDir(const char* variable, const char* fallback) {
  const char* set = std::getenv(variable);
  std::string base;
  // An unset, empty or relative value is passed over in favour of the fallback under the home
  // directory.
  if (set && *set == '/') {
    base = set;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home && *home ? home : "/tmp") + "/" + fallback;
  }
  return base + "/konferra";
}

// Creation errors are dropped and the path is returned regardless, so a caller notices a failure
// only when it uses the directory.
std::string madeDir(std::string dir) {
  std::error_code ignored;
  std::filesystem::create_directories(dir, ignored);
  return dir;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Scans line by line and stops at the first match, so an earlier duplicate key wins. A section
// that appears twice is searched in both places. value is written only on success.
bool findProfileValue(const std::string& file, std::string_view section, std::string_view key, std::string& value) {
  std::ifstream in(file);
  if (!in) return false;
  std::string line;
  bool inSection = false;
  while (std::getline(in, line)) {
    std::string_view s = trimmed(line);
    if (s.empty() || s.front() == ';') continue;
    if (s.front() == '[') {
      auto close = s.find(']');
      // A header without its closing bracket matches nothing and also ends the section before it.
      inSection = close != std::string_view::npos && lstrcmpi(trimmed(s.substr(1, close - 1)), section) == 0;
      continue;
    }
    if (!inSection) continue;
    auto eq = s.find('=');
    if (eq == std::string_view::npos || lstrcmpi(trimmed(s.substr(0, eq)), key) != 0) continue;
    // Only the first '=' separates, so "a=b=c" gives "b=c". An empty value still counts as found,
    // and the text fallback is then not used.
    value = trimmed(s.substr(eq + 1));
    return true;
  }
  return false;
}

std::string winIni() { return userConfigDir() + "/win.ini"; }

// A private profile file named without a directory stands beside win.ini.
std::string privateProfile(std::string_view file) {
  std::filesystem::path path(file);
  if (path.is_absolute()) return path.string();
  return (std::filesystem::path(userConfigDir()) / path).string();
}

std::string profileString(const std::string& file, std::string_view section, std::string_view key,
                          std::string_view fallback, std::size_t size) {
  std::string value;
  if (!findProfileValue(file, section, key, value)) value = fallback;
  // One byte of size is kept for the terminator of a C buffer: 256 allows 255 bytes of text, and
  // both 1 and 0 give an empty string.
  return std::string(cutUtf8(value, size ? size - 1 : 0));
}

int profileInt(const std::string& file, std::string_view section, std::string_view key, int fallback) {
  std::string value;
  if (!findProfileValue(file, section, key, value)) return fallback;
  char* end = nullptr;
  long n = std::strtol(value.c_str(), &end, 10);
  // Digits at the start are enough: "12abc" gives 12, while "abc" or an empty value gives the
  // fallback.
  return end == value.c_str() ? fallback : static_cast<int>(n);
}

}  // namespace

std::string GetProfileString(std::string_view section, std::string_view key, std::string_view fallback,
                             std::size_t size) {
  return profileString(winIni(), section, key, fallback, size);
}

int GetProfileInt(std::string_view section, std::string_view key, int fallback) {
  return profileInt(winIni(), section, key, fallback);
}

std::string GetPrivateProfileString(std::string_view section, std::string_view key, std::string_view fallback,
                                    std::string_view file, std::size_t size) {
  return profileString(privateProfile(file), section, key, fallback, size);
}

int GetPrivateProfileInt(std::string_view section, std::string_view key, int fallback, std::string_view file) {
  return profileInt(privateProfile(file), section, key, fallback);
}

// Unlike the state and data directories, this one is not created, as profiles are only read here.
std::string userConfigDir() { return xdgDir("XDG_CONFIG_HOME", ".config"); }

std::string userStateDir() { return madeDir(xdgDir("XDG_STATE_HOME", ".local/state")); }

std::string userDataDir() { return madeDir(xdgDir("XDG_DATA_HOME", ".local/share")); }

std::string userFilePath(std::string_view windowsPath) {
  bool drive =
      windowsPath.size() >= 2 && std::isalpha(static_cast<unsigned char>(windowsPath[0])) && windowsPath[1] == ':';
  if (!drive) return std::string(windowsPath);
  // Only the last path component survives: "C:\TEMP\Trace.LOG" becomes "trace.log" in the state
  // directory. Paths that differ only in drive or folder therefore name the same file.
  std::string_view rest = windowsPath.substr(2);
  auto slash = rest.find_last_of("\\/");
  std::string name(slash == std::string_view::npos ? rest : rest.substr(slash + 1));
  // The program compares these names without case: keep them in one case.
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return userStateDir() + "/" + name;
}
