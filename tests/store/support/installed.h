// A database directory installed by the server, for the store's tests: the
// shipped parameter file, the creation question answered Yes and the
// installation questions answered "SUP" and "Acme".
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "tests/support/modal.h"
#include "platform/win/winmsgbox.h"
#include "store/server/server.h"

class InstalledServer : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    dir_ = fs::temp_directory_path() /
           ("store-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::copy_file(fs::path(KONFERRA_SOURCE_DIR) / "resources" / "QORVCT.CFG", dir_ / "QORVCT.CFG");
    boxes_.answer(IDYES);
    answerInputBoxes({"SUP", "Acme"});
    server_ = std::make_unique<ServerFunc>(configPath());
    ASSERT_EQ(server_->status(), 0);
  }
  void TearDown() override {
    server_.reset();
    std::filesystem::remove_all(dir_);
  }
  std::string configPath() const { return (dir_ / "QORVCT.CFG").string(); }
  // Another workstation on the same database.
  std::unique_ptr<ServerFunc> another() const { return std::make_unique<ServerFunc>(configPath()); }

  std::filesystem::path dir_;
  ScriptedMessageBoxes boxes_;
  std::unique_ptr<ServerFunc> server_;
};
