// Verifies what real servers do not readily show, against scripted servers
// in the test: no password goes in the clear to a host that is not this
// machine, a dropped connection is made again once and only once, waits
// end at their bound or at Stop while the message loop keeps running.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <vector>

#include "platform/mailapi/internetmail.h"
#include "platform/mailapi/mailsink.h"
#include "platform/mailapi/mailsource.h"
#include "tests/support/scriptedimap.h"

namespace {

// An IMAP server with one unseen message; `dropAtSearch` says on which
// connections UID SEARCH drops the connection instead.
ScriptedServer::Handler imapWithOneMessage(std::function<bool(int)> dropAtSearch) {
  // The handler gets the number of the connection, counted from 1, and one line from the client;
  // what it returns is sent back, and setting drop ends the connection. dropAtSearch is captured
  // by value because the handler is used after this function has returned.
  return [dropAtSearch](int connection, const std::string& line, bool& drop) -> std::string {
    std::string tag = tagOf(line);
    // With SASL-IR on offer the password comes in the AUTHENTICATE line itself. This server has no
    // branch for a password on a line of its own, so leaving SASL-IR out here would break the
    // login.
    if (is(line, "CAPABILITY")) return "* CAPABILITY IMAP4rev1 AUTH=PLAIN SASL-IR\r\n" + tag + " OK done\r\n";
    if (is(line, "AUTHENTICATE")) return tag + " OK logged in\r\n";
    // The UIDVALIDITY 7 here and the UID 3 found by the search make up the reference the tests
    // expect for this message.
    if (is(line, "SELECT")) return "* OK [UIDVALIDITY 7] ok\r\n" + tag + " OK [READ-WRITE] selected\r\n";
    if (is(line, "UID SEARCH")) {
      if (dropAtSearch(connection)) {
        drop = true;
        return {};
      }
      return "* SEARCH 3\r\n" + tag + " OK searched\r\n";
    }
    if (is(line, "UID FETCH")) {
      // The length is taken from the text, 44 bytes as it stands, so the headers can be changed
      // without the literal's count going wrong.
      std::string head = "From: ann@example.org\r\nMessage-ID: <m@x>\r\n\r\n";
      return "* 1 FETCH (UID 3 BODY[HEADER.FIELDS (FROM MESSAGE-ID)] {" + std::to_string(head.size()) + "}\r\n" + head +
             ")\r\n" + tag + " OK fetched\r\n";
    }
    if (is(line, "LOGOUT")) return "* BYE bye\r\n" + tag + " OK out\r\n";
    return tag + " BAD what\r\n";
  };
}

// Three seconds are plenty for a server on this machine, and a test that goes wrong still ends
// soon. No stop is set, so these waits end by an answer, a drop or their bound.
MailWaits shortWaits() {
  MailWaits waits;
  waits.connectMs = 3000;
  waits.answerMs = 3000;
  return waits;
}

// The first IPv4 address that is not loopback, or nothing on a machine without a network.
// Connecting to it stays on this machine, yet to the client it is an address other than loopback,
// so no second host is needed.
std::optional<QHostAddress> otherAddressOfThisMachine() {
  for (const QHostAddress& a : QNetworkInterface::allAddresses()) {
    if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) return a;
  }
  return std::nullopt;
}

TEST(MailScripted, NoPasswordInTheClearToAnotherHost) {
  std::optional<QHostAddress> other = otherAddressOfThisMachine();
  if (!other) GTEST_SKIP() << "this machine has no address but loopback";
  struct Case {
    const char* name;
    QHostAddress address;
    bool refused;
  };
  // The second row is the control: the same servers and the same login on loopback must succeed,
  // which shows that the refusal in the first row comes from the address. None of the three
  // servers offers STARTTLS, so the client can only send in the clear or refuse.
  const Case cases[] = {{"another host", *other, true}, {"this machine", QHostAddress::LocalHost, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      ScriptedServer imap(c.address, "* OK ready\r\n", imapWithOneMessage([](int) { return false; }));
      std::string url = "imap://" + imap.host() + ":" + std::to_string(imap.port()) + "/INBOX";
      MailStatus s = makeMailSource({url, "ann", "secret", ""}, shortWaits())->open();
      EXPECT_EQ(s.failure, c.refused ? MailFailure::kLoginRefused : MailFailure::kNone) << s.text;
      // The failure alone would not show that nothing was sent, so the server is asked what it
      // heard. The POP3 block looks for the password itself, and the SMTP block for the login and
      // the message.
      EXPECT_EQ(imap.heard("AUTHENTICATE"), !c.refused);
    }
    {
      ScriptedServer pop3(c.address, "+OK ready\r\n", [](int, const std::string& line, bool&) -> std::string {
        if (line == "CAPA") return "+OK\r\nUSER\r\nUIDL\r\n.\r\n";
        if (line.starts_with("USER") || line.starts_with("PASS")) return "+OK\r\n";
        if (line == "UIDL") return "+OK\r\n.\r\n";
        if (line == "QUIT") return "+OK bye\r\n";
        return "-ERR what\r\n";
      });
      std::string url = "pop3://" + pop3.host() + ":" + std::to_string(pop3.port());
      MailStatus s = makeMailSource({url, "ann", "secret", ""}, shortWaits())->open();
      EXPECT_EQ(s.failure, c.refused ? MailFailure::kLoginRefused : MailFailure::kNone) << s.text;
      EXPECT_EQ(pop3.heard("secret"), !c.refused);
    }
    {
      // An empty return sends nothing back. That is right for the lines of the message between
      // DATA and the dot, which SMTP does not answer one by one.
      ScriptedServer smtp(c.address, "220 ready\r\n", [](int, const std::string& line, bool&) -> std::string {
        if (line.starts_with("EHLO")) return "250-hello\r\n250 AUTH PLAIN\r\n";
        if (line.starts_with("AUTH")) return "235 ok\r\n";
        if (line.starts_with("MAIL") || line.starts_with("RCPT")) return "250 ok\r\n";
        if (line == "DATA") return "354 go\r\n";
        if (line == ".") return "250 queued\r\n";
        if (line == "QUIT") return "221 bye\r\n";
        return {};
      });
      std::string url = "smtp://" + smtp.host() + ":" + std::to_string(smtp.port());
      // A sink has no open step here: connecting, logging in and sending all happen inside send,
      // so a refused login comes back in the status of the result.
      SendResult r = makeMailSink({url, "ann", "secret", ""}, shortWaits())
                         ->send("ann@example.org", {"bob@example.org"}, "Subject: x\r\n\r\nbody\r\n");
      EXPECT_EQ(r.status.failure, c.refused ? MailFailure::kLoginRefused : MailFailure::kNone) << r.status.text;
      EXPECT_EQ(smtp.heard("AUTH"), !c.refused);
      EXPECT_EQ(smtp.heard("body"), !c.refused);
    }
  }
}

TEST(MailScripted, ImapLoginsByWhatTheServerOffers) {
  // Holds a quote and a backslash, the two characters that must be escaped in an IMAP quoted
  // string; the LOGIN row expects both with a backslash before them.
  const std::string password = "se\"c\\ret";
  // The length is given because the text begins with a NUL and would otherwise count as empty:
  // NUL, 3 bytes of name, NUL and 8 bytes of password make 13.
  const std::string plain = QByteArray("\0ann\0se\"c\\ret", 13).toBase64().toStdString();
  struct Case {
    const char* name;
    const char* capabilities;
    std::vector<std::string> expected;  // the lines the server hears for the login
    MailFailure failure;
  };
  const Case cases[] = {
      {"initial response", "AUTH=PLAIN SASL-IR", {"K0002 AUTHENTICATE PLAIN " + plain}, MailFailure::kNone},
      {"continuation", "AUTH=PLAIN", {"K0002 AUTHENTICATE PLAIN", plain}, MailFailure::kNone},
      {"LOGIN with quoting", "", {"K0002 LOGIN \"ann\" \"se\\\"c\\\\ret\""}, MailFailure::kNone},
      {"no login allowed", "LOGINDISABLED", {}, MailFailure::kLoginRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> heard;
    // Set between the server's + and the client's next line. That line is bare base64 without a
    // tag or a command, so it must be caught before the branches that look for commands, and its
    // answer has to name K0002 outright.
    bool inLogin = false;
    ScriptedServer imap(
        QHostAddress::LocalHost, "* OK ready\r\n", [&](int, const std::string& line, bool&) -> std::string {
          std::string tag = tagOf(line);
          if (inLogin) {
            heard.push_back(line);
            inLogin = false;
            return "K0002 OK in\r\n";
          }
          if (is(line, "CAPABILITY"))
            return std::string("* CAPABILITY IMAP4rev1 ") + c.capabilities + "\r\n" + tag + " OK\r\n";
          // The length tells the bare command, which waits for a +, from the one that already
          // carries the password; the latter falls through to the branch below and is accepted at
          // once.
          if (is(line, "AUTHENTICATE PLAIN") && line.size() == std::string("K0002 AUTHENTICATE PLAIN").size()) {
            heard.push_back(line);
            inLogin = true;
            return "+ \r\n";
          }
          if (is(line, "AUTHENTICATE") || is(line, "LOGIN")) {
            heard.push_back(line);
            return tag + " OK in\r\n";
          }
          if (is(line, "SELECT")) return "* OK [UIDVALIDITY 1] ok\r\n" + tag + " OK selected\r\n";
          return tag + " OK\r\n";
        });
    MailStatus s = makeMailSource({"imap://127.0.0.1:" + std::to_string(imap.port()) + "/INBOX", "ann", password, ""},
                                  shortWaits())
                       ->open();
    EXPECT_EQ(s.failure, c.failure) << s.text;
    // Compares whole lines in order, so a login tried in two ways would show. With LOGINDISABLED
    // the list must stay empty: the client gives up without sending the name or the password.
    EXPECT_EQ(heard, c.expected);
  }
}

TEST(MailScripted, ADroppedConnectionIsMadeAgainOnce) {
  struct Case {
    const char* name;
    std::function<bool(int)> dropAtSearch;
    MailFailure failure;
    int connections;
  };
  // Both rows end at two connections. In the first, connection 1 is dropped and connection 2
  // answers; in the second, the new connection is dropped as well and the client reports it
  // instead of trying a third time.
  const Case cases[] = {
      {"dropped once", [](int connection) { return connection == 1; }, MailFailure::kNone, 2},
      {"dropped every time", [](int) { return true; }, MailFailure::kDropped, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer imap(QHostAddress::LocalHost, "* OK ready\r\n", imapWithOneMessage(c.dropAtSearch));
    std::unique_ptr<MailSource> source = makeMailSource(
        {"imap://127.0.0.1:" + std::to_string(imap.port()) + "/INBOX", "ann", "secret", ""}, shortWaits());
    // The open succeeds even in the row that drops every time, because the drop comes at UID
    // SEARCH, which is sent by the listing.
    ASSERT_TRUE(source->open().ok());
    std::vector<UnreadMail> unread;
    MailStatus s = source->listUnread(unread);
    EXPECT_EQ(s.failure, c.failure) << s.text;
    EXPECT_EQ(imap.connections, c.connections);
    if (s.ok()) {
      ASSERT_EQ(unread.size(), 1u);
      EXPECT_EQ(unread[0].ref, (MailRef{7, 3, {}}));
      EXPECT_EQ(unread[0].senderAddress, "ann@example.org");
    }
  }
}

TEST(MailScripted, ADroppedPop3ConnectionIsMadeAgainOnce) {
  struct Case {
    const char* name;
    // Counts drops across connections, not within one: 1 loses the first RETR and answers the
    // second, while 99 is more than the client will ever try.
    int dropsBeforeAnswering;
    MailFailure failure;
  };
  const Case cases[] = {{"dropped once", 1, MailFailure::kNone}, {"dropped every time", 99, MailFailure::kDropped}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int drops = 0;
    ScriptedServer pop3(QHostAddress::LocalHost, "+OK ready\r\n",
                        [&](int, const std::string& line, bool& drop) -> std::string {
                          if (line == "CAPA") return "+OK\r\nUSER\r\nUIDL\r\nTOP\r\n.\r\n";
                          if (line.starts_with("USER") || line.starts_with("PASS")) return "+OK\r\n";
                          if (line == "UIDL") return "+OK\r\n1 only\r\n.\r\n";
                          if (line == "RETR 1") {
                            if (drops < c.dropsBeforeAnswering) {
                              ++drops;
                              drop = true;
                              return {};
                            }
                            return "+OK\r\nSubject: x\r\n\r\nwhole\r\n.\r\n";
                          }
                          if (line == "QUIT") return "+OK bye\r\n";
                          return "-ERR what\r\n";
                        });
    std::unique_ptr<MailSource> source =
        makeMailSource({"pop3://127.0.0.1:" + std::to_string(pop3.port()), "ann", "secret", ""}, shortWaits());
    ASSERT_TRUE(source->open().ok());
    std::string bytes;
    // The message is asked for by its UIDL name, without a listing before it; the client itself
    // finds that "only" is number 1 and sends RETR 1.
    MailStatus s = source->fetch({0, 0, "only"}, bytes);
    EXPECT_EQ(s.failure, c.failure) << s.text;
    EXPECT_EQ(pop3.connections, 2);
    if (s.ok()) {
      // The line with the single dot ends the answer and is not part of the message.
      EXPECT_EQ(bytes, "Subject: x\r\n\r\nwhole\r\n");
    }
  }
}

TEST(MailScripted, AServerDroppingInTheMiddleOfSendingFailsTheMessage) {
  ScriptedServer smtp(QHostAddress::LocalHost, "220 ready\r\n",
                      [](int, const std::string& line, bool& drop) -> std::string {
                        if (line.starts_with("EHLO")) return "250 hello\r\n";
                        if (line.starts_with("MAIL") || line.starts_with("RCPT")) return "250 ok\r\n";
                        if (line == "DATA") return "354 go\r\n";
                        // The drop comes inside the message, before the dot that would hand it
                        // over. The server offers no AUTH and the account has no name, so no login
                        // stands in the way of getting this far.
                        if (line == "half") drop = true;
                        return {};
                      });
  SendResult r = makeMailSink({"smtp://127.0.0.1:" + std::to_string(smtp.port()), "", "", ""}, shortWaits())
                     ->send("ann@example.org", {"bob@example.org"}, "Subject: x\r\n\r\nhalf\r\nrest\r\n");
  EXPECT_EQ(r.status.failure, MailFailure::kDropped) << r.status.text;
}

// An SMTP server taking every message; `fault` may drop the connection or
// answer for it, by connection and line.
ScriptedServer::Handler smtpTaking(std::function<std::string(int, const std::string&, bool&)> fault) {
  return [fault](int connection, const std::string& line, bool& drop) -> std::string {
    // The fault sees each line first. If it drops the connection or gives an answer, that stands;
    // an empty answer without a drop passes the line on to the ordinary answers below, so a fault
    // need only handle the line it is about.
    if (std::string answer = fault(connection, line, drop); drop || !answer.empty()) return answer;
    if (line.starts_with("EHLO")) return "250 hello\r\n";
    if (line.starts_with("MAIL") || line == "RSET") return "250 ok\r\n";
    if (line.starts_with("RCPT"))
      return line.find("nobody@") != std::string::npos ? "550 5.1.1 no such user\r\n" : "250 ok\r\n";
    if (line == "DATA") return "354 go\r\n";
    if (line == ".") return "250 queued\r\n";
    if (line == "QUIT") return "221 bye\r\n";
    return {};  // the message's own lines
  };
}

TEST(MailScripted, OneSinkSendsItsMessagesOverOneConnectionUntilClosed) {
  ScriptedServer smtp(QHostAddress::LocalHost, "220 ready\r\n",
                      smtpTaking([](int, const std::string&, bool&) { return std::string(); }));
  std::unique_ptr<MailSink> sink =
      makeMailSink({"smtp://127.0.0.1:" + std::to_string(smtp.port()), "", "", ""}, shortWaits());
  // A message nobody takes leaves the connection as good as one that went.
  const std::vector<std::string> to[] = {{"bob@example.org"}, {"nobody@example.org"}, {"bob@example.org"}};
  // Goes with the recipients above by index: the middle message has nobody@ as its one recipient,
  // which the server answers with 550.
  const MailFailure expected[] = {MailFailure::kNone, MailFailure::kRecipientRefused, MailFailure::kNone};
  for (int i = 0; i < 3; ++i) {
    SendResult r = sink->send("ann@example.org", to[i], "Subject: x\r\n\r\nbody\r\n");
    EXPECT_EQ(r.status.failure, expected[i]) << i << ": " << r.status.text;
  }
  // Ends the connection with QUIT. It has to come before the commands are compared, for QUIT is
  // the last one expected.
  sink->close();
  EXPECT_EQ(smtp.connections, 1);
  std::vector<std::string> commands;
  for (const std::string& line : smtp.received) {
    if (line.starts_with("EHLO") || line == "RSET" || line == "QUIT") commands.push_back(line.substr(0, 4));
  }
  // One EHLO for three messages. RSET goes ahead of the second and the third, clearing what the
  // message before left behind, also the one that was refused; the first needs none. Lines are cut
  // to four letters because EHLO is followed by a host name.
  EXPECT_EQ(commands, (std::vector<std::string>{"EHLO", "RSET", "RSET", "QUIT"}));
}

TEST(MailScripted, AKeptConnectionThatWentIsMadeAgainOnce) {
  struct Case {
    const char* name;
    // For the second message: how its connections fail.
    std::function<std::string(int, const std::string&, bool&)> fault;
    MailFailure failure;
    int connections;
    int messages;  // the "." the server heard
  };
  auto onRset = [](int, const std::string& line, bool& drop) {
    drop = line == "RSET";
    return std::string();
  };
  // The counts cover both messages, and the first adds one connection and one dot. Lost at RSET,
  // the second goes over a new connection: 2 and 2. Lost again at MAIL, it never gets to its dot:
  // 2 and 1. Lost at its dot, it was written in full and may have been taken, so it is not tried
  // again: 1 and 2.
  const Case cases[] = {
      {"closed before RSET's answer", onRset, MailFailure::kNone, 2, 2},
      {"timed out: RSET answered 421",
       [](int, const std::string& line, bool&) { return std::string(line == "RSET" ? "421 4.4.2 idle\r\n" : ""); },
       MailFailure::kNone, 2, 2},
      {"gone again on the new connection",
       [onRset](int connection, const std::string& line, bool& drop) {
         // RSET fails on the old connection and MAIL on the new one, so the one retry is used up
         // before anything of the message is written.
         if (connection == 1) return onRset(connection, line, drop);
         drop = line.starts_with("MAIL");
         return std::string();
       },
       MailFailure::kDropped, 2, 1},
      {"gone after the message was written: not sent twice",
       [](int, const std::string& line, bool& drop) {
         drop = line == ".";
         return std::string();
       },
       MailFailure::kDropped, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Keeps the fault out of the first message, which must go well to leave a connection to be
    // kept. The handler holds this by reference, so setting it later takes effect on the running
    // server.
    bool second = false;
    ScriptedServer smtp(QHostAddress::LocalHost, "220 ready\r\n",
                        smtpTaking([&](int connection, const std::string& line, bool& drop) {
                          return second ? c.fault(connection, line, drop) : std::string();
                        }));
    std::unique_ptr<MailSink> sink =
        makeMailSink({"smtp://127.0.0.1:" + std::to_string(smtp.port()), "", "", ""}, shortWaits());
    ASSERT_TRUE(sink->send("ann@example.org", {"bob@example.org"}, "Subject: 1\r\n\r\nx\r\n").status.ok());
    second = true;
    SendResult r = sink->send("ann@example.org", {"bob@example.org"}, "Subject: 2\r\n\r\nx\r\n");
    EXPECT_EQ(r.status.failure, c.failure) << r.status.text;
    ASSERT_EQ(r.recipients.size(), 1u);
    // The outcome stays accepted even in the rows that end in kDropped: the server did not turn
    // this recipient down. Whether the message went has to be read from the status.
    EXPECT_EQ(r.recipients[0].outcome, RecipientResult::Outcome::kAccepted);
    EXPECT_FALSE(r.recipients[0].text.empty()) << "the server's words, or the failure's";
    EXPECT_EQ(smtp.connections, c.connections);
    // The dots count how often a whole message was handed over, the first one included; one too
    // many here would mean that the recipient could get the message twice.
    EXPECT_EQ(std::count(smtp.received.begin(), smtp.received.end(), "."), c.messages);
  }
}

TEST(MailScripted, WaitsEndAtTheirBoundOrAtStopWhileTheLoopRuns) {
  // Servers that greet and then never answer.
  auto silence = [](int, const std::string&, bool&) { return std::string(); };
  ScriptedServer imap(QHostAddress::LocalHost, "* OK ready\r\n", silence);
  ScriptedServer pop3(QHostAddress::LocalHost, "+OK ready\r\n", silence);
  ScriptedServer smtp(QHostAddress::LocalHost, "220 ready\r\n", silence);
  struct Case {
    const char* name;
    bool stop;
    MailFailure failure;
  };
  // Without an answer to the first command the client counts as not connected, so running into the
  // bound gives kNoConnection, not kDropped. A stop is told apart from both.
  const Case cases[] = {{"bound", false, MailFailure::kNoConnection}, {"stop", true, MailFailure::kStopped}};
  for (const Case& c : cases) {
    for (const char* kind : {"imap", "pop3", "smtp"}) {
      SCOPED_TRACE(std::string(c.name) + ", " + kind);
      int ticks = 0;
      QTimer timer;
      // The ticks do two jobs. They rise only while events are handled, which shows that the
      // waiting client lets the loop run, and in the stop row they decide when to stop.
      QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
      timer.start(10);
      MailWaits waits;
      waits.connectMs = 300;
      // With a minute to wait for an answer, the stop row can end soon only by its stop, which
      // turns true after 10 ticks, about 100 ms in.
      waits.answerMs = c.stop ? 60000 : 300;
      if (c.stop) waits.stop = [&] { return ticks >= 10; };
      MailStatus s;
      if (std::string_view(kind) == "smtp") {
        s = makeMailSink({"smtp://127.0.0.1:" + std::to_string(smtp.port()), "", "", ""}, waits)
                ->send("ann@example.org", {"bob@example.org"}, "x\r\n")
                .status;
      } else {
        int port = std::string_view(kind) == "imap" ? imap.port() : pop3.port();
        s = makeMailSource({std::string(kind) + "://127.0.0.1:" + std::to_string(port) + "/INBOX", "ann", "secret", ""},
                           waits)
                ->open();
      }
      EXPECT_EQ(s.failure, c.failure) << s.text;
      // At 10 ms a tick, 300 ms would give about 30; asking for 5 leaves room for a busy machine.
      EXPECT_GE(ticks, 5) << "the program's own timers ran while it waited";
    }
  }
}

// Makes a message of exactly size bytes, filled up with x and ended by CR LF. The uid in the
// subject makes each one different, so a mixed-up answer shows. For uid 7 and size 1000 there are
// 37 bytes of headers, 961 of x and the 2 at the end. A size too small for the headers gives them
// and the line end alone.
std::string messageOfSize(std::uint32_t uid, std::size_t size) {
  std::string m = "From: ann@example.org\r\nSubject: " + std::to_string(uid) + "\r\n\r\n";
  m.resize(std::max(size, m.size() + 2), 'x');
  m.replace(m.size() - 2, 2, "\r\n");
  return m;
}

// Both ends are included, and first above last gives an empty list. last must stay below the
// largest 32-bit value, or the counter wraps round and the loop does not end.
std::vector<std::uint32_t> range(std::uint32_t first, std::uint32_t last) {
  std::vector<std::uint32_t> uids;
  for (std::uint32_t uid = first; uid <= last; ++uid) uids.push_back(uid);
  return uids;
}

TEST(MailScripted, ImapFetchesTheMessagesAheadOfTheWalkInBoundedWindows) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> walk;                  // the uids fetched, in this order
    std::set<std::uint32_t> gone;                     // listed, then no longer on the server
    std::vector<std::vector<std::uint32_t>> windows;  // the body fetches the server hears
  };
  const std::vector<std::uint32_t> all = range(1, 80);
  // Messages 1 to 9 and the 3 MB of 10 make about 3.15 million bytes; 11 would take that past 4
  // MB, so the first window ends at 10. The next starts with the 3 MB of 11 and is full at 32
  // messages, with 42. In the second row 40 lies in the window already asked ahead, so reaching it
  // costs no fetch of its own but sends the one for 43 to 74.
  const Case cases[] = {
      // 3 MB messages at 10 and 11: a window holds at most 4 MB (but
      // always its first message) and 32 messages; the window after the
      // one taken is asked for at once.
      {"in order", all, {}, {range(1, 10), range(11, 42), range(43, 74), range(75, 80)}},
      {"passing over some", {2, 5, 40, 41}, {}, {range(2, 10), range(11, 42), range(43, 74)}},
      {"going back", {20, 21, 3, 21}, {}, {range(20, 51), range(52, 80), range(3, 10), range(11, 42), range(43, 74)}},
      {"one gone", {1, 2, 3}, {2}, {range(1, 10), range(11, 42)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The handler records into this object and the test reads it afterwards, so it is declared
    // before the server that uses it and outlives it.
    ImapHolding server;
    for (std::uint32_t uid : all) server.messages[uid] = messageOfSize(uid, uid == 10 || uid == 11 ? 3 << 20 : 1000);
    server.gone = c.gone;
    ScriptedServer imap(QHostAddress::LocalHost, "* OK ready\r\n", server.handler());
    std::unique_ptr<MailSource> source = makeMailSource(
        {"imap://127.0.0.1:" + std::to_string(imap.port()) + "/INBOX", "ann", "secret", ""}, shortWaits());
    ASSERT_TRUE(source->open().ok());
    std::vector<UnreadMail> unread;
    ASSERT_TRUE(source->listUnread(unread).ok());
    ASSERT_EQ(unread.size(), all.size());
    // Going back shows what is given up: after 20 and 21 the windows held do not contain 3, so the
    // walk starts anew with 3 to 10 and 11 to 42 ahead. The second 21 is then found in the latter,
    // and 43 to 74 is asked for.
    for (std::uint32_t uid : c.walk) {
      std::string message;
      // The uids run from 1 without gaps and the list keeps their order, so uid n is at n - 1; the
      // size asserted above keeps the index in range.
      MailStatus s = source->fetch(unread[uid - 1].ref, message);
      // The missing message is told by its absence from the window's answer. The walk goes on with
      // 3 from the same window, and no further fetch is expected.
      if (c.gone.count(uid)) {
        EXPECT_EQ(s.failure, MailFailure::kNotFound) << uid;
        continue;
      }
      ASSERT_TRUE(s.ok()) << uid << ": " << s.text;
      // Compared inside EXPECT_TRUE so that a failure does not print two messages of up to 3 MB.
      EXPECT_TRUE(message == server.messages[uid]) << uid << " came whole and as itself";
    }
    // The close reads what was asked ahead.
    EXPECT_TRUE(source->close().ok());
    EXPECT_EQ(server.bodyFetches, c.windows);
  }
}

// The window asked ahead comes back refused: the walk asks for it again
// when it gets there, and every message still comes whole.
TEST(MailScripted, AWindowAskedAheadThatTheServerRefusesIsAskedAgainWhenTheWalkReachesIt) {
  ImapHolding server;
  for (std::uint32_t uid = 1; uid <= 40; ++uid) server.messages[uid] = messageOfSize(uid, 1000);
  // Counted from 0, so the second body fetch is refused: the one for 33 to 40, sent ahead while
  // the walk is still in 1 to 32.
  server.refuseBodyFetch = 1;
  ScriptedServer imap(QHostAddress::LocalHost, "* OK ready\r\n", server.handler());
  std::unique_ptr<MailSource> source =
      makeMailSource({"imap://127.0.0.1:" + std::to_string(imap.port()) + "/INBOX", "ann", "secret", ""}, shortWaits());
  ASSERT_TRUE(source->open().ok());
  std::vector<UnreadMail> unread;
  ASSERT_TRUE(source->listUnread(unread).ok());
  ASSERT_EQ(unread.size(), 40u);
  for (const UnreadMail& mail : unread) {
    std::string message;
    MailStatus s = source->fetch(mail.ref, message);
    ASSERT_TRUE(s.ok()) << mail.ref.uid << ": " << s.text;
    EXPECT_TRUE(message == server.messages[mail.ref.uid]) << mail.ref.uid;
  }
  EXPECT_TRUE(source->close().ok());
  // The refusal does not fail any message by itself. 33 to 40 is heard twice, once ahead and once
  // when the walk needs 33, and there is no smaller fetch for single messages.
  EXPECT_EQ(server.bodyFetches, (std::vector<std::vector<std::uint32_t>>{range(1, 32), range(33, 40), range(33, 40)}));
}

TEST(MailScripted, AFilledMessageIsNotFetchedAgainToBeMarkedRead) {
  ImapHolding server;
  for (std::uint32_t uid : {4u, 9u}) server.messages[uid] = messageOfSize(uid, 500);
  ScriptedServer imap(QHostAddress::LocalHost, "* OK ready\r\n", server.handler());
  std::shared_ptr<VimLibrary> vim = makeInternetVim(shortWaits());
  std::string path = "imap://127.0.0.1:" + std::to_string(imap.port()) + "/INBOX";
  VimHandle session = 0, container = 0;
  ASSERT_EQ(vim->openSession(path.c_str(), "ann", "secret", 100, 16, session), 0);
  ASSERT_EQ(vim->openMessageContainer(session, nullptr, container), 0);
  std::vector<VimRef> refs;
  VimRef position;
  // Takes one entry a round. count is passed by reference and so set again each time, while
  // position carries the place from call to call. The asserted result also ends the loop on an
  // error, when more might stay true.
  for (bool more = true; more;) {
    std::int32_t count = 1;
    std::vector<VimMessageEntry> entries;
    ASSERT_EQ(vim->enumerateMessages(container, position, 1, {}, count, 58, 0, 1, entries, more), 0);
    for (const VimMessageEntry& e : entries) refs.push_back(e.reference);
  }
  ASSERT_EQ(refs.size(), 2u);
  for (const VimRef& ref : refs) {
    // Filled, then marked read as the mailbox does it: opened once more.
    for (int pass = 0; pass < 2; ++pass) {
      VimHandle message = 0;
      ASSERT_EQ(vim->openMessage(container, ref, nullptr, message), 0);
      if (pass == 1) {
        EXPECT_EQ(vim->markMessageAsRead(container, ref), 0);
      }
      vim->closeMessage(message);
    }
  }
  // Four openings cost one fetch: 4 and 9 fit into one window, and the second pass is served from
  // what is already held.
  EXPECT_EQ(server.bodyFetches, (std::vector<std::vector<std::uint32_t>>{{4, 9}}));
  EXPECT_EQ(vim->closeMessageContainer(container), 0);
  // Looked at after the container is closed, because a mark is sent without waiting for its
  // answer; the close is what makes sure that it has arrived.
  EXPECT_EQ(server.stored, (std::vector<std::uint32_t>{4, 9}));
  vim->closeSession(session);
}

TEST(MailScripted, AMarkNotWaitedForIsReportedWhenRefusedOrLostAndItsMessageComesAgain) {
  struct Case {
    const char* name;
    std::size_t size;  // of each message: 3 MB takes a fetch of its own, so answers are read between marks
    std::set<std::uint32_t> refuse, dropAt;
    std::vector<int> marksFailing;    // which marks (0, 1, 2) report an earlier one
    std::string closeTells;           // empty: the close succeeds
    std::vector<std::uint32_t> left;  // unread for the next run
  };
  // At 3 MB each message is a window of its own. Fetching 1 also asks for 2; fetching 2 asks for 3
  // and sends the mark of 1 along; fetching 3 reads the refusal, so the third mark, index 2,
  // reports it. That mark is not made itself, hence 1 and 3 are left. The marks of 2 and 3
  // otherwise go together at the close, so refusing 3 also leaves 2 unread.
  const Case cases[] = {
      {"all answered", 300, {}, {}, {}, "", {}},
      // A mark goes with the next window's fetch, asked ahead, and its
      // answer is read with that window's, when the walk reaches it.
      {"one refused, told by the next mark after its answer", 3 << 20, {1}, {}, {2}, "", {1, 3}},
      // Fetched ahead together, their marks go together, with the logout.
      {"fetched ahead together, refused together at the close",
       300,
       {1},
       {},
       {},
       "messages 1, 2, 3 were not marked read",
       {1, 2, 3}},
      {"the last refused, told by the close", 3 << 20, {3}, {}, {}, "messages 2, 3 were not marked read", {2, 3}},
      {"unanswered as the server went, told by the close",
       3 << 20,
       {},
       {3},
       {},
       "no answer came to marking messages 2, 3",
       {2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImapHolding server;
    for (std::uint32_t uid : {1u, 2u, 3u}) server.messages[uid] = messageOfSize(uid, c.size);
    server.refuse = c.refuse;
    server.dropAt = c.dropAt;
    ScriptedServer imap(QHostAddress::LocalHost, "* OK ready\r\n", server.handler());
    MailAccount account{"imap://127.0.0.1:" + std::to_string(imap.port()) + "/INBOX", "ann", "secret", ""};
    std::unique_ptr<MailSource> source = makeMailSource(account, shortWaits());
    ASSERT_TRUE(source->open().ok());
    std::vector<UnreadMail> unread;
    ASSERT_TRUE(source->listUnread(unread).ok());
    ASSERT_EQ(unread.size(), 3u);
    std::vector<int> failing;
    for (int i = 0; i < 3; ++i) {
      const MailRef& ref = unread[static_cast<std::size_t>(i)].ref;
      std::string message;
      ASSERT_TRUE(source->fetch(ref, message).ok());
      MailStatus marked = source->markRead(ref);
      // Sent, not waited for: the server has not even read it yet.
      EXPECT_TRUE(std::find(server.stored.begin(), server.stored.end(), ref.uid) == server.stored.end());
      if (!marked.ok()) {
        failing.push_back(i);
        // The text names message 1 although the call was for another. A caller must not take a
        // failed mark as being about the message it passed.
        EXPECT_NE(marked.text.find("message 1 was not marked read"), std::string::npos) << marked.text;
      }
    }
    EXPECT_EQ(failing, c.marksFailing);
    // The last chance to hear of a mark: those still waiting are sent and their answers read here,
    // so a caller that ignores this status would miss a refusal.
    MailStatus closed = source->close();
    EXPECT_EQ(closed.ok(), c.closeTells.empty()) << closed.text;
    EXPECT_NE(closed.text.find(c.closeTells), std::string::npos) << closed.text;
    // The next run is offered what was not marked.
    std::unique_ptr<MailSource> again = makeMailSource(account, shortWaits());
    ASSERT_TRUE(again->open().ok());
    std::vector<UnreadMail> next;
    ASSERT_TRUE(again->listUnread(next).ok());
    std::vector<std::uint32_t> left;
    for (const UnreadMail& m : next) left.push_back(m.ref.uid);
    // A fresh source knows nothing of the run before, so what it lists is what the server itself
    // still holds as unread.
    EXPECT_EQ(left, c.left);
    again->close();
  }
}

TEST(MailScripted, Pop3WithoutTopTakesTheHeadersFromTheWholeMessage) {
  int tops = 0;
  ScriptedServer pop3(QHostAddress::LocalHost, "+OK ready\r\n",
                      [&](int, const std::string& line, bool&) -> std::string {
                        // TOP is missing from the list, yet the client is expected to try it once;
                        // the refusal then sends it to RETR for this message and for the next.
                        if (line == "CAPA") return "+OK\r\nUSER\r\nUIDL\r\n.\r\n";
                        if (line.starts_with("USER") || line.starts_with("PASS")) return "+OK\r\n";
                        if (line == "UIDL") return "+OK\r\n1 first\r\n2 second\r\n3 third\r\n.\r\n";
                        if (line.starts_with("TOP")) {
                          ++tops;
                          return "-ERR unknown command\r\n";
                        }
                        // There is no answer for RETR 1: the first message is on the seen-list, so
                        // it should not be asked for at all.
                        if (line == "RETR 2")
                          return "+OK\r\nFrom: Ann <ann@example.org>\r\nMessage-ID: <p@x>\r\n\r\n..dot\r\n.\r\n";
                        if (line == "RETR 3") return "+OK\r\nFrom: bob@example.org\r\n\r\nx\r\n.\r\n";
                        if (line == "QUIT") return "+OK bye\r\n";
                        return "-ERR what\r\n";
                      });
  std::unique_ptr<MailSource> source =
      makeMailSource({"pop3://127.0.0.1:" + std::to_string(pop3.port()), "ann", "secret", ""}, shortWaits());
  // Set before the open. One name is still on the server and the other is not, so the listing has
  // one to pass over and one to forget.
  source->setSeen({"first", "gone"});
  ASSERT_TRUE(source->open().ok());
  std::vector<UnreadMail> unread;
  MailStatus s = source->listUnread(unread);
  ASSERT_TRUE(s.ok()) << s.text;
  ASSERT_EQ(unread.size(), 2u);
  EXPECT_EQ(tops, 1) << "TOP is not tried again once refused";
  EXPECT_EQ(unread[0].ref.name, "second");
  EXPECT_EQ(unread[0].senderAddress, "ann@example.org");
  EXPECT_EQ(unread[0].messageId, "<p@x>");
  EXPECT_EQ(unread[1].senderAddress, "bob@example.org");
  // What the server no longer holds leaves the seen-list.
  EXPECT_EQ(source->seen(), std::vector<std::string>{"first"});
  std::string bytes;
  ASSERT_TRUE(source->fetch(unread[0].ref, bytes).ok());
  // A line that begins with a dot is sent with one more in front, so that it cannot be taken for
  // the end; the client takes it off again and ..dot becomes .dot.
  EXPECT_EQ(bytes, "From: Ann <ann@example.org>\r\nMessage-ID: <p@x>\r\n\r\n.dot\r\n");
  EXPECT_EQ(source->fetch({0, 0, "gone"}, bytes).failure, MailFailure::kNotFound);
  ASSERT_TRUE(source->close().ok());
}

TEST(MailScripted, SmtpLoginsPlainAndLogin) {
  struct Case {
    const char* name;
    const char* mechanisms;
    const char* answer;
    MailFailure failure;
  };
  const Case cases[] = {
      {"PLAIN accepted", "PLAIN LOGIN", "235 ok", MailFailure::kNone},
      {"LOGIN accepted", "LOGIN", "235 ok", MailFailure::kNone},
      {"PLAIN refused", "PLAIN", "535 5.7.8 bad credentials", MailFailure::kLoginRefused},
      {"LOGIN refused", "LOGIN", "535 5.7.8 bad credentials", MailFailure::kLoginRefused},
      {"no mechanism we know", "CRAM-MD5", "", MailFailure::kLoginRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The length is given because of the NULs: NUL, 3 bytes of name, NUL and 6 of password make
    // 11. LOGIN sends the name and the password apart, each in base64 on its own line.
    const std::string plain = "AUTH PLAIN " + QByteArray("\0ann\0secret", 11).toBase64().toStdString();
    const std::string name = QByteArray("ann").toBase64().toStdString();
    const std::string password = QByteArray("secret").toBase64().toStdString();
    bool loggedIn = false;
    ScriptedServer smtp(QHostAddress::LocalHost, "220 ready\r\n",
                        [&](int, const std::string& line, bool&) -> std::string {
                          if (line.starts_with("EHLO"))
                            return std::string("250-hello\r\n250 AUTH ") + c.mechanisms + "\r\n";
                          // Either line completes a login, the single one of PLAIN or the last one
                          // of LOGIN, so both mechanisms get the row's answer at the same point.
                          if (line == plain || line == password) {
                            loggedIn = std::string_view(c.answer).starts_with("235");
                            return std::string(c.answer) + "\r\n";
                          }
                          if (line == "AUTH LOGIN") return "334 VXNlcm5hbWU6\r\n";
                          if (line == name) return "334 UGFzc3dvcmQ6\r\n";
                          // Refusing MAIL without a login makes success mean something: a client
                          // that skipped the login, or went on after a refusal, could not send.
                          if (line.starts_with("MAIL"))
                            return loggedIn ? "250 ok\r\n" : "530 5.7.0 authentication required\r\n";
                          if (line.starts_with("RCPT")) return "250 ok\r\n";
                          if (line == "DATA") return "354 go\r\n";
                          if (line == ".") return "250 queued\r\n";
                          if (line == "QUIT") return "221 bye\r\n";
                          return {};  // the message's own lines
                        });
    SendResult r = makeMailSink({"smtp://127.0.0.1:" + std::to_string(smtp.port()), "ann", "secret", ""}, shortWaits())
                       ->send("ann@example.org", {"bob@example.org"}, "Subject: x\r\n\r\nx\r\n");
    EXPECT_EQ(r.status.failure, c.failure) << r.status.text;
    // The server's own words must reach the caller where it gave any. In the CRAM-MD5 row the
    // client gives up by itself before a login line is sent, so there are none to look for.
    if (!std::string_view(c.answer).empty() && !r.status.ok()) {
      EXPECT_NE(r.status.text.find("bad credentials"), std::string::npos) << r.status.text;
    }
  }
}

}  // namespace
