// Script files: NAME.mac is looked for, letter case ignored, in the user's
// own script directory and then among the program's own scripts. Never in
// the shared database directory or the current directory, where anyone who
// can write there could plant code that others' buttons run.
#pragma once

#include <string>

#include "resources/scripts.h"

class TScriptFiles {
 public:
  using ProgramScripts = const KScriptEntry* (*)(const char* name);

  explicit TScriptFiles(std::string directory, ProgramScripts program = kFindScript);

  // The whole text of the file of that name; false when there is none or
  // it cannot be read.
  bool load(const std::string& fileName, std::string& text) const;

 private:
  std::string directory_;
  ProgramScripts program_;
};
