// Verifies the mail sources and the SMTP sink against real servers on
// loopback: Dovecot for IMAP and POP3 and aiosmtpd delivering into the
// Maildirs Dovecot serves, so that each message goes the whole way from
// sending to reading, marking and deleting.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <thread>

#include "platform/mailapi/maildir.h"
#include "platform/mailapi/mailsink.h"
#include "platform/mailapi/mailsource.h"
#include "tests/support/mailservers.h"

namespace {

namespace fs = std::filesystem;

// GTEST_SKIP returns from the function it stands in, so this has to be a macro expanded in the
// test body; a helper function would return only from itself and the test would go on. The
// do/while makes it one statement that takes a semicolon.
#define SKIP_WITHOUT_SERVERS()                                                       \
  do {                                                                               \
    if (std::string why = MailServers::missing(); !why.empty()) GTEST_SKIP() << why; \
  } while (0)

// Limits for connecting and for each answer, so that a server that hangs fails the test instead of
// stopping the whole run.
MailWaits bounded() {
  MailWaits waits;
  waits.connectMs = 5000;
  waits.answerMs = 20000;
  return waits;
}

std::string message(const std::string& from, const std::string& subject, const std::string& body) {
  return "From: Sender <" + from + ">\r\nTo: list@example.test\r\nSubject: " + subject + "\r\nMessage-ID: <" + subject +
         "@example.test>\r\nX-Konferra-Origin: test-db\r\n\r\n" + body;
}

// Drops every CR, so that a message compares equal whether its lines end in LF or CR LF. A lost or
// added CR doesn't show in such a comparison.
std::string lf(std::string text) {
  std::erase(text, '\r');
  return text;
}

// A Maildir keeps one message per file, so this counts messages on disk without asking a server.
// It leaves out tmp, where unfinished deliveries lie. Without an error_code the iterator throws if
// new or cur does not exist.
std::size_t filesIn(const fs::path& maildir) {
  std::size_t n = 0;
  for (const char* sub : {"new", "cur"}) {
    for (const auto& e : fs::directory_iterator(maildir / sub)) n += e.is_regular_file() ? 1 : 0;
  }
  return n;
}

// The fields are set by position: URL, user, password and, last, the CA file that the TLS test
// fills in.
MailAccount imapAccount(const MailServers& servers, const std::string& user) {
  return {servers.imapUrl(), user, servers.password(user), ""};
}

MailAccount pop3Account(const MailServers& servers, const std::string& user) {
  return {servers.pop3Url(), user, servers.password(user), ""};
}

// Makes a new sink for each call, so no connection carries over from one call to the next; a test
// about reusing connections has to hold a sink of its own. The envelope sender is alice in each
// case.
SendResult sendTo(const MailServers& servers, const std::vector<std::string>& to, const std::string& text) {
  std::unique_ptr<MailSink> sink = makeMailSink({servers.smtpUrl(), "", "", ""}, bounded());
  return sink->send(servers.address("alice"), to, text);
}

// One message goes to three users, and each user's mailbox is then read in a different way by the
// same steps. With a mailbox per case, a deletion in one can't disturb the counts of the next.
TEST(MailServers, SentMailIsReadMarkedAndDeletedThroughEachKindOfMailbox) {
  SKIP_WITHOUT_SERVERS();
  MailServers servers;
  ASSERT_TRUE(servers.ok()) << servers.error();
  // In SMTP a line holding only a dot ends the message. If the sink did not double leading dots,
  // the server would stop at the third body line and "end" would be lost.
  const std::string text = message(servers.address("alice"), "round", "Hello\r\n.a line with a dot\r\n.\r\nend\r\n");
  SendResult sent = sendTo(servers, {servers.address("alice"), servers.address("bob"), servers.address("carol")}, text);
  ASSERT_TRUE(sent.status.ok()) << sent.status.text;
  // The overall status can be ok while some recipients were refused, so each one is checked by
  // itself.
  for (const RecipientResult& r : sent.recipients)
    EXPECT_EQ(r.outcome, RecipientResult::Outcome::kAccepted) << r.address;

  struct Case {
    const char* kind;
    std::string user;
    MailAccount account;
  };
  const Case cases[] = {
      {"IMAP", "alice", imapAccount(servers, "alice")},
      {"POP3", "bob", pop3Account(servers, "bob")},
      {"Maildir", "carol", {servers.maildirUrl("carol"), "", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    std::vector<std::string> seen;
    // Declared outside the inner block because the reference must outlive the source that gave it:
    // the second session deletes by it.
    MailRef readRef;
    {
      std::unique_ptr<MailSource> source = makeMailSource(c.account, bounded());
      ASSERT_TRUE(source->open().ok()) << source->open().text;
      std::vector<UnreadMail> unread;
      ASSERT_TRUE(source->listUnread(unread).ok());
      ASSERT_EQ(unread.size(), 1u);
      EXPECT_EQ(unread[0].senderAddress, servers.address("alice"));
      EXPECT_EQ(unread[0].messageId, "<round@example.test>");
      EXPECT_EQ(unread[0].header("X-Konferra-Origin"), "test-db");
      EXPECT_EQ(unread[0].header("Subject"), "round");
      std::string bytes;
      ASSERT_TRUE(source->fetch(unread[0].ref, bytes).ok());
      EXPECT_EQ(lf(bytes), lf(text));
      readRef = unread[0].ref;
      ASSERT_TRUE(source->markRead(readRef).ok());
      // Emptied before listing again, so that the check sees only what this call reports.
      unread.clear();
      ASSERT_TRUE(source->listUnread(unread).ok());
      EXPECT_TRUE(unread.empty());
      // Taken after markRead, so that it covers the message just read. POP3 has no read flag on
      // the server, so there the knowledge has to travel from one session to the next in this
      // list.
      seen = source->seen();
      ASSERT_TRUE(source->close().ok());
    }
    // The next run knows the message was read, and deletes it by the reference it had.
    std::unique_ptr<MailSource> source = makeMailSource(c.account, bounded());
    // Handed over before open, as a new source knows nothing of the session before it.
    source->setSeen(seen);
    ASSERT_TRUE(source->open().ok());
    std::vector<UnreadMail> unread;
    ASSERT_TRUE(source->listUnread(unread).ok());
    EXPECT_TRUE(unread.empty());
    // Reading and marking must leave the message on disk; only remove may take it away.
    EXPECT_EQ(filesIn(servers.maildir(c.user)), 1u);
    ASSERT_TRUE(source->remove(readRef).ok());
    // The files are counted after close because POP3 carries out deletions only when the session
    // ends with QUIT.
    ASSERT_TRUE(source->close().ok());
    EXPECT_EQ(filesIn(servers.maildir(c.user)), 0u);
  }
}

// Checks that removing one message touches neither its neighbours nor a message that someone else
// has flagged as deleted.
TEST(MailServers, ImapDeletesTheMessageItNames) {
  SKIP_WITHOUT_SERVERS();
  MailServers servers;
  ASSERT_TRUE(servers.ok()) << servers.error();
  for (const char* subject : {"one", "two", "three"}) {
    ASSERT_TRUE(
        sendTo(servers, {servers.address("bob")}, message(servers.address("alice"), subject, "x\r\n")).status.ok());
  }
  // Someone else flagged a message deleted without expunging it: it stays.
  std::ofstream(servers.maildir("bob") / "cur" / "1.flagged-elsewhere:2,ST") << "Subject: theirs\r\n\r\nx\r\n";
  // The flagged file was written by the test itself, not by a delivery, so the ownership of the
  // tree is set before the server opens the mailbox.
  servers.chownTree(servers.maildir("bob"));
  std::unique_ptr<MailSource> source = makeMailSource(imapAccount(servers, "bob"), bounded());
  ASSERT_TRUE(source->open().ok());
  std::vector<UnreadMail> unread;
  ASSERT_TRUE(source->listUnread(unread).ok());
  // Four files lie in the mailbox, but the one written by hand has S, for seen, among its Maildir
  // flags, so only the three sent ones are unread.
  ASSERT_EQ(unread.size(), 3u);
  // Nothing sorts the list here: the test counts on the order of sending, which puts "two" in the
  // middle with a neighbour on each side.
  EXPECT_EQ(unread[1].messageId, "<two@example.test>");
  ASSERT_TRUE(source->remove(unread[1].ref).ok());
  std::string bytes;
  // Sequence numbers move up after an expunge. A reference that followed them would now fetch
  // "three" instead of failing.
  EXPECT_EQ(source->fetch(unread[1].ref, bytes).failure, MailFailure::kNotFound);
  unread.clear();
  ASSERT_TRUE(source->listUnread(unread).ok());
  ASSERT_EQ(unread.size(), 2u);
  EXPECT_EQ(unread[0].messageId, "<one@example.test>");
  EXPECT_EQ(unread[1].messageId, "<three@example.test>");
  ASSERT_TRUE(source->close().ok());
  // Four files less "two" leaves "one", "three" and the flagged one. A plain EXPUNGE would remove
  // every message flagged as deleted and leave only two.
  EXPECT_EQ(filesIn(servers.maildir("bob")), 3u);
  EXPECT_TRUE(fs::exists(servers.maildir("bob") / "cur" / "1.flagged-elsewhere:2,ST"));
}

TEST(MailServers, RefusedRecipientsFailOnlyThemselves) {
  SKIP_WITHOUT_SERVERS();
  MailServers::Options options;
  // Maps a recipient to the reply the server gives it. In SMTP 5xx refuses for good and 4xx for
  // now, while 452 is also the answer to too many recipients and is expected as an outcome of its
  // own.
  options.refusals = {{"dave@example.test", "550"}, {"erin@example.test", "451"}, {"fred@example.test", "452"}};
  MailServers servers(options);
  ASSERT_TRUE(servers.ok()) << servers.error();
  const std::string text = message(servers.address("alice"), "refusals", "x\r\n");
  // The fourth address has a line break and a second RCPT command inside. Written to the
  // connection unchecked it would add carol as a recipient, so it has to be refused before
  // sending, and carol's mailbox must stay empty.
  SendResult sent = sendTo(servers,
                           {"dave@example.test", servers.address("bob"), "erin@example.test",
                            "bob@example.test\r\nRCPT TO:<carol@example.test>", "not an address"},
                           text);
  // One accepted recipient, bob, is enough for the message to count as sent, although the other
  // four are refused.
  ASSERT_TRUE(sent.status.ok()) << sent.status.text;
  using O = RecipientResult::Outcome;
  struct Expected {
    O outcome;
    const char* text;
  };
  // In the order of the recipients above, since the loop pairs the two by index. Each text is only
  // a part to be found in the reply, not the whole of it.
  const Expected expected[] = {{O::kRefusedForGood, "550 5.1.1"},
                               {O::kAccepted, ""},
                               {O::kRefusedForNow, "451 4.3.0"},
                               {O::kRefusedForGood, "not a valid address"},
                               {O::kRefusedForGood, "not a valid address"}};
  // An ASSERT, because the loop below indexes both lists up to 5.
  ASSERT_EQ(sent.recipients.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(sent.recipients[i].address);
    EXPECT_EQ(sent.recipients[i].outcome, expected[i].outcome);
    EXPECT_NE(sent.recipients[i].text.find(expected[i].text), std::string::npos) << sent.recipients[i].text;
  }
  EXPECT_EQ(filesIn(servers.maildir("bob")), 1u);
  EXPECT_EQ(filesIn(servers.maildir("carol")), 0u);

  // With no recipient left the send as a whole fails. Here dave gets 550 and erin 451, and the
  // text of the status must carry the 550.
  SendResult none = sendTo(servers, {"dave@example.test", "erin@example.test"}, text);
  EXPECT_EQ(none.status.failure, MailFailure::kRecipientRefused);
  EXPECT_NE(none.status.text.find("550"), std::string::npos) << none.status.text;
  SendResult many = sendTo(servers, {"fred@example.test"}, text);
  EXPECT_EQ(many.status.failure, MailFailure::kTooManyRecipients);
  EXPECT_EQ(many.recipients.at(0).outcome, O::kTooMany);
}

// Reads a mailbox over IMAP, makes the server forget its numbering, and reads it again. Messages
// are put straight into the Maildir, so SMTP plays no part.
TEST(MailServers, ARenumberedFolderIsReadWithNothingTwiceAndNothingMissed) {
  SKIP_WITHOUT_SERVERS();
  MailServers servers;
  ASSERT_TRUE(servers.ok()) << servers.error();
  fs::path box = servers.maildir("bob");
  for (const char* subject : {"first", "second"}) {
    ASSERT_TRUE(deliverToMaildir(box, message(servers.address("alice"), subject, "x\r\n")).ok());
  }
  servers.chownTree(box);
  MailRef firstRef, secondRef;
  {
    std::unique_ptr<MailSource> source = makeMailSource(imapAccount(servers, "bob"), bounded());
    ASSERT_TRUE(source->open().ok());
    std::vector<UnreadMail> unread;
    ASSERT_TRUE(source->listUnread(unread).ok());
    ASSERT_EQ(unread.size(), 2u);
    // Sorted by Message-ID, so that firstRef and secondRef name the right messages whatever order
    // the server lists them in.
    std::sort(unread.begin(), unread.end(),
              [](const UnreadMail& a, const UnreadMail& b) { return a.messageId < b.messageId; });
    firstRef = unread[0].ref;
    secondRef = unread[1].ref;
    // Only "first" is marked. "second" stays unread, so that it must turn up again after the
    // renumbering.
    ASSERT_TRUE(source->markRead(firstRef).ok());
    ASSERT_TRUE(source->close().ok());
  }
  // The server loses its UID list: the folder gets a new UIDVALIDITY and
  // numbers its messages afresh.
  servers.stopDovecot();
  // Removes Dovecot's own files at the top of the mailbox while it is stopped and can't write them
  // back. The messages in new and cur stay, and with them the read state, which a Maildir keeps in
  // the file names.
  for (const auto& e : fs::directory_iterator(box)) {
    std::string name = e.path().filename().string();
    if (name.starts_with("dovecot")) fs::remove_all(e.path());
  }
  // More than a whole second has to pass for the number to change: a list made at 10.0 s has 10,
  // and one made 1.1 s later has 11.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // UIDVALIDITY is the time in seconds
  // Delivered while the server is down, so "third" is known only under the new numbering.
  ASSERT_TRUE(deliverToMaildir(box, message(servers.address("alice"), "third", "x\r\n")).ok());
  servers.chownTree(box);
  ASSERT_TRUE(servers.startDovecot()) << servers.error();

  std::unique_ptr<MailSource> source = makeMailSource(imapAccount(servers, "bob"), bounded());
  ASSERT_TRUE(source->open().ok());
  std::vector<UnreadMail> unread;
  ASSERT_TRUE(source->listUnread(unread).ok());
  std::vector<std::string> ids;
  for (const UnreadMail& m : unread) ids.push_back(m.messageId);
  std::sort(ids.begin(), ids.end());
  // "first" is missing because it was read before, "second" is listed although its number changed,
  // and "third" is new.
  EXPECT_EQ(ids, (std::vector<std::string>{"<second@example.test>", "<third@example.test>"}));
  ASSERT_FALSE(unread.empty());
  // The checks below depend on this: with the same UIDVALIDITY the old references would still be
  // good and prove nothing.
  EXPECT_NE(unread[0].ref.uidValidity, firstRef.uidValidity);
  // References of the old numbering name nothing now, rather than another message.
  std::string bytes;
  EXPECT_EQ(source->fetch(secondRef, bytes).failure, MailFailure::kNotFound);
  EXPECT_EQ(source->markRead(secondRef).failure, MailFailure::kNotFound);
  EXPECT_EQ(source->remove(secondRef).failure, MailFailure::kNotFound);
  unread.clear();
  ASSERT_TRUE(source->listUnread(unread).ok());
  // Both messages are still unread, so the refused markRead and remove changed nothing on the
  // server.
  EXPECT_EQ(unread.size(), 2u);
  ASSERT_TRUE(source->close().ok());
}

// An IMAP server announces a message with its length in bytes. A client that looked for the
// closing line in the text instead would stop inside this message.
TEST(MailServers, MessageLinesLikeOurOwnTaggedAnswersStayInTheMessage) {
  SKIP_WITHOUT_SERVERS();
  MailServers servers;
  ASSERT_TRUE(servers.ok()) << servers.error();
  std::string body = "A004 OK FETCH completed\r\n";
  // For tag 7 this adds "K0007 OK done" and "* 7 FETCH (UID 7)", one like a tagged answer and one
  // like an untagged one. Thirty tags leave room for the commands the session sends. The longest
  // pair takes 36 characters, well inside the buffer.
  for (int tag = 1; tag <= 30; ++tag) {
    char line[64];
    std::snprintf(line, sizeof line, "K%04d OK done\r\n* %d FETCH (UID %d)\r\n", tag, tag, tag);
    body += line;
  }
  const std::string text = message(servers.address("alice"), "tags", body);
  ASSERT_TRUE(deliverToMaildir(servers.maildir("bob"), text).ok());
  servers.chownTree(servers.maildir("bob"));
  std::unique_ptr<MailSource> source = makeMailSource(imapAccount(servers, "bob"), bounded());
  ASSERT_TRUE(source->open().ok());
  std::vector<UnreadMail> unread;
  ASSERT_TRUE(source->listUnread(unread).ok());
  ASSERT_EQ(unread.size(), 1u);
  // Fetched three times over one connection, as bytes left over from one answer would spoil the
  // next.
  for (int round = 0; round < 3; ++round) {
    std::string bytes;
    ASSERT_TRUE(source->fetch(unread[0].ref, bytes).ok());
    EXPECT_EQ(lf(bytes), lf(text));
  }
  ASSERT_TRUE(source->markRead(unread[0].ref).ok());
  unread.clear();
  ASSERT_TRUE(source->listUnread(unread).ok());
  EXPECT_TRUE(unread.empty());
  ASSERT_TRUE(source->close().ok());
}

TEST(MailServers, AMegabyteMessageGoesAndComesBackWhole) {
  SKIP_WITHOUT_SERVERS();
  MailServers servers;
  ASSERT_TRUE(servers.ok()) << servers.error();
  std::string body;
  for (int i = 0; body.size() < 1024 * 1024; ++i) {
    // Every fifth line starts with a dot, for the stuffing both ways.
    body += (i % 5 == 0 ? "." : "") + std::to_string(i) + std::string(70, static_cast<char>('a' + i % 26)) + "\r\n";
  }
  const std::string text = message(servers.address("alice"), "big", body);
  SendResult sent = sendTo(servers, {servers.address("bob"), servers.address("carol")}, text);
  ASSERT_TRUE(sent.status.ok()) << sent.status.text;
  for (const MailAccount& account : {imapAccount(servers, "bob"), pop3Account(servers, "carol")}) {
    SCOPED_TRACE(account.url);
    std::unique_ptr<MailSource> source = makeMailSource(account, bounded());
    ASSERT_TRUE(source->open().ok());
    std::vector<UnreadMail> unread;
    ASSERT_TRUE(source->listUnread(unread).ok());
    ASSERT_EQ(unread.size(), 1u);
    std::string bytes;
    ASSERT_TRUE(source->fetch(unread[0].ref, bytes).ok());
    // The size is compared with the CRs counted, which the comparison through lf() can't see.
    EXPECT_EQ(bytes.size(), text.size());
    // Not EXPECT_EQ, which would print both texts, a megabyte each, on failure.
    EXPECT_TRUE(lf(bytes) == lf(text));
    ASSERT_TRUE(source->close().ok());
  }
}

// One sink keeps its connection from message to message; when the server
// closes it after a message, or answers the next RSET with 421 as a server
// does with a connection it has timed out, the next message goes over a new
// one; with the server gone the message fails as any unreachable server's.
TEST(MailServers, ASinkKeepsItsConnectionAndMakesItAgainWhenTheServerEndsIt) {
  SKIP_WITHOUT_SERVERS();
  MailServers::Options options;
  // "close" and "idle" are no reply codes but ways for the server to end the connection after it
  // has taken the message: by closing it, or by a 421 to the next RSET.
  options.refusals = {{"carol@example.test", "close"}, {"erin@example.test", "idle"}};
  MailServers servers(options);
  ASSERT_TRUE(servers.ok()) << servers.error();
  std::unique_ptr<MailSink> sink = makeMailSink({servers.smtpUrl(), "", "", ""}, bounded());
  const std::string text = message(servers.address("alice"), "kept", "x\r\n");
  // Each of the two special recipients is followed by bob, whose message then has to find the old
  // connection gone and go over a new one.
  for (const char* to : {"bob", "bob", "carol", "bob", "erin", "bob"}) {
    SCOPED_TRACE(to);
    SendResult sent = sink->send(servers.address("alice"), {servers.address(to)}, text);
    EXPECT_TRUE(sent.status.ok()) << sent.status.text;
  }
  // The number in front counts connections: carol's message ends the first and erin's the second,
  // so the last one to bob goes over the third. Each message appears once, so none was sent again
  // after a reconnect.
  EXPECT_EQ(servers.smtpLog(), (std::vector<std::string>{"1 message bob@example.test", "1 message bob@example.test",
                                                         "1 message carol@example.test", "2 message bob@example.test",
                                                         "2 message erin@example.test", "3 message bob@example.test"}));
  EXPECT_EQ(filesIn(servers.maildir("bob")), 4u);

  // The sink still holds its third connection here, so it has to notice the loss, try a new one
  // and report that this failed.
  servers.stopSmtp();
  SendResult gone = sink->send(servers.address("alice"), {servers.address("bob")}, text);
  EXPECT_EQ(gone.status.failure, MailFailure::kNoConnection) << gone.status.text;
  sink->close();
}

TEST(MailServers, RefusedLoginsAndMissingServers) {
  SKIP_WITHOUT_SERVERS();
  MailServers servers;
  ASSERT_TRUE(servers.ok()) << servers.error();
  struct Case {
    const char* name;
    MailAccount account;
    MailFailure failure;
  };
  // The failures must be told apart: "Nowhere" comes with the right password, so the login
  // succeeds and only opening the folder fails, while on port 1 no connection is made at all.
  const Case cases[] = {
      {"IMAP, wrong password", {servers.imapUrl(), "bob", "wrong", ""}, MailFailure::kLoginRefused},
      {"POP3, wrong password", {servers.pop3Url(), "bob", "wrong", ""}, MailFailure::kLoginRefused},
      {"IMAP, no such folder", {servers.imapUrl("Nowhere"), "bob", servers.password("bob"), ""}, MailFailure::kFailed},
      {"IMAP, nobody listening", {"imap://127.0.0.1:1/INBOX", "bob", "x", ""}, MailFailure::kNoConnection},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<MailSource> source = makeMailSource(c.account, bounded());
    MailStatus s = source->open();
    EXPECT_EQ(s.failure, c.failure) << s.text;
    EXPECT_FALSE(s.text.empty());
  }
  // Checks that the server's own words reach the caller. The first letter is left out so that
  // either case of it matches.
  std::unique_ptr<MailSource> wrong = makeMailSource({servers.imapUrl(), "bob", "wrong", ""}, bounded());
  MailStatus s = wrong->open();
  EXPECT_NE(s.text.find("uthentication failed"), std::string::npos) << s.text;
}

TEST(MailServers, TlsFromTheStartAndByStartTls) {
  SKIP_WITHOUT_SERVERS();
  if (access("/usr/bin/openssl", X_OK) != 0) GTEST_SKIP() << "openssl is not installed";
  MailServers::Options options;
  options.tls = true;
  MailServers servers(options);
  ASSERT_TRUE(servers.ok()) << servers.error();
  ASSERT_TRUE(deliverToMaildir(servers.maildir("bob"), message(servers.address("alice"), "secure", "x\r\n")).ok());
  servers.chownTree(servers.maildir("bob"));
  // These ports speak TLS from the first byte. The imap and pop3 URLs in the cases use the plain
  // ports, where the client has to ask for TLS after connecting.
  const std::string imaps = "imaps://127.0.0.1:" + std::to_string(servers.imapsPort()) + "/INBOX";
  const std::string pop3s = "pop3s://127.0.0.1:" + std::to_string(servers.pop3sPort());
  struct Case {
    const char* name;
    std::string url;
    std::string ca;
    MailFailure failure;
  };
  // An untrusted certificate must count as no connection, not as a refused login. The STARTTLS
  // case also shows that the client does not carry on in plain text.
  const Case cases[] = {
      {"imaps", imaps, servers.caFile(), MailFailure::kNone},
      {"imap with STARTTLS", servers.imapUrl(), servers.caFile(), MailFailure::kNone},
      {"pop3s", pop3s, servers.caFile(), MailFailure::kNone},
      {"pop3 with STLS", servers.pop3Url(), servers.caFile(), MailFailure::kNone},
      {"imaps, certificate not trusted", imaps, "", MailFailure::kNoConnection},
      {"imap STARTTLS, certificate not trusted", servers.imapUrl(), "", MailFailure::kNoConnection},
      {"pop3s, certificate not trusted", pop3s, "", MailFailure::kNoConnection},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<MailSource> source = makeMailSource({c.url, "bob", servers.password("bob"), c.ca}, bounded());
    MailStatus opened = source->open();
    ASSERT_EQ(opened.failure, c.failure) << opened.text;
    if (!opened.ok()) continue;
    std::vector<UnreadMail> unread;
    ASSERT_TRUE(source->listUnread(unread).ok());
    // The cases share one message. None of them marks it read or removes it, so each finds it
    // unread.
    ASSERT_EQ(unread.size(), 1u);
    EXPECT_EQ(unread[0].messageId, "<secure@example.test>");
    ASSERT_TRUE(source->close().ok());
  }
  // Sending goes through STARTTLS too.
  for (const auto& [ca, failure] :
       {std::pair{servers.caFile(), MailFailure::kNone}, {std::string(), MailFailure::kNoConnection}}) {
    SCOPED_TRACE(ca.empty() ? "smtp, certificate not trusted" : "smtp with STARTTLS");
    SendResult sent = makeMailSink({servers.smtpUrl(), "", "", ca}, bounded())
                          ->send(servers.address("alice"), {servers.address("carol")},
                                 message(servers.address("alice"), "tls", "x\r\n"));
    EXPECT_EQ(sent.status.failure, failure) << sent.status.text;
  }
  // Only the send with the trusted certificate arrived; the other must fail before the message is
  // handed over.
  EXPECT_EQ(filesIn(servers.maildir("carol")), 1u);
}

TEST(MailServers, AMessageAboveTheServersSizeIsRefusedWhole) {
  SKIP_WITHOUT_SERVERS();
  MailServers::Options options;
  // The small message stays far below this limit and the body of the big one, 20000 letters, is
  // twice as long. One file in the mailbox at the end means that no cut-off part of the big one
  // was stored.
  options.smtpSizeLimit = 10000;
  MailServers servers(options);
  ASSERT_TRUE(servers.ok()) << servers.error();
  SendResult small = sendTo(servers, {servers.address("bob")}, message(servers.address("alice"), "small", "x\r\n"));
  EXPECT_TRUE(small.status.ok()) << small.status.text;
  SendResult big =
      sendTo(servers, {servers.address("bob")}, message(servers.address("alice"), "big", std::string(20000, 'x')));
  EXPECT_EQ(big.status.failure, MailFailure::kMessageTooBig) << big.status.text;
  EXPECT_EQ(filesIn(servers.maildir("bob")), 1u);
}

}  // namespace
