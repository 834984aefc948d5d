// Verifies the IMAP response reader: literals are taken by their length
// whatever they hold, quoted strings and bracketed items keep their text,
// a response cut anywhere is incomplete rather than wrong, and damaged
// responses end in a clear result under the sanitizers.
#include "platform/mailapi/detail/imapresponse.h"

#include <gtest/gtest.h>

#include "tests/support/fuzz.h"

namespace {

// A parse that does not come out complete is only recorded as a failure, with the input printed,
// so the caller still gets r as far as it was filled and runs on. The byte count goes out through
// used when asked for; it is where the next response in the same bytes begins.
ImapResponse parsed(std::string_view in, std::size_t* used = nullptr) {
  ImapResponse r;
  std::size_t n = 0;
  EXPECT_EQ(parseImapResponse(in, n, r), ImapParse::kComplete) << in;
  if (used) *used = n;
  return r;
}

TEST(ImapResponse, ALiteralHoldingATaggedLineDoesNotEndTheCommand) {
  // The body carries a line tagged K0003, the very tag that closes the command below, so a reader
  // that looked for line ends would stop inside the message. The announced length, here {55},
  // tells the two apart.
  const std::string body = "Subject: hi\r\n\r\nA004 OK FETCH completed\r\nK0003 OK done\r\n";
  const std::string in =
      "* 1 FETCH (UID 7 BODY[] {" + std::to_string(body.size()) + "}\r\n" + body + ")\r\nK0003 OK FETCH completed\r\n";
  std::size_t used = 0;
  ImapResponse r = parsed(in, &used);
  ASSERT_EQ(r.tag, "*");
  ASSERT_EQ(r.values.size(), 3u);
  const std::vector<ImapValue>& items = r.values[2].items;
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[2].text, "BODY[]");
  EXPECT_EQ(items[3].text, body);
  // Goes on exactly where the first response ended. The text tells the real closing line from the
  // one in the body, which says done.
  ImapResponse tagged = parsed(std::string_view(in).substr(used));
  EXPECT_EQ(tagged.tag, "K0003");
  EXPECT_EQ(tagged.status(), "OK");
  EXPECT_EQ(tagged.text, "FETCH completed");
}

TEST(ImapResponse, ValuesAndStatusTexts) {
  // An empty status leaves the text unchecked and empty values leave the values unchecked, so for
  // the continuation row the tag, the status, the code and the bytes used are what counts.
  struct Case {
    const char* name;
    std::string in;
    std::string tag, status, code, text;
    std::vector<std::string> values;  // top-level texts; lists as "(n)" with their size
  };
  const Case cases[] = {
      {"status with code",
       "* OK [UIDVALIDITY 3857529045] UIDs valid\r\n",
       "*",
       "OK",
       "UIDVALIDITY 3857529045",
       "UIDs valid",
       {"OK", "[UIDVALIDITY 3857529045]", "UIDs", "valid"}},
      {"tagged refusal",
       "K0001 NO [AUTHENTICATIONFAILED] Authentication failed.\r\n",
       "K0001",
       "NO",
       "AUTHENTICATIONFAILED",
       "Authentication failed.",
       {}},
      {"text keeps its quotes and braces",
       "K0002 BAD \"odd\" {text} :)\r\n",
       "K0002",
       "BAD",
       "",
       "\"odd\" {text} :)",
       {}},
      {"search", "* SEARCH 3 5 8\r\n", "*", "", "", "", {"SEARCH", "3", "5", "8"}},
      {"quoted with escapes",
       "* LIST () \"/\" \"a \\\"b\\\" \\\\c\"\r\n",
       "*",
       "",
       "",
       "",
       {"LIST", "(0)", "/", "a \"b\" \\c"}},
      {"bracketed section with blanks",
       "* 2 FETCH (BODY[HEADER.FIELDS (FROM TO)] NIL)\r\n",
       "*",
       "",
       "",
       "",
       {"2", "FETCH", "(2)"}},
      {"continuation", "+ \r\n", "+", "", "", "", {}},
      {"bare LF ends a line", "* 4 EXISTS\n", "*", "", "", "", {"4", "EXISTS"}},
      {"unclosed list ends with its line", "* BYE (gone\r\n", "*", "BYE", "", "(gone", {"BYE", "(1)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t used = 0;
    ImapResponse r = parsed(c.in, &used);
    EXPECT_EQ(used, c.in.size());
    EXPECT_EQ(r.tag, c.tag);
    EXPECT_EQ(r.status(), c.status);
    EXPECT_EQ(r.code, c.code);
    if (!c.status.empty()) {
      EXPECT_EQ(r.text, c.text);
    }
    if (c.values.empty()) continue;
    ASSERT_EQ(r.values.size(), c.values.size());
    for (std::size_t i = 0; i < c.values.size(); ++i) {
      const ImapValue& v = r.values[i];
      std::string shown = v.kind == ImapValue::Kind::kList ? "(" + std::to_string(v.items.size()) + ")" : v.text;
      EXPECT_EQ(shown, c.values[i]) << "value " << i;
    }
  }
  // The table shows a list by its size alone, so this looks inside one: the blanks and parentheses
  // within the brackets belong to the item's text, and NIL is a kind of its own.
  ImapResponse fetch = parsed("* 2 FETCH (BODY[HEADER.FIELDS (FROM TO)] NIL)\r\n");
  EXPECT_EQ(fetch.values[2].items[0].text, "BODY[HEADER.FIELDS (FROM TO)]");
  EXPECT_EQ(fetch.values[2].items[1].kind, ImapValue::Kind::kNil);
}

TEST(ImapResponse, EveryCutIsIncompleteAndNeverReadsPastIt) {
  // The literal is the 12 bytes of the line K0001 OK x with its CR LF. A cut just after that line,
  // or just after {12} and its line end, looks finished, though the list is still open.
  const std::string whole = "* 1 FETCH (UID 9 BODY[] {12}\r\nK0001 OK x\r\n FLAGS (\\Seen) X \"q\\\"\")\r\n";
  std::size_t used = 0;
  ImapResponse r;
  ASSERT_EQ(parseImapResponse(whole, used, r), ImapParse::kComplete);
  ASSERT_EQ(used, whole.size());
  for (const std::string& cut : cutsOf(whole)) {
    ASSERT_EQ(parseImapResponse(cut, used, r), ImapParse::kIncomplete) << cut.size() << " bytes";
  }
}

TEST(ImapResponse, OversizedAndBrokenLiteralsAreMalformed) {
  ImapResponse r;
  std::size_t used = 0;
  // A limit of 1000 makes the announced 2000 malformed at once, though none of its bytes are
  // there; incomplete would have the client wait for them. The longer number below fits in 64
  // bits, so a check for overflow alone would let it through.
  EXPECT_EQ(parseImapResponse("* 1 FETCH (BODY[] {2000}\r\n", used, r, 1000), ImapParse::kMalformed);
  EXPECT_EQ(parseImapResponse("* 1 FETCH (BODY[] {99999999999999999}\r\n", used, r), ImapParse::kMalformed);
  // A brace that is not a literal stays text.
  EXPECT_EQ(parseImapResponse("* OK {12x}\r\n", used, r), ImapParse::kComplete);
  EXPECT_EQ(r.text, "{12x}");
}

TEST(ImapResponse, DamagedResponsesEndInAClearResult) {
  const std::vector<std::string> seeds = {
      "* 1 FETCH (UID 9 BODY[] {12}\r\nK0001 OK x\r\n FLAGS (\\Seen))\r\n",
      "* OK [CAPABILITY IMAP4rev1 SASL-IR LITERAL+ AUTH=PLAIN] Ready.\r\n",
      "* 3 FETCH (UID 4 BODY[HEADER.FIELDS (FROM SUBJECT)] {20}\r\nFrom: a@b\r\nSubject:\r\n)\r\n",
      "* LIST (\\HasNoChildren) \"/\" \"INBOX\"\r\nK0002 OK done\r\n",
  };
  Damager damager(45, seeds, {6, "(){}[]\"\\\r\n +0123456789"});
  for (int i = 0; i < 20000; ++i) {
    std::string in = damager.next();
    std::size_t at = 0;
    // Reads response after response, as the client does, until the bytes run out or go bad.
    for (int guard = 0; guard < 100 && at < in.size(); ++guard) {
      ImapResponse r;
      std::size_t used = 0;
      ImapParse result = parseImapResponse(std::string_view(in).substr(at), used, r, 1 << 20);
      if (result != ImapParse::kComplete) break;
      // A complete response must move the walk on, or the same bytes would be read again, and must
      // not claim bytes beyond the input.
      ASSERT_GT(used, 0u);
      ASSERT_LE(at + used, in.size());
      at += used;
    }
  }
}

}  // namespace
