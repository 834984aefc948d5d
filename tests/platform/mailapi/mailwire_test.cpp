// Verifies the small pieces of mail text the clients rely on: mail URLs,
// loopback hosts, sendable addresses, SMTP's dot-stuffing and the headers
// handed up before a message is fetched.
#include <gtest/gtest.h>

#include "platform/mailapi/detail/smtpwire.h"
#include "platform/mailapi/mailsink.h"
#include "platform/mailapi/mailsource.h"
#include "platform/mailapi/mailurl.h"

namespace {

TEST(MailUrl, SchemesHostsPortsAndFolders) {
  struct Case {
    const char* text;
    bool valid;
    const char* scheme;
    const char* host;
    int port;
    const char* path;
  };
  // The valid cases show the defaults: without a port imap gets 143, pop3 110 and smtps 465, and
  // an imap URL without a folder means INBOX. The scheme is lowered and an IPv6 host loses its
  // brackets. A maildir path must be absolute. Port 0, 99999 and 12a are refused, as are a user
  // name in the URL and a missing host.
  const Case cases[] = {
      {"imap://mail.example.org/INBOX", true, "imap", "mail.example.org", 143, "INBOX"},
      {"IMAPS://mail.example.org:1993/Lists/konferra", true, "imaps", "mail.example.org", 1993, "Lists/konferra"},
      {"imap://127.0.0.1:1143", true, "imap", "127.0.0.1", 1143, "INBOX"},
      {"pop3://pop.example.org", true, "pop3", "pop.example.org", 110, ""},
      {"pop3s://[::1]:2995/", true, "pop3s", "::1", 2995, ""},
      {"smtp://relay:587", true, "smtp", "relay", 587, ""},
      {"smtps://relay", true, "smtps", "relay", 465, ""},
      {"maildir:/home/ann/Maildir", true, "maildir", "", 0, "/home/ann/Maildir"},
      {"maildir:///var/mail/ann", true, "maildir", "", 0, "/var/mail/ann"},
      {"maildir:Maildir", false, "", "", 0, ""},
      {"http://example.org/", false, "", "", 0, ""},
      {"imap://host:0/INBOX", false, "", "", 0, ""},
      {"imap://host:99999", false, "", "", 0, ""},
      {"imap://host:12a", false, "", "", 0, ""},
      {"imap://user@host/", false, "", "", 0, ""},
      {"imap:///INBOX", false, "", "", 0, ""},
      {"no url", false, "", "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::optional<MailUrl> url = parseMailUrl(c.text);
    ASSERT_EQ(url.has_value(), c.valid);
    // For a refused URL there is nothing further to compare.
    if (!url) continue;
    EXPECT_EQ(url->scheme, c.scheme);
    EXPECT_EQ(url->host, c.host);
    EXPECT_EQ(url->port, c.port);
    EXPECT_EQ(url->path, c.path);
  }
}

TEST(MailUrl, LoopbackIsDecidedFromTheNameAlone) {
  for (const char* host : {"localhost", "LOCALHOST", "127.0.0.1", "127.1.2.3", "::1"}) {
    EXPECT_TRUE(isLoopbackHost(host)) << host;
  }
  for (const char* host :
       {"mail.example.org", "192.0.2.2", "128.0.0.1", "::2", "localhost.example.org", "127.0.0.1.nip.io"}) {
    EXPECT_FALSE(isLoopbackHost(host)) << host;
  }
}

TEST(MailSink, AddressesThatMayReachTheServer) {
  for (const char* good : {"ann@example.org", "a.b+tag@sub.example.org", "x@[192.0.2.1]"}) {
    EXPECT_TRUE(isSendableAddress(good)) << good;
  }
  // Covers spaces, line breaks, angle brackets, a second @, empty domain labels, control
  // characters and bytes outside ASCII. When adding a case, mind that a hex escape swallows any
  // hex digits after it; here @ and n end the escapes.
  for (const char* bad : {"", "ann", "@example.org", "ann@", "ann @example.org", "ann@example.org\r\nRCPT TO:<x@y>",
                          "<ann@example.org>", "ann@exa@mple.org", "ann@.example.org", "ann@example..org",
                          "Ann <ann@example.org>", "ann\x7f@example.org", "\xc3\xa4nn@example.org"}) {
    EXPECT_FALSE(isSendableAddress(bad)) << bad;
  }
  // 250 letters and the 12 characters of the domain part make 262. Every character is allowed, so
  // only the length can fail it.
  EXPECT_FALSE(isSendableAddress(std::string(250, 'a') + "@example.org"));
}

TEST(MailSink, DataIsDotStuffedWithCrLfLineEnds) {
  struct Case {
    const char* name;
    std::string in, out;
  };
  // The expected output includes the closing dot line. "a\n.\nb\n" becomes a, two dots, b and then
  // the single dot that ends the data. A missing final line end is added, or the closing dot would
  // join the last line, and a bare CR counts as a line end too.
  const Case cases[] = {
      {"LF line ends", "a\nb\n", "a\r\nb\r\n.\r\n"},
      {"CR LF kept", "a\r\nb\r\n", "a\r\nb\r\n.\r\n"},
      {"no final line end", "a", "a\r\n.\r\n"},
      {"lone dot line", "a\n.\nb\n", "a\r\n..\r\nb\r\n.\r\n"},
      {"dot at the very start", ".x\n", "..x\r\n.\r\n"},
      {"dot inside a line", "a.b\n", "a.b\r\n.\r\n"},
      {"bare CR", "a\rb", "a\r\nb\r\n.\r\n"},
      {"empty", "", ".\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(smtpData(c.in), c.out) << c.name;
}

TEST(MailSource, UnreadHeadersAreUnfoldedAndOthersLeftOut) {
  // Received must be left out, the subject folded with a tab must come back with a single space,
  // and "subject" must be reported as "Subject". The last line looks like a header but follows the
  // blank line, so it belongs to the body.
  const std::string message =
      "Received: from x\r\n by y\r\n"
      "From: \"Ann, the \\\"boss\\\"\" <ann@example.org>\r\n"
      "subject: a long\r\n\tsubject\r\n"
      "Message-ID: <1@example.org>\r\n"
      "Auto-Submitted: auto-replied\r\n"
      "X-Konferra-Origin: db-1\r\n"
      "\r\n"
      "From: not a header\r\n";
  std::vector<std::pair<std::string, std::string>> headers = pickUnreadHeaders(message);
  std::vector<std::pair<std::string, std::string>> expected = {{"From", "\"Ann, the \\\"boss\\\"\" <ann@example.org>"},
                                                               {"Subject", "a long subject"},
                                                               {"Message-ID", "<1@example.org>"},
                                                               {"Auto-Submitted", "auto-replied"},
                                                               {"X-Konferra-Origin", "db-1"}};
  EXPECT_EQ(headers, expected);
}

TEST(MailSource, TheAddressOfAFromValue) {
  struct Case {
    const char* value;
    const char* address;
  };
  // Angle brackets inside a quoted name don't count, so "<boss>" is passed over for the real
  // address. A comment in parentheses is dropped, and of several addresses the first is taken.
  const Case cases[] = {
      {"ann@example.org", "ann@example.org"},
      {"Ann Smith <ann@example.org>", "ann@example.org"},
      {"\"Smith, Ann <boss>\" <ann@example.org>", "ann@example.org"},
      {"ann@example.org (Ann Smith)", "ann@example.org"},
      {"ann@example.org, bob@example.org", "ann@example.org"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(addressOf(c.value), c.address) << c.value;
}

// The scheme of the URL picks the implementation, and a scheme of the wrong direction gives a null
// pointer: smtp can't be read from and imap can't be sent to. Nothing is opened here, so no server
// is needed.
TEST(MailSource, UrlsChooseTheirKind) {
  MailWaits waits;
  EXPECT_NE(makeMailSource({"imap://127.0.0.1/INBOX", "", "", ""}, waits), nullptr);
  EXPECT_NE(makeMailSource({"pop3s://127.0.0.1", "", "", ""}, waits), nullptr);
  EXPECT_NE(makeMailSource({"maildir:/tmp/x", "", "", ""}, waits), nullptr);
  EXPECT_EQ(makeMailSource({"smtp://127.0.0.1", "", "", ""}, waits), nullptr);
  EXPECT_NE(makeMailSink({"smtp://127.0.0.1", "", "", ""}, waits), nullptr);
  EXPECT_NE(makeMailSink({"", "", "", ""}, waits), nullptr);
  EXPECT_EQ(makeMailSink({"imap://127.0.0.1", "", "", ""}, waits), nullptr);
}

}  // namespace
