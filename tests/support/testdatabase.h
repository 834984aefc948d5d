// A fresh database directory for tests: the shipped parameter file, the
// creation question answered Yes, a record store open on it.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "foundation/database/tdbctree.h"
#include "platform/win/winmsgbox.h"
#include "tests/support/tempdir.h"

class TestDatabase {
 public:
  explicit TestDatabase(const std::string& tag, TDatabaseOwner* owner = nullptr) : dir_(tag) {
    boxes_.answer(IDYES);
    store_ = std::make_unique<TDbCtree>(VString(parameterFile()), owner);
  }
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  TDbCtree& store() { return *store_; }
  ScriptedMessageBoxes& boxes() { return boxes_; }
  const std::filesystem::path& dir() const { return dir_.path(); }
  std::string parameterFile() const { return dir_.config(); }
  // Another workstation's store on the same directory.
  std::unique_ptr<TDbCtree> another(TDatabaseOwner* owner = nullptr) const {
    return std::make_unique<TDbCtree>(VString(parameterFile()), owner);
  }

 private:
  DatabaseDir dir_;
  ScriptedMessageBoxes boxes_;
  std::unique_ptr<TDbCtree> store_;
};
