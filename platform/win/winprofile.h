// Read-only profile strings of the user's win.ini and of private profile
// files, and the user's own directories: win.ini lives in the
// configuration directory, the files that the program names on drive c: in
// the state directory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The value of a key in a section of win.ini (names compared without
// case), cut to `size` - 1 bytes; the default when the file, the section
// or the key is missing.
std::string GetProfileString(std::string_view section, std::string_view key, std::string_view fallback,
                             std::size_t size = 256);
// The value read as a decimal number; the default when it is missing or
// does not start with a number.
int GetProfileInt(std::string_view section, std::string_view key, int fallback);
// The same from a private profile file in the same rules: a path, or a
// relative name that stands beside win.ini.
std::string GetPrivateProfileString(std::string_view section, std::string_view key, std::string_view fallback,
                                    std::string_view file, std::size_t size = 256);
int GetPrivateProfileInt(std::string_view section, std::string_view key, int fallback, std::string_view file);

// $XDG_CONFIG_HOME/konferra (default ~/.config/konferra).
std::string userConfigDir();
// $XDG_STATE_HOME/konferra (default ~/.local/state/konferra), made when
// missing.
std::string userStateDir();
// $XDG_DATA_HOME/konferra (default ~/.local/share/konferra), made when
// missing.
std::string userDataDir();
// A drive-letter path of the user's own files ("c:\\kftrace.log") as a
// file in the state directory; other paths stay as they are.
std::string userFilePath(std::string_view windowsPath);
