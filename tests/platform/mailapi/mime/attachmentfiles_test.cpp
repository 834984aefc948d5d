// Verifies the attachment files: where their directory is made and with
// which rights, the files' names and rights, and that the directory goes
// after use, at the program's end when kept, and at the next start when a
// run was killed, while another running program's directory stays.
#include "platform/mailapi/mime/attachmentfiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "tests/support/scopedenv.h"
#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;

unsigned modeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

std::string contentsOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

TEST(AttachmentFilesTest, LiveInAPrivateDirectoryOfTheRuntimeDirectory) {
  TempDir runtime("mailfiles");
  TempDir tmp("mailtmp");
  ScopedEnv tmpdir("TMPDIR", tmp.path().string());
  const struct {
    const char* name;
    std::optional<std::string> runtimeDir;
    fs::path expectedParent;
  } cases[] = {
      {"the runtime directory", runtime.path().string(), runtime / "konferra"},
      {"no runtime directory", std::nullopt, tmp / ("konferra-" + std::to_string(::getuid()))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv env("XDG_RUNTIME_DIR", c.runtimeDir);
    auto files = mailmime::AttachmentFiles::make();
    ASSERT_TRUE(files);
    std::string dir = files->directory();
    EXPECT_EQ(fs::path(dir).parent_path(), c.expectedParent);
    EXPECT_EQ(modeOf(dir), 0700u);
    EXPECT_NE(fs::path(dir).parent_path(), fs::current_path());

    std::string picture = files->write(1, "bmp", std::string("BM\0x", 4));
    EXPECT_EQ(picture, dir + "/FILE01.BMP");
    EXPECT_EQ(modeOf(picture), 0600u);
    EXPECT_EQ(contentsOf(picture), std::string("BM\0x", 4));
    EXPECT_EQ(files->write(12, "../../Portable Doc", "%PDF"), dir + "/FILE12.PORTABLE");
    // A file is never written twice or through a name that is there.
    EXPECT_EQ(files->write(1, "BMP", "again"), "");
    EXPECT_EQ(contentsOf(picture), std::string("BM\0x", 4));

    files.reset();
    EXPECT_FALSE(fs::exists(dir));
  }
}

// Runs `body` in a child process that then ends normally; what it wrote to
// the pipe.
std::string inChild(void (*body)(int fd)) {
  int pipeFds[2];
  EXPECT_EQ(::pipe(pipeFds), 0);
  pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeFds[0]);
    body(pipeFds[1]);
    std::exit(0);
  }
  ::close(pipeFds[1]);
  std::string said;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
    said.append(buffer, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return said;
}

TEST(AttachmentFilesTest, KeptFilesStayUntilTheProgramEnds) {
  TempDir runtime("mailfiles");
  ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().string());
  std::string said = inChild([](int fd) {
    auto files = mailmime::AttachmentFiles::make();
    std::string path = files->write(1, "txt", "for the composer");
    mailmime::AttachmentFiles::keepUntilExit(std::move(files));
    std::string report = path + "\n" + (fs::exists(path) ? "there" : "gone");
    (void)!::write(fd, report.data(), report.size());
  });
  std::string path = said.substr(0, said.find('\n'));
  EXPECT_EQ(said.substr(said.find('\n') + 1), "there");
  EXPECT_FALSE(fs::exists(path));
  EXPECT_FALSE(fs::exists(fs::path(path).parent_path()));
}

TEST(AttachmentFilesTest, LeftoversOfEndedRunsGoAtTheNextStart) {
  TempDir runtime("mailfiles");
  ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().string());
  // A run that was killed: its process is gone, its directory is not.
  pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ::waitpid(ended, nullptr, 0);
  auto mine = mailmime::AttachmentFiles::make();
  ASSERT_TRUE(mine);
  fs::path base = runtime / "konferra";
  ASSERT_EQ(fs::path(mine->directory()).parent_path(), base);
  fs::path dead = base / ("mail-" + std::to_string(ended) + "-AbC123");
  fs::create_directories(dead);
  std::ofstream(dead / "FILE01.BMP") << "left";
  // Another program of the user's, still running (its parent here).
  fs::path running = base / ("mail-" + std::to_string(::getppid()) + "-XyZ789");
  fs::create_directories(running);
  fs::path other = base / "konferra-dde";
  fs::create_directories(other);

  mailmime::AttachmentFiles::removeLeftovers();
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_TRUE(fs::exists(mine->directory()));
  EXPECT_TRUE(fs::exists(running));
  EXPECT_TRUE(fs::exists(other));
}

}  // namespace
