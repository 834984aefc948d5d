// Finding and reading script files.
#include "script/subs/tscriptfiles.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/win/winstring.h"

TScriptFiles::TScriptFiles(std::string directory, ProgramScripts program)
    : directory_(std::move(directory)), program_(program) {}

bool TScriptFiles::load(const std::string& fileName, std::string& text) const {
  // The directory's own entries are compared with the name, so a name with
  // a slash or ".." in it never reaches another directory.
  std::vector<std::filesystem::path> matches;
  std::error_code error;
  for (std::filesystem::directory_iterator it(directory_, error), end; !error && it != end; it.increment(error)) {
    if (it->is_regular_file(error) && lstrcmpi(it->path().filename().string(), fileName) == 0)
      matches.push_back(it->path());
  }
  if (!matches.empty()) {
    // Of names that differ only in case, one chosen the same way each time.
    std::sort(matches.begin(), matches.end());
    std::ifstream in(matches.front(), std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
  }
  if (const KScriptEntry* entry = program_ ? program_(fileName.c_str()) : nullptr) {
    text.assign(reinterpret_cast<const char*>(entry->data), entry->size);
    return true;
  }
  return false;
}
