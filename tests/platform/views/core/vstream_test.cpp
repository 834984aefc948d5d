// Verifies the stream's line operations and the file stream.
#include "platform/views/core/vstream.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "platform/views/core/vpathstring.h"
#include "tests/support/tempdir.h"

namespace {

std::string bytes(const VStream& s) { return std::string(s.buffer().begin(), s.buffer().end()); }

TEST(VStreamLines, PutLineAddsCrLfUnlessTheTextEndsALine) {
  struct Case {
    std::string text, image;
  } cases[] = {{"abc", "abc\r\n"}, {"", "\r\n"}, {"x\n", "x\n"}, {"y\r", "y\r"}};
  for (const auto& c : cases) {
    VStream s;
    s.putLine(c.text);
    EXPECT_EQ(bytes(s), c.image) << c.text;
  }
}

TEST(VStreamLines, GetLineStopsAfterLfOrTheCountAndDropsTheLineEnd) {
  VStream s;
  std::string image = "first\r\nsecond\nthirdlong\r\n";
  s.assign(image.data(), image.size());
  EXPECT_EQ(s.getLine(50), "first");
  EXPECT_EQ(s.getLine(50), "second");
  EXPECT_EQ(s.getLine(5), "third");
  EXPECT_EQ(s.getLine(50), "long");
  EXPECT_EQ(s.getLine(50), "");
  EXPECT_EQ(s.getByte(), -1);
}

TEST(VFile, WritesAndReadsANamedFile) {
  TempDir dir("vfile");
  VPathString path(dir.path().string());
  std::string name = path.join("data.bin");
  {
    VFile f;
    ASSERT_TRUE(f.open(name, VFile::Create));
    f.putLine("hello");
    EXPECT_EQ(f.size(), 7u);
  }
  VFile f;
  ASSERT_TRUE(f.open(name, VFile::ReadOnly));
  EXPECT_EQ(f.getLine(20), "hello");
  EXPECT_EQ(f.getByte(), -1);
  f.close();
  EXPECT_FALSE(f.open(path.join("absent"), VFile::ReadOnly));
}

// A file made in a database directory shared by a group, such as a lock
// file, must be writable by the other users of the group when the umask
// lets it be: the mode is the umask's to narrow, not the program's.
TEST(VFile, MakesFilesWithThePermissionsTheUmaskLeaves) {
  TempDir dir("vfile");
  VPathString path(dir.path().string());
  mode_t before = ::umask(002);
  for (VFile::Mode mode : {VFile::Create, VFile::CreateNew}) {
    std::string name = path.join(mode == VFile::Create ? "made" : "new");
    VFile f;
    ASSERT_TRUE(f.open(name, mode));
    struct stat s {};
    ASSERT_EQ(::stat(name.c_str(), &s), 0);
    EXPECT_EQ(s.st_mode & 0777, 0664u) << name;
  }
  ::umask(before);
}

TEST(VPathString, SplitsAndResolvesPaths) {
  VPathString p("db/sub/file.cfg");
  EXPECT_EQ(p.directory(), "db/sub");
  EXPECT_EQ(p.fileName(), "file.cfg");
  EXPECT_EQ(p.extension(), "cfg");
  p.makeAbsolute("/srv/konferra");
  EXPECT_EQ(p.str(), "/srv/konferra/db/sub/file.cfg");
  VPathString abs("/a/b");
  abs.makeAbsolute("/elsewhere");
  EXPECT_EQ(abs.str(), "/a/b");
}

}  // namespace
