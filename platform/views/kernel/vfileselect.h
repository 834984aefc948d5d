// VFileSelect: the open-file dialog. It shows one directory, filters the
// names by the chosen pattern and hands back what the user typed or
// picked: a file, or a pattern with wildcards when the user typed one.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/views/core/vstring.h"

class VWindow;

class VFileSelect {
 public:
  struct Filter {
    std::string label;    // "Bitmap Files (*.bmp)"
    std::string pattern;  // "*.bmp"
  };
  // Runs modally in the directory, the initial name (when not empty) in
  // its name line; the full path of the answer (a file or a pattern), or
  // null after Cancel. The current directory stays as it is.
  static std::unique_ptr<VString> open(VWindow* owner, const VString& title, const std::vector<Filter>& filters,
                                       const std::string& directory, const std::string& initialName = {});
};
