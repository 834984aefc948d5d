// Verifies the local system's sink: the message goes to sendmail's input
// as it stands, sendmail is run as `-t -i` without a shell, a bad address
// is that recipient's refusal only, and sendmail's failure is the
// message's with sendmail's own words.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "platform/mailapi/mailsink.h"
#include "tests/support/tempdir.h"

namespace {

// A missing file gives an empty string, so a sendmail that never ran shows as a mismatch.
std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A sendmail that keeps its arguments and input and ends as told.
std::string fakeSendmail(const TempDir& dir, const std::string& ending, const std::string& name = "sendmail") {
  std::string path = dir.file(name);
  // The shell's printf repeats its format for each argument, so `-t -i` is kept as "-t|-i|". The
  // stream is a temporary that closes when the statement ends, so the script is complete before it
  // can be run.
  std::ofstream(path) << "#!/bin/sh\nprintf '%s|' \"$@\" > " << dir.file("args") << "\ncat > " << dir.file("input")
                      << "\n"
                      << ending << "\n";
  chmod(path.c_str(), 0755);
  return path;
}

TEST(Sendmail, TheMessageGoesToSendmailsInput) {
  TempDir dir("konferra-sendmail");
  // The lone dot must pass as text, not end the input, and the semicolon must reach no shell.
  const std::string message = "To: bob@example.org\nSubject: x; rm -rf /\n\n.\nbody\n";
  // The second recipient carries a line break and a header of its own; it must be refused without
  // holding up the first.
  SendResult r = makeSendmailSink(fakeSendmail(dir, "exit 0"), MailWaits())
                     ->send("ann@example.org", {"bob@example.org", "bob@example.org\nBcc: eve@example.org"}, message);
  ASSERT_TRUE(r.status.ok()) << r.status.text;
  EXPECT_EQ(read(dir.file("args")), "-t|-i|");
  EXPECT_EQ(read(dir.file("input")), message);
  ASSERT_EQ(r.recipients.size(), 2u);
  EXPECT_EQ(r.recipients[0].outcome, RecipientResult::Outcome::kAccepted);
  EXPECT_EQ(r.recipients[1].outcome, RecipientResult::Outcome::kRefusedForGood);
}

TEST(Sendmail, FailuresSayWhy) {
  TempDir dir("konferra-sendmail");
  struct Case {
    const char* name;
    std::string program;
    std::vector<std::string> to;
    MailFailure failure;
    const char* text;
  };
  // All scripts are written before the loop runs the first, so the one that refuses needs its own
  // name; as plain "sendmail" it would be overwritten by the last case's `exit 0`.
  const Case cases[] = {
      {"sendmail refuses",
       fakeSendmail(dir, "echo 'no route to example.org' >&2; exit 69", "refusing"),
       {"bob@example.org"},
       MailFailure::kFailed,
       "no route to example.org"},
      {"no sendmail", dir.file("missing"), {"bob@example.org"}, MailFailure::kNoConnection, "missing"},
      {"no good address", fakeSendmail(dir, "exit 0"), {"bob"}, MailFailure::kRecipientRefused, "not a valid address"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SendResult r = makeSendmailSink(c.program, MailWaits())->send("ann@example.org", c.to, "Subject: x\n\nx\n");
    EXPECT_EQ(r.status.failure, c.failure);
    EXPECT_NE(r.status.text.find(c.text), std::string::npos) << r.status.text;
  }
}

TEST(Sendmail, ASendmailThatHangsIsEndedAtTheBound) {
  TempDir dir("konferra-sendmail");
  MailWaits waits;
  waits.answerMs = 300;
  // The script has already read all its input when it hangs. With exec the sleep takes over the
  // shell's process, so ending that process leaves no sleep behind.
  SendResult r = makeSendmailSink(fakeSendmail(dir, "exec sleep 30"), waits)
                     ->send("ann@example.org", {"bob@example.org"}, "Subject: x\n\nx\n");
  EXPECT_EQ(r.status.failure, MailFailure::kNoConnection) << r.status.text;
}

}  // namespace
