// Verifies the hand-over to the desktop's mail composer: the arguments a
// recording xdg-email first on the path receives, each as one argument
// whatever it holds, the attachment files still there afterwards, and the
// result when no xdg-email is found.
#include "platform/mailapi/mime/desktopcomposer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/scopedenv.h"
#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;

// An xdg-email that writes its arguments, each ended by a NUL, to the file
// named in $RECORD, and then renames it into place whole.
void writeRecorder(const fs::path& dir) {
  fs::path script = dir / "xdg-email";
  std::ofstream(script) << "#!/bin/sh\n"
                           "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$RECORD.part\"\n"
                           "mv \"$RECORD.part\" \"$RECORD\"\n";
  fs::permissions(script, fs::perms::owner_all);
}

// The recorded arguments, waited for a bounded while.
std::optional<std::vector<std::string>> recorded(const fs::path& file) {
  for (int tries = 0; tries < 200 && !fs::exists(file); ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (!fs::exists(file)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> arguments;
  for (std::string argument; std::getline(in, argument, '\0');) arguments.push_back(argument);
  return arguments;
}

TEST(DesktopComposerTest, HandsTheMessageToXdgEmailAsArguments) {
  TempDir bin("composerbin");
  TempDir runtime("composerrt");
  writeRecorder(bin);
  ScopedEnv path("PATH", bin.path().string() + ":/usr/bin:/bin");
  ScopedEnv record("RECORD", (bin / "args").string());
  ScopedEnv rt("XDG_RUNTIME_DIR", runtime.path().string());

  auto files = mailmime::AttachmentFiles::make();
  ASSERT_TRUE(files);
  std::string picture = files->write(1, "BMP", "BM");
  std::string object = files->write(2, "OLE", "ole");
  mailmime::ComposerMessage message;
  message.subject = "Konferra: $(touch pwned); `id` 'q\"\r\nBcc: x@y.org";
  message.body = "Line one\r\n--attach /etc/passwd\r\n* ~ $HOME";
  message.attachments = {picture, object};
  EXPECT_EQ(mailmime::openComposer(message, std::move(files)), mailmime::ComposerResult::kHanded);

  auto arguments = recorded(bin / "args");
  ASSERT_TRUE(arguments);
  const std::vector<std::string> expected = {"--utf8",
                                             "--subject",
                                             "Konferra: $(touch pwned); `id` 'q\"  Bcc: x@y.org",
                                             "--body",
                                             "Line one\n--attach /etc/passwd\n* ~ $HOME",
                                             "--attach",
                                             picture,
                                             "--attach",
                                             object};
  EXPECT_EQ(*arguments, expected);
  EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
  // The composer reads the files when the user sends: they stay.
  EXPECT_TRUE(fs::exists(picture));
  EXPECT_TRUE(fs::exists(object));
}

TEST(DesktopComposerTest, SaysWhenThereIsNoComposer) {
  TempDir empty("composerbin");
  TempDir runtime("composerrt");
  ScopedEnv path("PATH", empty.path().string());
  ScopedEnv rt("XDG_RUNTIME_DIR", runtime.path().string());
  auto files = mailmime::AttachmentFiles::make();
  ASSERT_TRUE(files);
  EXPECT_EQ(mailmime::openComposer({"subject", "body", {}}, std::move(files)), mailmime::ComposerResult::kMissing);
}

}  // namespace
