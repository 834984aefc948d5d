// Verifies mail messages: what the reader makes of messages written the
// ways mailers write them (encoded names, charsets, HTML, nesting, damage),
// that composed messages come back whole in both body forms, that no
// header text can add a header, and that damaged messages never crash the
// reader.
#include "platform/mailapi/mime/mailmime.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/mailapi/mailsource.h"
#include "tests/support/fuzz.h"

namespace {

using mailmime::Attachment;
using mailmime::BodyForm;
using mailmime::ComposeStatus;
using mailmime::Message;
using mailmime::ParseStatus;

// Builds the header block and the blank line after it, so a caller only appends the body. The
// lines in `extra` go in just before Content-Type and must each end in CR LF themselves; without
// that, Content-Type would run into the last of them and stop being a header of its own.
std::string head(std::string_view contentType, std::string_view extra = "") {
  return "From: Ann <ann@example.org>\r\nTo: bob@example.org\r\nSubject: test\r\nMessage-ID: <m1@example.org>\r\n"
         "Date: Tue, 1 Dec 2026 10:00:00 +0000\r\nMIME-Version: 1.0\r\n" +
         std::string(extra) + "Content-Type: " + std::string(contentType) + "\r\n\r\n";
}

// A multipart/mixed message of the given parts (each its headers, a blank
// line and its body).
std::string mixed(const std::vector<std::string>& parts, bool closed = true) {
  // The CR LF written after a part belongs to the delimiter that follows it, not to the part. That
  // is why textPart("see") is expected back as "see", with no line end.
  std::string m = head("multipart/mixed; boundary=\"b0\"");
  for (const std::string& part : parts) m += "--b0\r\n" + part + "\r\n";
  // Without this closing delimiter the message looks as if it broke off in transfer. The truncated
  // case asks for that and expects kTruncated.
  if (closed) m += "--b0--\r\n";
  return m;
}

// The body goes in as it stands, with no transfer encoding named, so it should hold nothing that
// could be read as a "--b0" line.
std::string textPart(std::string_view body) {
  return "Content-Type: text/plain; charset=utf-8\r\n\r\n" + std::string(body);
}

// `headers` is glued straight onto the content type. It starts with ";" to add a parameter to that
// line, or with CR LF to begin a new header line, and it must not end in a line end, since the
// next header brings its own. The default base64 decodes to "hello".
std::string filePart(std::string_view headers, std::string_view base64 = "aGVsbG8=") {
  return "Content-Type: application/octet-stream" + std::string(headers) +
         "\r\nContent-Transfer-Encoding: base64\r\n\r\n" + std::string(base64);
}

// Parts nested `depth` levels deep: the message's body the first level,
// multiparts inside it, and a text the innermost.
std::string nested(int depth) {
  // The text is built first and then wrapped from the inside out. The top multipart and the text
  // are two of the levels, so the loop adds depth - 2 multiparts: for depth 20 these are n18 down
  // to n1, and 1 + 18 + 1 gives 20. A depth below 2 still gives two levels.
  std::string inner = "Content-Type: text/plain\r\n\r\ndeep";
  for (int level = depth - 2; level >= 1; --level) {
    // Each level needs a boundary of its own, or an inner delimiter would end the outer part. From
    // depth 12 on, the line "--n10" also begins with the outer "--n1", and only the rest of the
    // line tells them apart.
    std::string b = "n" + std::to_string(level);
    inner =
        "Content-Type: multipart/mixed; boundary=\"" + b + "\"\r\n\r\n--" + b + "\r\n" + inner + "\r\n--" + b + "--";
  }
  return head("multipart/mixed; boundary=\"top\"") + "--top\r\n" + inner + "\r\n--top--\r\n";
}

// The multipart around the leaves counts as a part too. So 999 leaves make the 1,000 parts that
// are still read, and 1,000 leaves make 1,001 and are refused.
std::string manyParts(int leaves) {
  std::vector<std::string> parts(static_cast<std::size_t>(leaves), textPart("x"));
  return mixed(parts);
}

// Whether the text is well-formed UTF-8 (no overlong forms, no surrogates).
bool isUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    // The high bits of the first byte give the length: 110 means two bytes, 1110 three and 11110
    // four. A stray continuation byte, or a byte of 0xf8 and above, gives 0 and fails, which also
    // keeps the loop from standing still.
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > text.size()) return false;
    // The shift leaves just the value bits of the first byte: 0x1f for two bytes, 0x0f for three,
    // 0x07 for four. For C3 A4 that is 3, and the next byte adds six bits: (3 << 6) | 0x24 = 0xe4.
    char32_t code = n == 1 ? c : c & (0x7f >> n);
    for (std::size_t k = 1; k < n; ++k) {
      auto t = static_cast<unsigned char>(text[i + k]);
      if ((t >> 6) != 2) return false;
      code = (code << 6) | (t & 0x3f);
    }
    // The smallest code that needs each length, indexed by the length, with index 0 unused. C0 80
    // decodes to 0, which is below 0x80, so this overlong form is rejected although its bits are
    // well formed.
    static const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[n] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return false;
    i += n;
  }
  return true;
}

// Joins the names in the order of the attachments, so that one comparison checks their number,
// names and order. No attachments give an empty string.
std::string names(const std::vector<Attachment>& attachments) {
  std::string all;
  for (const Attachment& a : attachments) all += (all.empty() ? "" : "|") + a.name;
  return all;
}

TEST(MailMimeTest, ReadsMessagesAsMailersWriteThem) {
  const std::string megabyte(1 << 20, '\x5a');
  struct Case {
    const char* name;
    std::string bytes;
    ParseStatus status;
    std::string text;
    std::string attachmentNames;
  };
  // Some expectations rest on rules that are easy to miss. The blank between two adjacent encoded
  // words is dropped, so "K=E4se" and ".txt" join without a gap. In a name sent in pieces, the
  // first piece carries the charset and the second is plain. A lone LF in the body comes out as CR
  // LF. A lone E9 byte with no charset is not UTF-8 and is read as U+00E9.
  const Case cases[] = {
      {"RFC 2047 name inside quotes", mixed({textPart("see"), filePart(";\r\n name=\"=?UTF-8?B?w6RwZmVsLnBuZw==?=\"")}),
       ParseStatus::kDone, "see", "\xc3\xa4pfel.png"},
      {"RFC 2047 words in a quoted disposition name",
       mixed({filePart(
           "\r\nContent-Disposition: attachment; filename=\"=?ISO-8859-1?Q?K=E4se?= =?ISO-8859-1?Q?.txt?=\"")}),
       ParseStatus::kDone, "", "K\xc3\xa4se.txt"},
      {"RFC 2231 name",
       mixed({filePart("\r\nContent-Disposition: attachment; filename*=UTF-8''%C3%A4pfel%20gr%C3%BCn.png")}),
       ParseStatus::kDone, "", "\xc3\xa4pfel gr\xc3\xbcn.png"},
      {"RFC 2231 name in pieces",
       mixed(
           {filePart("\r\nContent-Disposition: attachment;\r\n filename*0*=iso-8859-1''K%E4;\r\n filename*1=se.doc")}),
       ParseStatus::kDone, "", "K\xc3\xa4se.doc"},
      {"UTF-8 text, quoted-printable",
       head("text/plain; charset=UTF-8", "Content-Transfer-Encoding: quoted-printable\r\n") + "Gr=C3=BC=C3=9Fe\r\nzwei",
       ParseStatus::kDone,
       "Gr\xc3\xbc\xc3\x9f"
       "e\r\nzwei",
       ""},
      {"windows-1252 text", head("text/plain; charset=windows-1252") + "\x93quoted\x94 \x80 caf\xe9\n",
       ParseStatus::kDone, "\xe2\x80\x9cquoted\xe2\x80\x9d \xe2\x82\xac caf\xc3\xa9\r\n", ""},
      {"unlabelled 8-bit text", head("text/plain") + "caf\xe9", ParseStatus::kDone, "caf\xc3\xa9", ""},
      {"HTML only",
       head("text/html; charset=utf-8") +
           "<html><head><title>T</title><style>p{}</style></head><body><p>Hello&nbsp;<b>World</b></p>\r\n"
           "<p>one &amp; two &#x263A;</p></body></html>",
       ParseStatus::kDone, "Hello World\r\none & two \xe2\x98\xba", ""},
      {"alternative takes the plain text",
       head("multipart/alternative; boundary=\"a\"") +
           "--a\r\nContent-Type: text/html\r\n\r\n<p>html</p>\r\n--a\r\nContent-Type: "
           "text/plain\r\n\r\nplain\r\n--a--\r\n",
       ParseStatus::kDone, "plain", ""},
      {"a text type without a reading", head("text/enriched") + "<bold>x</bold>", ParseStatus::kDone,
       "[unsupported text type]", ""},
      {"20 levels", nested(20), ParseStatus::kDone, "deep", ""},
      {"21 levels", nested(21), ParseStatus::kTooDeep, "", ""},
      {"1,000 parts", manyParts(999), ParseStatus::kDone, std::string(999, 'x'), ""},
      {"1,001 parts", manyParts(1000), ParseStatus::kTooManyParts, "", ""},
      {"a truncated message", mixed({textPart("before"), filePart(";\r\n name=\"cut.bin\"", "aGVsbG8gd29y")}, false),
       ParseStatus::kTruncated, "before", "cut.bin"},
      {"no message at all", "", ParseStatus::kNotAMessage, "", ""},
  };
  // The refused messages, too deep or with too many parts, are expected to give no text at all,
  // while the truncated one keeps the text and the attachment name read before the break. Status
  // and content are therefore both checked in every case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mailmime::Parsed parsed = mailmime::parse(c.bytes);
    EXPECT_EQ(parsed.status, c.status);
    EXPECT_EQ(parsed.message.text, c.text);
    EXPECT_EQ(names(parsed.message.attachments), c.attachmentNames);
  }

  // A megabyte comes through whole.
  Message big;
  big.from = {"", "ann@example.org"};
  big.text = "big";
  // Position 3 is the length of "big", the last place an attachment may have: directly behind the
  // text.
  big.attachments.push_back({"", "BIN", "", "", false, 3, megabyte});
  mailmime::Parsed parsed = mailmime::parse(mailmime::compose(big).bytes);
  ASSERT_EQ(parsed.status, ParseStatus::kDone);
  ASSERT_EQ(parsed.message.attachments.size(), 1u);
  EXPECT_EQ(parsed.message.attachments[0].bytes, megabyte);
}

TEST(MailMimeTest, ReadsTheEnvelope) {
  // The To line holds a group, "Team: ...;", whose members count as ordinary recipients, which
  // makes three. The subject's encoded word hides a CR LF as =0D=0A, so the break appears only
  // after decoding, when the header lines have already been split.
  std::string bytes =
      "From: =?utf-8?q?J=C3=B6rg?= <jorg@example.org>\r\nTo: a@example.org, Team: b@example.org, c@example.org;\r\n"
      "Cc: \"D, E\" <d@example.org>\r\nReply-To: r@example.org\r\nSubject: "
      "=?utf-8?q?Hi=0D=0ABcc=3A_x@evil.example?=\r\n"
      "Message-ID: <id.1@example.org>\r\nDate: Tue, 1 Dec 2026 10:00:00 +0000\r\nX-Konferra-Origin: /srv/db\r\n"
      "Auto-Submitted: auto-replied\r\n\r\nbody\r\n";
  mailmime::Parsed parsed = mailmime::parse(bytes);
  const Message& m = parsed.message;
  EXPECT_EQ(m.from.name, "J\xc3\xb6rg");
  EXPECT_EQ(m.from.address, "jorg@example.org");
  ASSERT_EQ(m.to.size(), 3u);
  EXPECT_EQ(m.to[1].address, "b@example.org");
  ASSERT_EQ(m.cc.size(), 1u);
  // The comma inside the quoted name must not split the entry in two.
  EXPECT_EQ(m.cc[0].name, "D, E");
  ASSERT_EQ(m.replyTo.size(), 1u);
  EXPECT_TRUE(m.bcc.empty());
  // The encoded line break never reaches the subject.
  EXPECT_EQ(m.subject.find_first_of("\r\n"), std::string::npos);
  EXPECT_NE(m.subject.find("Bcc: x@evil.example"), std::string::npos);
  EXPECT_EQ(m.messageId, "id.1@example.org");
  // 1 December 2026 is day 20788 after 1 January 1970. 20788 * 86400 + 36000 seconds for ten
  // o'clock gives 1796119200.
  EXPECT_EQ(m.date, 1796119200);
  EXPECT_EQ(m.origin, "/srv/db");
  // The line end stays here because no delimiter follows to claim it, unlike in a multipart.
  EXPECT_EQ(m.text, "body\r\n");
  ASSERT_EQ(parsed.autoHeaders.size(), 1u);
  EXPECT_EQ(parsed.autoHeaders[0], "Auto-Submitted: auto-replied");
}

// The message that several tests start from. It has non-ASCII text in the name and subject to
// force encoded words, a Bcc that must not leak, blanks at a line's end that transport could lose,
// and two attachments at one place, whose order must survive. Tests that change these values must
// keep the positions within the text.
Message sample() {
  Message m;
  m.from = {"J\xc3\xb6rg M\xc3\xbcller", "jorg@example.org"};
  m.replyTo = {{"", "list@example.org"}};
  m.to = {{"Bob", "bob@example.org"}, {"", "carl@example.org"}};
  m.cc = {{"Dora", "dora@example.org"}};
  m.bcc = {{"", "hidden@example.org"}};
  // The literal is split because the "e" is a hex digit: written together, it would be read as
  // part of the \x9f escape.
  m.subject =
      "Konferra: Gr\xc3\xbc\xc3\x9f"
      "e aus der Runde";
  m.messageId = "abc.123@example.org";
  m.date = 1796119200;
  m.origin = "/srv/konferra/db1";
  m.text = "Hello there,\r\nsee the picture:  \r\nand the note.\r\n";
  // The picture after the colon, the object at the same place, one more at
  // the end.
  m.attachments = {
      {"", "bmp", "", "", false, 30, std::string("BM\0\1\2picture", 12)},
      {"", "OLE", "", "Package", true, 30, "ole stream"},
      {"", "png", "", "", false, m.text.size(), "\x89PNG"},
  };
  return m;
}

// The bytes of the header block.
std::string headerBlock(const std::string& message) { return message.substr(0, message.find("\r\n\r\n") + 2); }

TEST(MailMimeTest, ComposedMessagesComeBackWhole) {
  const Message m = sample();
  // Both forms must bring back the same envelope and attachment bytes. They differ only in how the
  // places of the attachments are told, so that part is checked separately at the end of the loop.
  for (BodyForm form : {BodyForm::kPositions, BodyForm::kMarkers}) {
    SCOPED_TRACE(form == BodyForm::kPositions ? "positions" : "markers");
    mailmime::ComposeOptions options;
    options.form = form;
    mailmime::Composed composed = mailmime::compose(m, options);
    ASSERT_EQ(composed.status, ComposeStatus::kDone);
    // Seven-bit, every line ended by CR LF, no Bcc.
    for (std::size_t i = 0; i < composed.bytes.size(); ++i) {
      // An ASSERT rather than an EXPECT, so that one wrong encoding ends the test at its first
      // byte and does not report thousands.
      ASSERT_LT(static_cast<unsigned char>(composed.bytes[i]), 0x80) << "at " << i;
      if (composed.bytes[i] == '\n') {
        ASSERT_TRUE(i > 0 && composed.bytes[i - 1] == '\r') << "at " << i;
      }
    }
    std::string headers = headerBlock(composed.bytes);
    EXPECT_EQ(headers.find("Bcc:"), std::string::npos);
    EXPECT_NE(headers.find("=?"), std::string::npos);
    EXPECT_NE(headers.find("X-Konferra-Origin: /srv/konferra/db1\r\n"), std::string::npos);

    mailmime::Parsed parsed = mailmime::parse(composed.bytes);
    ASSERT_EQ(parsed.status, ParseStatus::kDone);
    const Message& back = parsed.message;
    EXPECT_EQ(back.from.name, m.from.name);
    EXPECT_EQ(back.from.address, m.from.address);
    ASSERT_EQ(back.to.size(), 2u);
    EXPECT_EQ(back.to[0].name, "Bob");
    EXPECT_EQ(back.to[1].address, "carl@example.org");
    ASSERT_EQ(back.cc.size(), 1u);
    ASSERT_EQ(back.replyTo.size(), 1u);
    EXPECT_EQ(back.replyTo[0].address, "list@example.org");
    EXPECT_EQ(back.subject, m.subject);
    EXPECT_EQ(back.messageId, m.messageId);
    EXPECT_EQ(back.date, m.date);
    EXPECT_EQ(back.origin, m.origin);
    // The sample leaves the names empty, so compose makes them from the running number, starting
    // at 1, and the file type in capitals. Names and content types are for this reason compared
    // with fixed values and not with the sample.
    EXPECT_EQ(names(back.attachments), "FILE01.BMP|FILE02.OLE|FILE03.PNG");
    ASSERT_EQ(back.attachments.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(back.attachments[i].bytes, m.attachments[i].bytes);
      EXPECT_EQ(back.attachments[i].embedded, m.attachments[i].embedded);
      EXPECT_EQ(back.attachments[i].progId, m.attachments[i].progId);
    }
    EXPECT_EQ(back.attachments[0].contentType, "image/bmp");
    EXPECT_EQ(back.attachments[1].contentType, mailmime::kObjectType);
    // With positions, the text comes back unchanged and the places are 30, 30 and 49.
    if (form == BodyForm::kPositions) {
      EXPECT_EQ(back.text, m.text);
      for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(back.attachments[i].position, m.attachments[i].position);
    } else {
      // With markers, the places stand in the text itself, two in a row at 30 in the order of the
      // attachments, with the object's progId in brackets. The attachments then all lie at the end
      // of the longer text: 49 + 12 + 21 + 12 = 94.
      EXPECT_EQ(back.text,
                "Hello there,\r\nsee the picture:[FILE01.BMP][FILE02.OLE(Package)]  \r\nand the note.\r\n[FILE03.PNG]");
      for (const Attachment& a : back.attachments) EXPECT_EQ(a.position, back.text.size());
    }
  }

  // A message without attachments still has its one text part; a text
  // whose first character is an attachment's place gets no empty part.
  Message plain;
  plain.from = {"", "a@example.org"};
  plain.text = "only text";
  EXPECT_EQ(mailmime::parse(mailmime::compose(plain).bytes).message.text, "only text");
  plain.attachments = {{"", "TXT", "", "", false, 0, "file"}};
  mailmime::Parsed first = mailmime::parse(mailmime::compose(plain).bytes);
  EXPECT_EQ(first.message.text, "only text");
  ASSERT_EQ(first.message.attachments.size(), 1u);
  EXPECT_EQ(first.message.attachments[0].position, 0u);

  // Bcc is left out unless asked for, as the default options above show.
  mailmime::ComposeOptions withBcc;
  withBcc.writeBcc = true;
  EXPECT_EQ(mailmime::parse(mailmime::compose(m, withBcc).bytes).message.bcc.size(), 1u);
  // An empty message ID is filled in by compose, so the message still goes out with one.
  Message unnamed = m;
  unnamed.messageId.clear();
  EXPECT_NE(mailmime::parse(mailmime::compose(unnamed).bytes).message.messageId.find("@konferra.invalid"),
            std::string::npos);
}

TEST(MailMimeTest, NoHeaderTextAddsAHeader) {
  // The four texts try CR LF, a lone LF and a lone CR, since some readers take any of these as a
  // line end. The subject also tries a blank line, which would end the headers and start a body.
  Message m = sample();
  m.subject = "Topic\r\nBcc: victim@example.org\r\n\r\nforged body";
  m.from.name = "Ann\r\nX-Evil: 1";
  m.to[0].name = "Bob\nCc: other@example.org";
  m.origin = "db\rX-Origin-Evil: 1";
  mailmime::Composed composed = mailmime::compose(m);
  ASSERT_EQ(composed.status, ComposeStatus::kDone);
  std::string headers = headerBlock(composed.bytes);
  // headerBlock stops at the first blank line, so finding this header shows that the block was not
  // cut short by the one in the subject.
  EXPECT_NE(headers.find("\r\nMIME-Version: 1.0\r\n"), std::string::npos);
  // The search includes the line break before the name. The forged words may remain inside a
  // value, but must not begin a line.
  for (const char* forged : {"\r\nBcc:", "\r\nX-Evil:", "\r\nX-Origin-Evil:"}) {
    EXPECT_EQ(headers.find(forged), std::string::npos) << forged;
  }
  mailmime::Parsed parsed = mailmime::parse(composed.bytes);
  EXPECT_TRUE(parsed.message.bcc.empty());
  EXPECT_EQ(parsed.message.cc.size(), 1u);
  // Each CR and each LF turns into one space: two after "Topic", four before "forged body".
  EXPECT_EQ(parsed.message.subject, "Topic  Bcc: victim@example.org    forged body");

  // An address that is no plain address refuses the message and names it.
  for (std::string bad : {"bob@example.org\r\nBcc: x@y.org", "a b@example.org", "<x@y.org>", "nobody"}) {
    Message withBad = sample();
    withBad.cc[0].address = bad;
    mailmime::Composed refused = mailmime::compose(withBad);
    EXPECT_EQ(refused.status, ComposeStatus::kBadAddress) << bad;
    // The detail gives the address back exactly as it came, line breaks included, and no part of
    // the message is produced.
    EXPECT_EQ(refused.detail, bad);
    EXPECT_TRUE(refused.bytes.empty());
  }
  Message badPlace = sample();
  // The text has 49 bytes. Position 49 is accepted, as the sample's last attachment shows, and 50
  // is the first one refused.
  badPlace.attachments[2].position = badPlace.text.size() + 1;
  EXPECT_EQ(mailmime::compose(badPlace).status, ComposeStatus::kBadPosition);
}

// The headers are read twice: before the message is fetched (the few a
// mailbox hands up) and by the reader; both must tell the same trail.
TEST(MailMimeTest, TheTrailAndTheMarksOfAutomaticMailComeThroughTheHeaders) {
  struct Case {
    const char* name;
    std::string from;
    std::string extra;  // header lines
    std::vector<std::string> databases;
    std::string mark;
  };
  // The mark is the header that gives the mail away, under its usual spelling but with its value
  // untouched: "auto-submitted" is put right, "JUNK" stays in capitals. "no" in Auto-Submitted and
  // a Precedence of "list" give no mark, since people write such mail. In the folded list, the
  // empty entry between two commas is skipped.
  const std::vector<Case> cases = {
      {"a person", "ann@example.org", "", {}, ""},
      {"an auto-reply", "ann@example.org", "Auto-Submitted: auto-replied\r\n", {}, "Auto-Submitted: auto-replied"},
      {"a notice with a parameter and a name in lower case",
       "ann@example.org",
       "auto-submitted: auto-generated; owner-email=\"x@example.org\"\r\n",
       {},
       "Auto-Submitted: auto-generated; owner-email=\"x@example.org\""},
      {"a person's answer says no", "ann@example.org", "Auto-Submitted: no (person)\r\n", {}, ""},
      {"an autoreplier's own header", "ann@example.org", "X-Autoreply: yes\r\n", {}, "X-Autoreply: yes"},
      {"bulk", "news@example.org", "Precedence: bulk\r\n", {}, "Precedence: bulk"},
      {"junk", "news@example.org", "Precedence: JUNK\r\n", {}, "Precedence: JUNK"},
      {"an away notice", "ann@example.org", "Precedence: auto_reply\r\n", {}, "Precedence: auto_reply"},
      {"a list is written by people", "list@example.org", "Precedence: list\r\nList-Id: <l.example.org>\r\n", {}, ""},
      {"a bounce", "MAILER-DAEMON@mx.example.org", "", {}, "From: MAILER-DAEMON@mx.example.org"},
      {"a relay's mail with automatic marks",
       "pm@b.example",
       "X-Konferra-Origin: pm@a.example, pm@b.example\r\nAuto-Submitted: auto-generated\r\n",
       {"pm@a.example", "pm@b.example"},
       "Auto-Submitted: auto-generated"},
      {"our own database in the list, folded",
       "pm@c.example",
       "X-Konferra-Origin: pm@a.example,\r\n pm@here.example ,, pm@c.example\r\n",
       {"pm@a.example", "pm@here.example", "pm@c.example"},
       ""},
  };
  for (const Case& c : cases) {
    std::string raw = "From: Someone <" + c.from + ">\r\nTo: pm@here.example\r\nSubject: s\r\n" + c.extra +
                      "Content-Type: text/plain\r\n\r\nbody\r\n";
    UnreadMail before;
    // The first way of reading: only the headers picked from the raw message, before any parsing.
    // From still carries the display name here, so addressOf takes out the bare address for the
    // mark.
    before.headers = pickUnreadHeaders(raw);
    EXPECT_EQ(mailmime::originDatabases(before.header("X-Konferra-Origin")), c.databases) << c.name;
    EXPECT_EQ(mailmime::automaticMark(before.headers, addressOf(before.header("From"))), c.mark) << c.name;
    mailmime::Parsed parsed = mailmime::parse(raw);
    EXPECT_EQ(mailmime::originDatabases(parsed.message.origin), c.databases) << c.name;
  }
}

TEST(MailMimeTest, OurMailNamesEveryDatabaseItPassedAndAsksForNoAutoReply) {
  Message m = sample();
  std::vector<std::string> databases;
  // Ten addresses of 28 characters and two of 29 make 338 even without separators, far more than
  // the usual 78 of a header line, so the value has to be folded.
  for (int i = 0; i < 12; ++i) databases.push_back("postmaster" + std::to_string(i) + "@site.example.org");
  m.origin = mailmime::originValue(databases);
  m.suppressAutoResponses = true;
  mailmime::Composed composed = mailmime::compose(m);
  ASSERT_EQ(composed.status, ComposeStatus::kDone);
  std::string headers = headerBlock(composed.bytes);
  EXPECT_NE(headers.find("\r\nX-Auto-Response-Suppress: All\r\n"), std::string::npos) << headers;
  // A long list is folded and comes back whole both ways.
  UnreadMail before;
  before.headers = pickUnreadHeaders(composed.bytes);
  EXPECT_EQ(mailmime::originDatabases(before.header("X-Konferra-Origin")), databases);
  EXPECT_EQ(mailmime::originDatabases(mailmime::parse(composed.bytes).message.origin), databases);
  // Asking others not to answer does not make our own mail automatic.
  EXPECT_EQ(mailmime::automaticMark(before.headers, m.from.address), "");
  // The header appears only when the message asks for it; the plain sample must not have it.
  EXPECT_EQ(headerBlock(mailmime::compose(sample()).bytes).find("X-Auto-Response-Suppress"), std::string::npos);
}

TEST(MailMimeTest, TellsPlainAddressesAndCutsFileTypes) {
  // The rule is narrower than the mail standards: quoted local parts and non-ASCII letters are
  // refused, although a mail system might take them. A domain without a dot, such as localhost, is
  // accepted.
  const struct {
    const char* address;
    bool plain;
  } addresses[] = {
      {"ann@example.org", true},
      {"a.b+tag@mail.example.co", true},
      {"o'neil@example.org", true},
      {"x@localhost", true},
      {"", false},
      {"@example.org", false},
      {"ann@", false},
      {"ann@@example.org", false},
      {"a..b@example.org", false},
      {".a@example.org", false},
      {"ann@-example.org", false},
      {"ann@exa_mple.org", false},
      {"a\r\n@example.org", false},
      {"ann @example.org", false},
      {"J\xc3\xb6rg@example.org", false},
      {"a,b@example.org", false},
      {"ann@example..org", false},
      {"\"a b\"@example.org", false},
  };
  for (const auto& a : addresses) EXPECT_EQ(mailmime::isPlainAddress(a.address), a.plain) << a.address;
  // SMTP allows 64 characters before the @, so 65 is the first length refused.
  EXPECT_FALSE(mailmime::isPlainAddress(std::string(65, 'a') + "@example.org"));

  // The type is put in capitals, loses characters such as dots, slashes and non-ASCII bytes, and
  // is cut to eight: "extension9x" becomes EXTENSIO. "../../etc" keeps just ETC, so a type cannot
  // lead out of the directory. An empty type becomes BIN.
  const struct {
    const char* fileType;
    const char* name;
  } types[] = {{"bmp", "FILE07.BMP"},       {"Ole", "FILE07.OLE"}, {"extension9x", "FILE07.EXTENSIO"},
               {"../../etc", "FILE07.ETC"}, {"", "FILE07.BIN"},    {"t\xc3\xa4r.gz", "FILE07.TRGZ"}};
  for (const auto& t : types) EXPECT_EQ(mailmime::attachmentFileName(7, t.fileType), t.name) << t.fileType;
  EXPECT_EQ(mailmime::attachmentFileName(49, "png"), "FILE49.PNG");
}

TEST(MailMimeTest, DamagedMessagesNeverCrashTheReader) {
  Message m = sample();
  std::vector<std::string> seeds;
  for (BodyForm form : {BodyForm::kPositions, BodyForm::kMarkers}) {
    mailmime::ComposeOptions options;
    options.form = form;
    seeds.push_back(mailmime::compose(m, options).bytes);
  }
  seeds.push_back(nested(6));
  // The name ends after %C3, the first half of a two-byte character, so this seed is broken before
  // any damage is done to it.
  seeds.push_back(mixed({textPart("a"), filePart("\r\nContent-Disposition: attachment; filename*0*=UTF-8''%C3;")}));
  // The two references have no digits and a code one above 0x10ffff, the highest there is. Turning
  // either into text unchecked would break the UTF-8 check below.
  seeds.push_back(
      head("multipart/alternative; boundary=\"a\"") +
      "--a\r\nContent-Type: text/html; charset=windows-1252\r\n\r\n<p>caf\xe9 &#;&#x110000;</p>\r\n--a--\r\n");
  Damager damager(20261227, seeds, {8, "\r\n-=:;\"?<>&\\", true});
  for (int i = 0; i < 3000; ++i) {
    std::string bytes = damager.next();
    // The status is not checked, as damage may leave a message readable or not. What must hold
    // either way is valid UTF-8, places within the text and a subject on one line, because callers
    // use these without checking them again.
    mailmime::Parsed parsed = mailmime::parse(bytes);
    const Message& back = parsed.message;
    ASSERT_TRUE(isUtf8(back.text)) << "case " << i;
    for (const Attachment& a : back.attachments) ASSERT_LE(a.position, back.text.size()) << "case " << i;
    ASSERT_EQ(back.subject.find_first_of("\r\n"), std::string::npos) << "case " << i;
  }
  for (const std::string& cut : cutsOf(seeds[0].substr(0, 1500))) {
    mailmime::Parsed parsed = mailmime::parse(cut);
    // A cut message may lose attachments but must not gain any beyond the sample's three.
    ASSERT_LE(parsed.message.attachments.size(), 3u);
  }
}

}  // namespace
