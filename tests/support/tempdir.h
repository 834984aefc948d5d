// Fresh directories for tests. A TempDir is made under the system's
// temporary directory with a name no other test or run shares, and goes
// with everything in it when the object does, whether the test passed or
// not. A DatabaseDir also holds the parameter file of a database; UserDirs
// stand for the user's own directories.
#pragma once

#include <stdlib.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

class TempDir {
 public:
  // The name begins with `tag`, to tell whose directory is left over
  // should a test be killed.
  explicit TempDir(std::string_view tag) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(tag) + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  operator const std::filesystem::path&() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }
  // The full name of a file in the directory.
  std::string file(std::string_view name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// A database directory: QORVCT.CFG in a TempDir, the one the program ships
// unless the test gives the parameter file's text.
class DatabaseDir : public TempDir {
 public:
  explicit DatabaseDir(std::string_view tag, std::optional<std::string_view> parameters = std::nullopt)
      : TempDir(tag), parameters_(parameters) {
    writeParameters();
  }

  std::string config() const { return file("QORVCT.CFG"); }
  // Empties the directory and gives it its parameter file again, as new.
  void renew() {
    for (const auto& entry : std::filesystem::directory_iterator(path())) std::filesystem::remove_all(entry.path());
    writeParameters();
  }

 private:
  void writeParameters() {
    if (parameters_) {
      std::ofstream(config(), std::ios::binary) << *parameters_;
    } else {
      std::filesystem::copy_file(std::filesystem::path(KONFERRA_SOURCE_DIR) / "resources" / "QORVCT.CFG", config());
    }
  }

  std::optional<std::string> parameters_;
};

// The user's own directories for one test, in a TempDir: config/ (with the
// program's folder in it, where win.ini goes), state/ and data/, named by
// XDG_CONFIG_HOME, XDG_STATE_HOME and XDG_DATA_HOME while the object lives;
// the settings they had are back afterwards.
class UserDirs : public TempDir {
 public:
  explicit UserDirs(std::string_view tag) : TempDir(tag) {
    std::filesystem::create_directories(config() / "konferra");
    for (Setting& s : settings_) {
      if (const char* before = std::getenv(s.name)) s.before = before;
      setenv(s.name, (*this / s.folder).c_str(), 1);
    }
  }
  ~UserDirs() { restore(); }

  // Gives the settings back before the object goes, for a test that reads
  // them again at its end.
  void restore() {
    if (restored_) return;
    restored_ = true;
    for (const Setting& s : settings_) {
      if (s.before) {
        setenv(s.name, s.before->c_str(), 1);
      } else {
        unsetenv(s.name);
      }
    }
  }

  std::filesystem::path config() const { return *this / "config"; }
  std::filesystem::path state() const { return *this / "state"; }
  std::filesystem::path data() const { return *this / "data"; }
  void writeWinIni(std::string_view text) const {
    std::ofstream(config() / "konferra" / "win.ini", std::ios::binary) << text;
  }

 private:
  struct Setting {
    const char* name;
    const char* folder;
    std::optional<std::string> before;
  };
  Setting settings_[3] = {
      {"XDG_CONFIG_HOME", "config", {}}, {"XDG_STATE_HOME", "state", {}}, {"XDG_DATA_HOME", "data", {}}};
  bool restored_ = false;
};
