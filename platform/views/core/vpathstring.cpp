// File paths.
#include "platform/views/core/vpathstring.h"

#include <filesystem>

// Takes a path apart at its last slash and builds new paths from it. Splitting is plain text work
// on the string, while joining and resolving go through std::filesystem.
VPathString::~VPathString() = default;

std::string VPathString::directory() const {
  auto slash = view().rfind('/');
  // A slash at index 0 is kept: "/a" gives "/", while "/a/b" gives "/a".
  return slash == std::string_view::npos ? std::string() : std::string(view().substr(0, slash == 0 ? 1 : slash));
}

std::string VPathString::fileName() const {
  auto slash = view().rfind('/');
  return std::string(slash == std::string_view::npos ? view() : view().substr(slash + 1));
}

std::string VPathString::extension() const {
  std::string name = fileName();
  auto dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

void VPathString::makeAbsolute(std::string_view base) {
  if (isAbsolute()) return;
  std::filesystem::path root = base.empty() ? std::filesystem::current_path() : std::filesystem::path(base);
  str() = (root / std::string(view())).lexically_normal().string();
}

std::string VPathString::join(std::string_view name) const {
  if (isEmpty()) return std::string(name);
  // An absolute `name` replaces the path instead of being appended to it.
  return (std::filesystem::path(str()) / std::string(name)).string();
}

V_REGISTER(VPathString, "VPathString", vCreate<VPathString>, &VString::classRecord());
