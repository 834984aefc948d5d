// A database directory installed by the server, for the store's tests: the
// shipped parameter file, the creation question answered Yes and the
// installation questions answered "SUP" and "Acme".
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/modal.h"
#include "tests/support/tempdir.h"
#include "platform/win/winmsgbox.h"
#include "store/server/server.h"

class InstalledServer : public ::testing::Test {
 protected:
  void SetUp() override {
    boxes_.answer(IDYES);
    answerInputBoxes({"SUP", "Acme"});
    server_ = std::make_unique<ServerFunc>(configPath());
    ASSERT_EQ(server_->status(), 0);
  }
  void TearDown() override { server_.reset(); }
  std::string configPath() const { return dir_.config(); }
  // Another workstation on the same database.
  std::unique_ptr<ServerFunc> another() const { return std::make_unique<ServerFunc>(configPath()); }

  DatabaseDir dir_{"store"};
  ScriptedMessageBoxes boxes_;
  std::unique_ptr<ServerFunc> server_;
};
