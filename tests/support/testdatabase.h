// A fresh database directory for tests: the shipped parameter file, the
// creation question answered Yes, a record store open on it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "foundation/database/tdbctree.h"
#include "platform/win/winmsgbox.h"

class TestDatabase {
 public:
  explicit TestDatabase(const std::string& tag, TDatabaseOwner* owner = nullptr) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() /
           (tag + "-" + std::to_string(::getpid()) + "-" + (test ? test->name() : "none"));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::copy_file(std::filesystem::path(KONFERRA_SOURCE_DIR) / "resources" / "QORVCT.CFG", dir_ / "QORVCT.CFG");
    boxes_.answer(IDYES);
    store_ = std::make_unique<TDbCtree>(VString(parameterFile()), owner);
  }
  ~TestDatabase() {
    store_.reset();
    std::filesystem::remove_all(dir_);
  }
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  TDbCtree& store() { return *store_; }
  ScriptedMessageBoxes& boxes() { return boxes_; }
  const std::filesystem::path& dir() const { return dir_; }
  std::string parameterFile() const { return (dir_ / "QORVCT.CFG").string(); }
  // Another workstation's store on the same directory.
  std::unique_ptr<TDbCtree> another(TDatabaseOwner* owner = nullptr) const {
    return std::make_unique<TDbCtree>(VString(parameterFile()), owner);
  }

 private:
  std::filesystem::path dir_;
  ScriptedMessageBoxes boxes_;
  std::unique_ptr<TDbCtree> store_;
};
