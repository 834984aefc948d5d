// Verifies that WinExec starts programs without a shell: the first word is
// the program, double quotes keep blanks inside an argument, and shell
// characters are plain text; a program that cannot start answers 2.
#include "platform/win/winexec.h"

#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <string>

#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;

bool appears(const fs::path& file) {
  return QTest::qWaitFor([&] { return fs::exists(file); }, 5000);
}

TEST(WinExec, StartsTheProgramWithItsArgumentsAndNoShell) {
  TempDir dir("winexec");
  std::string d = dir.path().string();
  EXPECT_EQ(WinExec("touch \"" + d + "/with blank\"", 1), kWinExecStarted);
  EXPECT_TRUE(appears(dir / "with blank"));
  EXPECT_EQ(WinExec("touch " + d + "/one;touch " + d + "/two", 1), kWinExecStarted);
  EXPECT_TRUE(appears(dir / "two"));
  EXPECT_TRUE(fs::exists(dir / "one;touch")) << "the semicolon is part of a name";
  EXPECT_FALSE(fs::exists(dir / "one"));
}

TEST(WinExec, AProgramThatCannotStartAnswersTwo) {
  struct Case {
    const char* name;
    std::string line;
  };
  const Case cases[] = {
      {"no such program", "/no/such/program --flag"},
      {"an empty line", ""},
      {"blanks only", "   "},
  };
  for (const Case& c : cases) EXPECT_EQ(WinExec(c.line, 1), kWinExecFileNotFound) << c.name;
}

}  // namespace
