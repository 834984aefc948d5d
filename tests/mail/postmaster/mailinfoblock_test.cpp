// Verifies the marker block of mailed comments: what the writer puts in
// front of a comment's text, what the reader takes from a message's first
// text, that each reads the other's whole, and the sender of an origin
// text.
#include <gtest/gtest.h>

#include <string>

#include "mail/postmaster/mailinfoblock.h"

namespace {

TEST(MailInfoBlock, TheWriterStartsANewBlockOrSendsOnTheOneThatArrived) {
  struct Case {
    const char* trailing;
    const char* expected;
  } cases[] = {
      {"", "%*Konferra 1.1\r\n%*SentBy: Al [ALICE]; 03/04/26, 09:15 AM\r\n%*EndInfo\r\n\r\n"},
      // From mail that was no program's: the origin line, then a new block.
      {"%*ReceivedFrom: Bob; bob@example.org",
       "%*ReceivedFrom: Bob; bob@example.org\r\n%*Konferra 1.1\r\n%*SentBy: Al [ALICE]; 03/04/26, 09:15 AM\r\n"
       "%*EndInfo\r\n\r\n"},
      // From program mail: the first sender's lines travel on.
      {"%*ReceivedFrom: Bob; bob@example.org\r\n%*Konferra 1.1\r\n%*SentBy: Bo [BOB]; 01/01/26, 08:00 AM",
       "%*ReceivedFrom: Bob; bob@example.org\r\n%*Konferra 1.1\r\n%*SentBy: Bo [BOB]; 01/01/26, 08:00 AM\r\n"
       "%*EndInfo\r\n\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MailInfoBlock::write(c.trailing, "Al", "ALICE", "03/04/26, 09:15 AM"), c.expected) << c.trailing;
  }
}

TEST(MailInfoBlock, TheReaderTakesPenNameAndAuthorAndSplitsTheTextAtTheEnd) {
  const std::string pen256(256, 'p'), pen257(257, 'p');
  struct Case {
    std::string text;
    bool found, complete;
    std::string penName, author, before, rest;
  } cases[] = {
      {MailInfoBlock::write("", "Al", "ALICE", "03/04/26, 09:15") + "Hello", true, true, "Al", "ALICE",
       "%*Konferra 1.1\r\n%*SentBy: Al [ALICE]; 03/04/26, 09:15\r\n", "Hello"},
      // Anywhere in the text, and the first block is the one read.
      {"Fwd:\r\n%*Konferra 1.1\r\n%*SentBy: A [X]; d\r\n%*EndInfo\r\n%*Konferra 1.1\r\n%*SentBy: B [Y]; d\r\n", true,
       true, "A", "X", "Fwd:\r\n%*Konferra 1.1\r\n%*SentBy: A [X]; d\r\n", "%*Konferra 1.1\r\n%*SentBy: B [Y]; d\r\n"},
      // Without its end the block names the sender but stays in the text.
      {"%*Konferra 1.1\r\n%*SentBy: Al [ALICE]; d\r\nHello", true, false, "Al", "ALICE", "", ""},
      {"%*Konferra 1.1\r\n%*SentBy: " + pen256 + " [A]; d\r\n%*EndInfo\r\nx", true, true, pen256, "A",
       "%*Konferra 1.1\r\n%*SentBy: " + pen256 + " [A]; d\r\n", "x"},
      {"%*Konferra 1.1\r\n%*SentBy: " + pen257 + " [A]; d\r\n%*EndInfo\r\nx", false, false, "", "", "", ""},
      // Exact, letter case included; every field must end.
      {"%*konferra 1.1\r\n%*SentBy: Al [ALICE]; d\r\n%*EndInfo\r\n", false, false, "", "", "", ""},
      {"%*Konferra 1.1\r\n%*SentBy: Al [ALICE]; no line end", false, false, "", "", "", ""},
      {"%*Konferra 1.1\r\n%*SentBy: Al ALICE; d\r\n%*EndInfo\r\n", false, false, "", "", "", ""},
      {"%*SentBy: Al [ALICE]; d\r\n%*Konferra 1.1\r\n%*EndInfo\r\n", false, false, "", "", "", ""},
      {"Just words", false, false, "", "", "", ""},
  };
  for (const Case& c : cases) {
    MailInfoBlock::Read read = MailInfoBlock::read(c.text);
    SCOPED_TRACE(c.text.substr(0, 60));
    EXPECT_EQ(read.found, c.found);
    EXPECT_EQ(read.complete, c.complete);
    EXPECT_EQ(read.penName, c.penName);
    EXPECT_EQ(read.author, c.author);
    EXPECT_EQ(read.before, c.before);
    EXPECT_EQ(read.rest, c.rest);
  }
}

TEST(MailInfoBlock, TheOriginLineNamesTheSender) {
  std::string origin = MailInfoBlock::receivedFrom("Alice Liddell", "alice@example.org") + "%*Konferra 1.1\r\n";
  EXPECT_EQ(origin, "%*ReceivedFrom: Alice Liddell; alice@example.org\r\n%*Konferra 1.1\r\n");
  struct Case {
    std::string origin;
    const char* name;
    const char* address;
  };
  const Case cases[] = {
      {origin, "Alice Liddell", "alice@example.org"},
      // A display name may hold a ";", an address never.
      {MailInfoBlock::receivedFrom("Smith; Bob", "bob@example.org"), "Smith; Bob", "bob@example.org"},
      {"%*ReceivedFrom: ; x@y", "", ""},
      {"typed by hand", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.origin);
    EXPECT_EQ(MailInfoBlock::senderNameOf(c.origin), c.name);
    EXPECT_EQ(MailInfoBlock::senderAddressOf(c.origin), c.address);
  }
}

}  // namespace
