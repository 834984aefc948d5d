// Verifies the read-only profile strings of the user's win.ini and where the
// user's own files go.
#include "platform/win/winprofile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/tempdir.h"

namespace {

// Writes small ini files into the test's own user directories and reads them back through the
// profile functions, then checks which paths the file helpers hand out. UserDirs supplies the
// config, state and data directories, and write replaces the win.ini the lookups use. A test that
// needs a win.ini must therefore call write before its first lookup.
class Profile : public ::testing::Test {
 protected:
  void write(const std::string& text) { dirs_.writeWinIni(text); }
  UserDirs dirs_{"profile"};
};

TEST_F(Profile, KeysAreFoundWithoutCaseAndMissingOnesTakeTheDefault) {
  // The blanks around iTime and its value are there to be trimmed, and the sections and keys are
  // asked for below in other cases.
  write("; comment\n[windows]\nDevice=lp0\n\n[Intl]\n iTime = 1\nsTime=.\ns1159=\nsShortDate=dd.MM.yyyy\nbad=x\n");
  EXPECT_EQ(GetProfileInt("intl", "ITIME", 0), 1);
  EXPECT_EQ(GetProfileString("intl", "stime", ":"), ".");
  EXPECT_EQ(GetProfileString("intl", "s1159", "AM"), "") << "an empty value is a value";
  EXPECT_EQ(GetProfileString("intl", "s2359", "PM"), "PM");
  // The size counts a terminating zero, so 6 leaves room for five characters of dd.MM.yyyy.
  EXPECT_EQ(GetProfileString("intl", "sShortDate", "", 6), "dd.MM");
  // The key exists but its value is no number, so the default is returned.
  EXPECT_EQ(GetProfileInt("intl", "bad", 9), 9);
  EXPECT_EQ(GetProfileString("windows", "device", ""), "lp0");
  EXPECT_EQ(GetProfileString("nosection", "iTime", "d"), "d");
}

TEST_F(Profile, PrivateFilesByPathOrBesideWinIni) {
  write("[app]\nkey=from win.ini\n");
  // A bare file name such as tools.ini is looked up in this directory, whereas a name with a path
  // is opened where it points.
  std::ofstream(dirs_.config() / "konferra" / "tools.ini") << "[App]\nKey = beside\nCount=42\n";
  std::ofstream(dirs_ / "elsewhere.ini") << "[app]\nkey=by path\n";
  EXPECT_EQ(GetPrivateProfileString("app", "key", "-", "tools.ini"), "beside");
  EXPECT_EQ(GetPrivateProfileInt("APP", "count", 0, "tools.ini"), 42);
  EXPECT_EQ(GetPrivateProfileString("app", "key", "-", dirs_.file("elsewhere.ini")), "by path");
  EXPECT_EQ(GetPrivateProfileString("app", "key", "-", dirs_.file("elsewhere.ini"), 4), "by ");
  EXPECT_EQ(GetPrivateProfileString("app", "key", "none", "missing.ini"), "none");
  EXPECT_EQ(GetPrivateProfileInt("app", "count", 7, dirs_.file("elsewhere.ini")), 7);
  EXPECT_EQ(GetProfileString("app", "key", "-"), "from win.ini") << "win.ini is a file of its own";
}

TEST_F(Profile, NoFileGivesEveryDefault) {
  EXPECT_EQ(GetProfileInt("intl", "iTLzero", 1), 1);
  EXPECT_EQ(GetProfileString("intl", "sTime", ":"), ":");
}

// The drive and backslash are dropped and the name is put in lower case; asking for the path also
// makes the directory. A name without a drive letter comes back unchanged.
TEST_F(Profile, DriveLetterPathsLandInTheStateDirectory) {
  EXPECT_EQ(userFilePath("c:\\KFTRACE.LOG"), (dirs_.state() / "konferra" / "kftrace.log").string());
  EXPECT_TRUE(std::filesystem::is_directory(dirs_.state() / "konferra"));
  EXPECT_EQ(userFilePath("relative/name"), "relative/name");
}

TEST_F(Profile, TheDataDirectoryIsMadeOnFirstUse) {
  EXPECT_EQ(userDataDir(), (dirs_.data() / "konferra").string());
  EXPECT_TRUE(std::filesystem::is_directory(dirs_.data() / "konferra"));
  const char* home = std::getenv("HOME");
  // Copied at once, because the pointer from getenv may no longer be valid after setenv.
  std::string saved = home ? home : "";
  setenv("XDG_DATA_HOME", "relative", 1);
  setenv("HOME", dirs_.path().c_str(), 1);
  EXPECT_EQ(userDataDir(), (dirs_ / ".local" / "share" / "konferra").string()) << "a relative setting is ignored";
  setenv("HOME", saved.c_str(), 1);
}

}  // namespace
