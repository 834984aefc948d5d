// VPathString: a file path with its directory, name and extension.
#pragma once

#include <string>
#include <string_view>

#include "platform/views/core/vstring.h"

class VPathString : public VString {
  V_CLASS(VPathString);

  VPathString() = default;
  VPathString(std::string_view path) : VString(path) {}
  ~VPathString() override;

  // Everything before the last '/', or "" when there is none.
  std::string directory() const;
  // The part after the last '/'.
  std::string fileName() const;
  // The part of the file name after its last '.', or "".
  std::string extension() const;
  bool isAbsolute() const { return !isEmpty() && gets()[0] == '/'; }
  // Resolves a relative path against `base` (the current directory when
  // `base` is empty); an absolute path stays as it is.
  void makeAbsolute(std::string_view base = {});
  // The path of a file named `name` in this directory.
  std::string join(std::string_view name) const;
};
