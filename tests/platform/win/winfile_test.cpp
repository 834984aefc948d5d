// Verifies appending to the user's text files: made when missing and for
// the user alone, an end-of-file mark at the end replaced, and programs
// appending at once never splitting one another's texts.
#include "platform/win/winfile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/support/child.h"
#include "tests/support/tempdir.h"

namespace {

// Appends to a log file in a temporary directory that each test gets anew, then reads the file
// back byte for byte. SetUp only names the file, so the first append has to create it. One test
// follows a single file through a chain of appends, each step relying on the bytes the last one
// left; the other has four children write to the same path and counts the lines that arrive.
class Append : public ::testing::Test {
 protected:
  void SetUp() override { path_ = dir_.file("log.txt"); }
  std::string contents() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  TempDir dir_{"winfile"};
  std::string path_;
};

TEST_F(Append, MadeWhenMissingAndTheEndOfFileMarkReplaced) {
  ASSERT_TRUE(appendReplacingEofMark(path_, "one\r\n"));
  struct stat st {};
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Puts a mark at the end by plain file output, so the next append has one to replace.
  std::ofstream(path_, std::ios::app | std::ios::binary) << '\x1a';
  ASSERT_TRUE(appendReplacingEofMark(path_, "two\r\n"));
  // A text that is itself just the mark is stored at the end, and the append after it takes it
  // away again.
  ASSERT_TRUE(appendReplacingEofMark(path_, std::string("\x1a", 1)));
  ASSERT_TRUE(appendReplacingEofMark(path_, "three\r\n"));
  EXPECT_EQ(contents(), "one\r\ntwo\r\nthree\r\n") << "only a mark at the very end goes";
  // With x behind it the mark is no longer the last byte, so the next append must leave it alone.
  std::ofstream(path_, std::ios::app | std::ios::binary) << "\x1a"
                                                         << "x";
  ASSERT_TRUE(appendReplacingEofMark(path_, "four"));
  EXPECT_EQ(contents(), "one\r\ntwo\r\nthree\r\n\x1axfour");
  // The parent directory does not exist, and the append reports failure.
  EXPECT_FALSE(appendReplacingEofMark((dir_ / "no" / "such.txt").string(), "x"));
}

TEST_F(Append, ProgramsAppendingAtOnceKeepTheirLinesWhole) {
  const int kWriters = 4, kLines = 200;
  std::vector<Child> children;
  for (int w = 0; w < kWriters; ++w) {
    children.emplace_back([&](int) {
      std::string line = "writer " + std::to_string(w) + " " + std::string(200, static_cast<char>('a' + w)) + "\r\n";
      for (int i = 0; i < kLines; ++i) appendReplacingEofMark(path_, line);
      return 0;
    });
  }
  for (Child& child : children) EXPECT_EQ(child.wait(), 0);
  std::map<std::string, int> counts;
  std::istringstream in(contents());
  // getline removes only the line feed, so the keys counted here still end in a carriage return.
  for (std::string line; std::getline(in, line);) ++counts[line];
  // A line torn by another writer would show up as an extra key, and a lost one as a count below
  // 200.
  ASSERT_EQ(counts.size(), static_cast<std::size_t>(kWriters));
  for (int w = 0; w < kWriters; ++w)
    EXPECT_EQ(counts["writer " + std::to_string(w) + " " + std::string(200, static_cast<char>('a' + w)) + "\r"],
              kLines);
}

}  // namespace
