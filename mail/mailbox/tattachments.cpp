#include "mail/mailbox/tattachments.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "platform/win/winstring.h"

namespace {

std::string runtimeBase() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string base = runtime && *runtime ? runtime : std::filesystem::temp_directory_path().string();
  base += "/konferra";
  ::mkdir(base.c_str(), 0700);
  return base;
}

std::string cutExtension(const std::string& extension) {
  std::string cut;
  for (char c : extension) {
    if (cut.size() == 8) break;
    if (std::isalnum(static_cast<unsigned char>(c))) cut += c;
  }
  return cut.empty() ? "DAT" : cut;
}

}  // namespace

TAttachmentFiles::~TAttachmentFiles() {
  std::error_code ignored;
  for (const std::string& path : made_) std::filesystem::remove(path, ignored);
  if (!directory_.empty()) std::filesystem::remove_all(directory_, ignored);
}

std::string TAttachmentFiles::make(const std::string& extension) {
  if (directory_.empty()) {
    std::string pattern = runtimeBase() + "/mail-XXXXXX";
    if (!::mkdtemp(pattern.data())) return {};
    directory_ = pattern;
  }
  std::string path = directory_ + "/" + wsprintf(32, "FILE%02d.", ++next_) + cutExtension(extension);
  made_.push_back(path);
  return path;
}

void TAttachmentFiles::remove(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}
