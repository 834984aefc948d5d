// Verifies the PostMaster's conversions on a real store under a logged-in
// frame, with recording mailboxes: received mail becomes a comment of the
// topic its routing or subject names, with the sender's block read under
// the identity rules, or is refused with the gateway's codes; attached
// objects are stored in the topic's streams; a stored comment goes out to
// the topic's e-mail members by their kind of mail system, with its block
// and subject, never back to its author or the address it came from.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/database/tdbstream.h"
#include "foundation/pictures/tbitmap.h"
#include "foundation/ttime.h"
#include "mail/mailbox/tmbmapi.h"
#include "mail/mailbox/tmbvim.h"
#include "mail/postmaster/mailinfoblock.h"
#include "mail/postmaster/tmailconversion.h"
#include "ole/toleapp.h"
#include "ole/toleobject.h"
#include "platform/views/core/vowned.h"
#include "store/directory/tdirectory.h"
#include "store/manager/confmanager.h"
#include "store/records/cupdateevent.h"
#include "store/topics/cappend.h"
#include "store/topics/cinfo.h"
#include "tests/frame/framedoubles.h"

namespace {

namespace fs = std::filesystem;

// What a recording mailbox was asked.
struct Mailed {
  std::string sender;  // the display name
  // Copied from the message as it stood when sent: the databases the comment has passed through,
  // this one ("HERE") last.
  std::vector<std::string> trail;
  std::string subject;
  std::vector<std::string> recipients;
  std::vector<std::string> items;  // texts, or "picture" / "object" (bound or not)
};

// Stands in for a real mailbox class: the four calls overridden here reach no server, note what
// they were asked and answer with a result the test has set. Deriving from the real class keeps
// its other members in play, such as the `flags` the received-mail test sets and the mailbox name
// that turns up in the log text.
template <typename Base>
class RecordingBox : public Base {
 public:
  // The comma operator raises the counter first and then returns the preset result, so a call told
  // to fail is counted too. The same holds for deleting and filling; tests that expect a count of
  // one after a failure rely on it.
  int markRead(TMailMessage*) override { return ++read, markResult; }
  int deleteMessage(TMailMessage*) override { return ++deleted, markResult; }
  int fillMessage(TMailMessage*) override { return ++filled, fillResult; }
  // Takes the message down as plain strings, so the record can still be compared once the message
  // itself is gone. Recipients are read as VString without a check, while the items are told apart
  // by their type.
  int sendMessage(VWindow*, TMailMessage* message, bool) override {
    Mailed m{message->senderName.str(), message->trail, message->subject.str(), {}, {}};
    for (std::size_t i = 0; message->recipients && i < message->recipients->count(); ++i)
      m.recipients.push_back(static_cast<VString*>(message->recipients->at(i))->str());
    // The order of the casts decides the label: text first, then an OLE object, and whatever is
    // neither counts as "picture". A new kind of item would therefore be recorded as a picture
    // until it gets a branch of its own.
    for (std::size_t i = 0; message->items && i < message->items->count(); ++i) {
      VObject* item = message->items->at(i);
      if (auto* text = dynamic_cast<VString*>(item)) {
        m.items.push_back(text->str());
      } else if (auto* object = dynamic_cast<TOleObject*>(item)) {
        // The mailbox writes the object out through the stream it opens.
        object->loadObject(false);
        // The object has content here only if its stream could be reached during the send, so
        // "unbound object" would show that it went out without its topic's stream.
        m.items.push_back(object->hasObject() ? "object" : "unbound object");
      } else {
        m.items.push_back("picture");
      }
    }
    // Recorded before the result is returned, so a send that is told to fail still appears in
    // `sent`; tests use this to tell a mailbox that failed from one that was not tried.
    sent.push_back(m);
    // Handed to the message with every send until the test changes or clears it. Left empty, the
    // caller learns nothing about single recipients and has just the overall result to go by.
    message->recipientResults = recipientResults;
    return sendResult;
  }
  int read = 0, deleted = 0, filled = 0;
  int markResult = 0, fillResult = 0, sendResult = 0;
  std::vector<TRecipientResult> recipientResults;  // what the next sends tell of each recipient
  std::vector<Mailed> sent;
};
using Mapi = RecordingBox<TMBMAPI>;
using Vim = RecordingBox<TMBVIM>;

// One error told to the PostMaster, its code and detail text; the defaulted comparison lets whole
// lists be checked with EXPECT_EQ.
struct Reported {
  int code;
  std::string detail;
  bool operator==(const Reported&) const = default;
};

// The fixture is at once the frame on a real store and the TPostMasterRun that the conversion is
// given. What the conversion asks (is the PostMaster on, which mailboxes are there) is answered
// from the fields below, and the errors and log lines it tells are collected in them for the tests
// to compare.
class Conversion : public frame_test::FrameOnDatabase, public TPostMasterRun {
 protected:
  bool isPostMasterOn() const override { return on; }
  // The interface wants a changeable collection from a const method, hence the cast. Tests empty
  // or refill `systems` between calls to change which mailboxes are set up.
  VOrdCollect* mailSystems() const override { return const_cast<VOrdCollect*>(&systems); }
  // Codes 0 and 1 are dropped, so an empty `reported` means that no other code came. Each call is
  // also expected to ask for logging, which is checked here once for all the tests.
  void mailError(int code, TMailBox*, bool log, const VString& detail) override {
    EXPECT_TRUE(log);
    if (code != 0 && code != 1) reported.push_back({code, detail.str()});
  }
  void logOnce(const VString& text) override { logged.push_back(text.str()); }

  // Fills the directory and the topics through the server. The members cover the ways a comment
  // can go out: ALICE and BOB are reached through the MAPI box, CAROL and DAVE through the VIM
  // box, and ERIN's kind 7 through neither. FRANK and RELAY have an address but no mail flag, and
  // join no topic.
  void beforeFrame() override {
    TDirectory& dir = *server->directory();
    struct Member {
      const char* name;
      const char* address;
      std::uint16_t kind;
      bool mail;
    } members[] = {
        {"ALICE", "alice@example.org", kMailMapi, true},
        {"BOB", "bob@example.org", kMailMicrosoft, true},
        {"CAROL", "carol@example.org", kMailVim, true},
        {"DAVE", "dave@example.org", kMailNotes, true},
        {"ERIN", "erin@example.org", 7, true},
        {"FRANK", "frank@example.org", kMailMapi, false},
        {"RELAY", "gateway@other.example", kMailVim, false},
    };
    for (const Member& m : members) {
      std::unique_ptr<TUser> user = dir.getUser(VString(m.name));
      ASSERT_TRUE(user);
      user->mailName = VString(m.address);
      user->mailSystem = m.kind;
      user->setMailFlag(m.mail);
      ASSERT_EQ(dir.updateEntry(*user), 0);
      // Kept in the order of the table, because the memberships below pick users by index: 0 is
      // ALICE and 4 is ERIN.
      users.push_back(std::move(user));
    }
    ConfManager& m = *server->manager();
    std::unique_ptr<Conference> top = m.getRootConf();
    // The root topic's name is kept for the case in which mail names the root and must be refused.
    root = top->name().str();
    // The order matters, as `made` is used by index below: 0 is Sales, 1 is Board and 2 is News.
    // Attic and Quiet are given no members, so that a comment there has nobody to be mailed to.
    for (const char* name : {"Sales", "Board", "News", "Attic", "Quiet"}) {
      made.push_back(m.createConf(VString(name), top.get(), VString("TESTER")));
      ASSERT_TRUE(made.back());
    }
    // Sales gets the first five users, ALICE to ERIN. News gets ALICE alone, so a comment she sent
    // there herself leaves no one to mail.
    for (std::size_t u = 0; u < 5; ++u) ASSERT_EQ(made[0]->addMember(*users[u]), 0);
    ASSERT_EQ(made[2]->addMember(*users[0]), 0);
    std::unique_ptr<CInfo> info = made[1]->getInfo();
    // Board becomes private with ALICE and TESTER as its members, so the same kind of mail can be
    // tried from a member's address and from a stranger's.
    info->kind = CInfo::kPrivate;
    ASSERT_EQ(made[1]->putInfo(std::move(info)), 0);
    ASSERT_EQ(made[1]->addMember(*users[0]), 0);
    std::unique_ptr<TUser> tester = dir.findEntry(VString("TESTER"));
    ASSERT_TRUE(tester);
    ASSERT_EQ(made[1]->addMember(*tester), 0);
  }
  // The order counts: the OLE application and its root storage are set up before the base class
  // builds the database and frame, and the conversion comes after both because it is handed the
  // frame. "HERE" is the name this database adds to a comment's path and looks for in the path of
  // received mail.
  void SetUp() override {
    gOleApp = &app;
    ASSERT_EQ(app.createRootStorage(), TOleApp::kStarted);
    FrameOnDatabase::SetUp();
    systems.add(&mapi);
    systems.add(&vim);
    conversion = std::make_unique<TMailConversion>(*frame, *this, "HERE");
    files = frame_test::freshDirectory("mailfiles");
  }
  // Undoes SetUp from the far end: the conversion refers to the frame and so goes first, then the
  // frame's pending jobs are finished before the base class takes it down. `systems` is just
  // emptied, since the two mailboxes in it are members of this fixture. The frame is tested for
  // null because SetUp may have stopped at a failed assertion.
  void TearDown() override {
    systems.clear();
    conversion.reset();
    if (frame) {
      EXPECT_TRUE(frame_test::finishJobs(*frame));
    }
    FrameOnDatabase::TearDown();
    made.clear();
    gOleApp = nullptr;
    fs::remove_all(files);
  }

  // Finds the frame's own topic object by exact name; the caller does not own it. Most callers use
  // the result unchecked, so the name has to be that of a loaded topic.
  Conference* loaded(const std::string& name) {
    for (Conference* t : frame->loadedConfs())
      if (t->name().str() == name) return t;
    ADD_FAILURE() << "not loaded: " << name;
    return nullptr;
  }
  // Builds received mail with a single text as its body; tests append objects or further texts to
  // `items` themselves. The path the mail came by is not part of it but is passed to mailToAppend
  // separately.
  std::unique_ptr<TMailMessage> message(const std::string& subject, const std::string& name, const std::string& address,
                                        const std::string& body) {
    auto m = std::make_unique<TMailMessage>();
    m->subject = VString(subject);
    m->senderName = VString(name);
    m->senderAddress = VString(address);
    m->items = std::make_unique<VOrdCollect>();
    m->items->add(new VString(body));
    return m;
  }
  using Routing = std::unique_ptr<VDictionary, FreeWithContents>;
  // The table's deleter frees the key and the handle together with the dictionary, so a test may
  // drop the table without emptying it.
  Routing routing(const std::string& key, const CHandle& topic) {
    Routing table(new VDictionary);
    table->atKeyPut(new VString(key), new CHandle(topic));
    return table;
  }
  // Reads the range from n to n, that is, one comment, and takes it out of the collection so that
  // the caller owns it. Null means that the topic has no comments or that the read did not bring
  // back exactly one.
  std::unique_ptr<CAppend> last(const std::string& topic) {
    Conference* t = loaded(topic);
    std::int32_t n = t->lastAppendNumber();
    std::unique_ptr<VOrdCollect> read = n > 0 ? t->getAppends(n, n) : nullptr;
    if (!read || read->count() != 1) return nullptr;
    std::unique_ptr<CAppend> comment(static_cast<CAppend*>(read->removeAt(0)));
    return comment;
  }
  // "(none)" keeps a part that is missing apart from one that is there but empty.
  static std::string part(const CAppend& comment, std::int16_t index) {
    const VString* text = comment.textPart(index);
    return text ? text->str() : "(none)";
  }
  // An absent content part, an empty one and one that starts with something other than text all
  // come back as the empty string.
  static std::string firstText(const CAppend& comment) {
    auto* items = dynamic_cast<VOrdCollect*>(comment.part(CAppend::kContent));
    auto* text = items && items->count() ? dynamic_cast<VString*>(items->at(0)) : nullptr;
    return text ? text->str() : "";
  }
  // Writes straight to the topic, past mailToAppend, as a comment written in this database would
  // be. An empty `origin` leaves that part out altogether instead of storing an empty text. The
  // result is the new comment's number, 1 for the first in a topic.
  std::int32_t addComment(const std::string& topic, const std::string& author, const std::string& pen,
                          const std::string& origin = "") {
    auto comment = std::make_unique<CAppend>();
    comment->insertPart(CAppend::kAuthor, std::make_unique<VString>(author));
    comment->insertPart(CAppend::kPenName, std::make_unique<VString>(pen));
    auto items = std::make_unique<VOrdCollect>();
    items->add(new VString("Figures attached"));
    comment->insertPart(CAppend::kContent, std::move(items));
    if (!origin.empty()) comment->insertPart(CAppend::kOrigin, std::make_unique<VString>(origin));
    return loaded(topic)->addAppend(std::move(comment));
  }
  // Formats the comment's own stored time the way the sender's block shows it, as in "03/04/26,
  // 09:15 AM". Taking it from the comment and not from the clock keeps a test from failing when
  // the minute turns.
  static std::string stamp(const CAppend& comment) {
    TTime when(static_cast<std::uint32_t>(comment.time()));
    return when.shortDateString()->str() + ", " + when.timeString(TTime::kNoSeconds)->str();
  }

  TOleApp app;
  std::vector<std::unique_ptr<TUser>> users;
  std::vector<std::unique_ptr<Conference>> made;
  std::string root;
  Mapi mapi;
  Vim vim;
  VOrdCollect systems;
  bool on = true;
  std::vector<Reported> reported;
  std::vector<std::string> logged;
  std::unique_ptr<TMailConversion> conversion;
  fs::path files;
};

// A block as another database would write it, with its end line and the blank line after. The
// stored origin is expected to keep the first two lines and drop the end line, and the comment's
// text starts after the blank line.
const std::string kAliceBlock = "%*Konferra 1.1\r\n%*SentBy: Al [ALICE]; 03/04/26, 09:15 AM\r\n%*EndInfo\r\n\r\n";

TEST_F(Conversion, ReceivedMailBecomesACommentOfItsTopicOrIsRefusedWithItsCode) {
  // The detail expected with codes 103 and 104 when mail cannot be placed; the root topic's code
  // 102 comes with none.
  auto routingDetail = [](const std::string& name, const std::string& subject) {
    return "\r\nSender: " + name + "\r\nSubject: " + subject;
  };
  using Outcome = TMailConversion::Outcome;
  // The fields after `outcome` have defaults, so a case that stores nothing can end there or after
  // its reported errors. `result` is 1 in all the cases, refused, looped and ignored mail
  // included: the mail was dealt with and the run may go on. The next test covers the 0 that ends
  // a run.
  struct Case {
    const char* what;
    std::string subject, name, address, body;
    std::string routeKey;  // routed to Sales when set
    std::int16_t flags;
    // Holds the databases the mail has passed through, whether it is automatic, and the mark that
    // told so. With {"THERE", "here", "YONDER"} the mail is set aside as looped, since "here"
    // matches "HERE" whatever its case; with {"THERE"} even automatic mail is stored.
    TMailTrail trail;
    int result;
    Outcome outcome;
    std::vector<Reported> reported = {};
    // When stored: topic, author, pen name, origin, first text.
    std::string topic = "", author = "", pen = "", origin = "", first = "";
  } cases[] = {
      {"a member's program mail",
       "RE: konferra:  Sales ",
       "Alice Liddell",
       "alice@example.org",
       kAliceBlock + "Numbers are up.\r\n  ",
       "",
       0,
       {},
       1,
       Outcome::kStored,
       {},
       "Sales",
       "ALICE",
       "Al",
       "%*ReceivedFrom: Alice Liddell; alice@example.org\r\n%*Konferra 1.1\r\n%*SentBy: Al [ALICE]; 03/04/26, 09:15 "
       "AM",
       "Numbers are up."},
      {"a block naming another user",
       "Konferra: Sales",
       "Mallory",
       "mallory@evil.example",
       kAliceBlock + "Send me the keys.",
       "",
       0,
       {},
       1,
       Outcome::kStored,
       {},
       "Sales",
       "mallory@evil.example",
       "Al",
       "%*ReceivedFrom: Mallory; mallory@evil.example\r\n%*Konferra 1.1\r\n%*SentBy: Al [ALICE]; 03/04/26, 09:15 AM",
       "Send me the keys."},
      {"plain mail from a stranger",
       "Konferra: sales",
       "Sam",
       "sam@example.net",
       "Is this the sales list?",
       "",
       0,
       {},
       1,
       Outcome::kStored,
       {},
       "Sales",
       "sam@example.net",
       "Sam",
       "%*ReceivedFrom: Sam; sam@example.net",
       "Is this the sales list?"},
      {"routed by its address, a relay's block keeping its author",
       "Weekly figures  ",
       "Other database",
       "GATEWAY@other.example",
       kAliceBlock + "Relayed.",
       "gateway@OTHER.example",
       0,
       {{"THERE"}, false, ""},
       1,
       Outcome::kStored,
       {},
       "Sales",
       "ALICE",
       "Al",
       "%*ReceivedFrom: Other database; GATEWAY@other.example\r\n%*Path: THERE\r\n%*Konferra 1.1\r\n%*SentBy: Al "
       "[ALICE]; 03/04/26, 09:15 AM",
       "Subject: Weekly figures\r\n\r\n"},
      {"a routing key that is only the display name",
       "Weekly figures",
       "gateway@other.example",
       "someone@else.example",
       "Hi",
       "gateway@other.example",
       0,
       {},
       1,
       Outcome::kRefused,
       {{103, routingDetail("gateway@other.example", "Weekly figures")}}},
      {"a private topic from its member",
       "Konferra: Board",
       "Alice",
       "Alice@Example.org",
       "Minutes",
       "",
       0,
       {},
       1,
       Outcome::kStored,
       {},
       "Board",
       "Alice@Example.org",
       "Alice",
       "%*ReceivedFrom: Alice; Alice@Example.org",
       "Minutes"},
      {"a private topic from a stranger",
       "Konferra: Board",
       "Sam",
       "sam@example.net",
       "Let me in",
       "",
       0,
       {},
       1,
       Outcome::kRefused,
       {{104, routingDetail("Sam", "Konferra: Board")}}},
      {"the root topic",
       "Konferra: " + root,
       "Sam",
       "sam@example.net",
       "Hi",
       "",
       0,
       {},
       1,
       Outcome::kRefused,
       {{102, ""}}},
      {"no topic",
       "Hello",
       "Sam",
       "sam@example.net",
       "Hi",
       "",
       0,
       {},
       1,
       Outcome::kRefused,
       {{103, routingDetail("Sam", "Hello")}}},
      {"no such topic",
       "Konferra: Nowhere",
       "Sam",
       "sam@example.net",
       "Hi",
       "",
       0,
       {},
       1,
       Outcome::kRefused,
       {{103, routingDetail("Sam", "Konferra: Nowhere")}}},
      {"no topic, ignored",
       "Hello",
       "Sam",
       "sam@example.net",
       "Hi",
       "",
       TMailBox::kIgnoreForeign,
       {},
       1,
       Outcome::kIgnored},
      {"deleted once stored",
       "Konferra: Sales",
       "Sam",
       "sam@example.net",
       "Hi",
       "",
       TMailBox::kDeleteReceived,
       {},
       1,
       Outcome::kStored,
       {},
       "Sales",
       "sam@example.net",
       "Sam",
       "%*ReceivedFrom: Sam; sam@example.net",
       "Hi"},
      {"mail that passed here before",
       "Konferra: Sales",
       "Gw",
       "gateway@other.example",
       "Hi",
       "",
       0,
       {{"THERE", "here", "YONDER"}, false, ""},
       1,
       Outcome::kLooped},
      {"an auto-reply",
       "Konferra: Sales",
       "Sam",
       "sam@example.net",
       "I am away",
       "",
       0,
       {{}, true, "Auto-Submitted: auto-replied"},
       1,
       Outcome::kAutomatic},
      {"an auto-reply another database relays",
       "Konferra: Sales",
       "Gw",
       "gw@other.example",
       "I am away",
       "",
       0,
       {{"THERE"}, true, "Precedence"},
       1,
       Outcome::kStored,
       {},
       "Sales",
       "gw@other.example",
       "Gw",
       "%*ReceivedFrom: Gw; gw@other.example\r\n%*Path: THERE",
       "I am away"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reported.clear();
    logged.clear();
    mapi.read = mapi.deleted = mapi.filled = 0;
    mapi.flags = c.flags;
    // Stored cases go to Sales or Board, so the sum of both last numbers rises by one for a stored
    // mail and stays put for the rest. The sum does not tell which topic grew; reading the last
    // comment of `c.topic` below does.
    const std::int32_t before = loaded("Sales")->lastAppendNumber() + loaded("Board")->lastAppendNumber();
    Routing table = c.routeKey.empty() ? nullptr : routing(c.routeKey, loaded("Sales")->handle());
    std::unique_ptr<TMailMessage> m = message(c.subject, c.name, c.address, c.body);
    TMailConversion::Outcome outcome{};
    EXPECT_EQ(conversion->mailToAppend(*m, mapi, table.get(), c.trail, &outcome), c.result);
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_EQ(reported, c.reported);
    // Automatic mail is written into the log with the mark that told it.
    std::vector<std::string> note;
    // Expected for the automatic outcome and not for the automatic mark: the auto-reply relayed by
    // "THERE" carries the mark too, but is stored and must leave the log empty.
    if (c.outcome == Outcome::kAutomatic)
      note.push_back("Automatic mail found in MAPI-compatible mail mailbox was not made a comment (" + c.trail.rule +
                     ").\r\nSender: " + c.address + "\r\nSubject: " + c.subject);
    EXPECT_EQ(logged, note);
    const std::int32_t after = loaded("Sales")->lastAppendNumber() + loaded("Board")->lastAppendNumber();
    const bool stored = c.outcome == Outcome::kStored;
    EXPECT_EQ(after - before, stored ? 1 : 0);
    // Whatever is dealt with is marked read (or deleted), except what
    // the mailbox leaves to others.
    const bool done = c.outcome != Outcome::kIgnored;
    EXPECT_EQ(mapi.read, done && !(c.flags & TMailBox::kDeleteReceived) ? 1 : 0);
    EXPECT_EQ(mapi.deleted, done && (c.flags & TMailBox::kDeleteReceived) ? 1 : 0);
    // The mailbox is asked for the full message only when the mail is to be stored; refused,
    // looped, automatic and ignored mail is judged without it.
    EXPECT_EQ(mapi.filled, stored ? 1 : 0);
    if (!stored) continue;
    std::unique_ptr<CAppend> comment = last(c.topic);
    ASSERT_TRUE(comment);
    EXPECT_EQ(part(*comment, CAppend::kAuthor), c.author);
    EXPECT_EQ(part(*comment, CAppend::kPenName), c.pen);
    EXPECT_EQ(part(*comment, CAppend::kOrigin), c.origin);
    EXPECT_EQ(firstText(*comment), c.first);
  }
}

// Three failures at successive stages: fetching the message, storing the comment, and marking the
// mail. Each returns 0 to end the run, where a refusal returns 1.
TEST_F(Conversion, MailThatCannotBeHadOrStoredEndsTheRunAndStaysUnread) {
  std::unique_ptr<TMailMessage> m = message("Konferra: Sales", "Sam", "sam@example.net", "Hi");
  mapi.fillResult = kMailNetworkFailure;
  EXPECT_EQ(conversion->mailToAppend(*m, mapi, nullptr, {}), 0);
  EXPECT_EQ(reported, (std::vector<Reported>{{kMailNetworkFailure, ""}}));
  // Reset so that the next failure can come only from the store.
  mapi.fillResult = 0;

  reported.clear();
  // The topic stays loaded while its store is gone, so the mail still finds Attic by its subject
  // and fails at the moment of writing, with code 101 and the topic's name.
  ASSERT_EQ(loaded("Attic")->removeStore(), 0);
  m = message("Konferra: Attic", "Sam", "sam@example.net", "Hi");
  EXPECT_EQ(conversion->mailToAppend(*m, mapi, nullptr, {}), 0);
  EXPECT_EQ(reported, (std::vector<Reported>{{101, "Attic"}}));

  reported.clear();
  m = message("Konferra: Sales", "Sam", "sam@example.net", "Hi");
  mapi.markResult = kMailFailure;
  EXPECT_EQ(conversion->mailToAppend(*m, mapi, nullptr, {}), 0);
  EXPECT_EQ(reported, (std::vector<Reported>{{kMailFailure, ""}}));
  // The counter is 1: the two mails that failed earlier never got as far as marking, and the third
  // is counted although its marking was told to fail.
  EXPECT_EQ(mapi.read, 3 - 2) << "only the stored one was to be marked";
}

// An object that cannot be stored; it notes the stream the object before
// it was stored in.
class Unsaveable : public TLiveGraphic {
 public:
  // Both pointers are borrowed. `before` has to stand ahead of this object in the message, so that
  // it has been saved when this one's turn comes, and `seen` has to outlast the conversion.
  explicit Unsaveable(TLiveGraphic* before, TSHandle* seen) : before_(before), seen_(seen) {}
  // This is the one moment at which the earlier object's stream can be noted: it has been written
  // by now, and the failure returned here makes the conversion take it back.
  bool save() override {
    *seen_ = *before_->streamHandle();
    return false;
  }

 private:
  TLiveGraphic* before_;
  TSHandle* seen_;
};

// A half-stored comment must leave nothing behind: no comment in Sales, no stream from the object
// that had been saved, no topic left set on the frame, and the mail not marked, so that it can be
// read again.
TEST_F(Conversion, AnObjectThatCannotBeStoredTakesTheCommentAndTheStreamsBeforeItBack) {
  const fs::path pdf = files / "report.pdf";
  std::ofstream(pdf, std::ios::binary) << "%PDF-1.4\n%%EOF\n";
  std::unique_ptr<TMailMessage> m = message("Konferra: Sales", "Sam", "sam@example.net", "See");
  auto* stored = new TOleObject(pdf.c_str(), false);
  TSHandle seen;
  m->items->add(stored);
  m->items->add(new Unsaveable(stored, &seen));
  EXPECT_EQ(conversion->mailToAppend(*m, mapi, nullptr, {}), 0);
  EXPECT_EQ(reported, (std::vector<Reported>{{101, "Sales"}}));
  EXPECT_EQ(loaded("Sales")->lastAppendNumber(), 0);
  EXPECT_EQ(mapi.read, 0);
  EXPECT_EQ(frame->mailTopic(), nullptr);
  // Proves that the first object really had a stream before the failure. Without it the next check
  // could pass merely because nothing was ever written.
  ASSERT_FALSE(seen.isEmpty());
  EXPECT_FALSE(loaded("Sales")->openObjectStream(&seen)) << "no stream left without its comment";
}

// The routing table goes before the subject: "Konferra: Sales" names a loaded topic, yet the mail
// is refused with 104 because its sender's entry leads to a handle no loaded topic has. The result
// is 1, so the run goes on.
TEST_F(Conversion, RoutingToATopicNotLoadedIsUnroutable) {
  Routing table = routing("sam@example.net", CHandle(999, 9, 9, 9));
  std::unique_ptr<TMailMessage> m = message("Konferra: Sales", "Sam", "sam@example.net", "Hi");
  EXPECT_EQ(conversion->mailToAppend(*m, mapi, table.get(), {}), 1);
  EXPECT_EQ(reported, (std::vector<Reported>{{104, "\r\nSender: Sam\r\nSubject: Konferra: Sales"}}));
  EXPECT_EQ(loaded("Sales")->lastAppendNumber(), 0);
}

TEST_F(Conversion, AttachedFilesBecomeObjectsStoredInTheTopicsStreams) {
  const fs::path pdf = files / "report.pdf", png = files / "chart.png";
  std::ofstream(pdf, std::ios::binary) << "%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << >>\n%%EOF\n";
  QImage chart(40, 30, QImage::Format_RGB32);
  chart.fill(qRgb(200, 40, 30));
  ASSERT_TRUE(chart.save(QString::fromStdString(png.string()), "PNG"));
  std::unique_ptr<TMailMessage> m = message("Konferra: Sales", "Sam", "sam@example.net", "The figures ");
  m->items->add(new TOleObject(pdf.c_str(), false));
  m->items->add(new TOleObject(png.c_str(), false));
  // Blanks on both sides show which are cut: the stored text is " as promised", with the end
  // trimmed and the leading space, which parts it from the object before it, kept.
  m->items->add(new VString(" as promised  \r\n"));
  ASSERT_EQ(conversion->mailToAppend(*m, mapi, nullptr, {}), 1);
  EXPECT_EQ(frame->mailTopic(), nullptr);
  std::unique_ptr<CAppend> comment = last("Sales");
  ASSERT_TRUE(comment);
  auto* items = dynamic_cast<VOrdCollect*>(comment->part(CAppend::kContent));
  ASSERT_TRUE(items);
  // The order of the message is kept: text, two objects, text. The loop below therefore looks for
  // objects at 1 and 2.
  ASSERT_EQ(items->count(), 4u);
  EXPECT_EQ(static_cast<VString*>(items->at(3))->str(), " as promised");
  for (std::size_t i : {1u, 2u}) {
    auto* object = dynamic_cast<TOleObject*>(items->at(i));
    ASSERT_TRUE(object) << i;
    // A handle alone is not enough; the stream it names must also open in the topic, or the
    // comment would point at nothing.
    ASSERT_FALSE(object->streamHandle()->isEmpty()) << i;
    EXPECT_TRUE(loaded("Sales")->openObjectStream(object->streamHandle())) << i;
  }
}

// BOB wrote the comment, so of the two MAPI members ALICE alone is mailed, while CAROL and DAVE
// share one message through the VIM box. ERIN, whose kind belongs to neither mailbox, is left out
// without an error.
TEST_F(Conversion, ACommentGoesToEveryEmailMemberButItsAuthorByKind) {
  ASSERT_EQ(addComment("Sales", "BOB", "Bobby"), 1);
  TMailTrail trail;
  EXPECT_EQ(conversion->appendToMail(loaded("Sales"), 1, &trail), 0);
  std::unique_ptr<CAppend> comment = last("Sales");
  const std::string block = "%*Konferra 1.1\r\n%*SentBy: Bobby [BOB]; " + stamp(*comment) + "\r\n%*EndInfo\r\n\r\n";
  ASSERT_EQ(mapi.sent.size(), 1u);
  // The same form of subject that mailToAppend reads, so a reply to this mail finds its way back
  // to Sales.
  EXPECT_EQ(mapi.sent[0].subject, "Konferra: Sales");
  EXPECT_EQ(mapi.sent[0].recipients, (std::vector<std::string>{"alice@example.org"}));
  EXPECT_EQ(mapi.sent[0].items, (std::vector<std::string>{block, "Figures attached"}));
  ASSERT_EQ(vim.sent.size(), 1u);
  EXPECT_EQ(vim.sent[0].recipients, (std::vector<std::string>{"carol@example.org", "dave@example.org"}));
  // A comment written in this database has no earlier path, so its trail starts and ends with
  // "HERE".
  EXPECT_EQ(trail.databases, std::vector<std::string>{"HERE"});
  // Both go out under the pen name, naming this database.
  for (const Mailed* sent : {&mapi.sent[0], &vim.sent[0]}) {
    EXPECT_EQ(sent->sender, "Bobby");
    EXPECT_EQ(sent->trail, std::vector<std::string>{"HERE"});
  }
  EXPECT_TRUE(reported.empty());
  EXPECT_EQ(frame->mailTopic(), nullptr);
}

TEST_F(Conversion, ACommentMadeFromMailIsNotMailedBackToItsSenderAndCarriesItsPath) {
  // Plain mail from a member's address: its author is the address, so only
  // the address can tell who must not get it back.
  std::unique_ptr<TMailMessage> m = message("Konferra: Sales", "Alice Liddell", "ALICE@example.org", "From the road.");
  ASSERT_EQ(conversion->mailToAppend(*m, mapi, nullptr, {{"THERE"}, false, ""}), 1);
  TMailTrail trail;
  EXPECT_EQ(conversion->appendToMail(loaded("Sales"), 1, &trail), 0);
  std::unique_ptr<CAppend> comment = last("Sales");
  ASSERT_EQ(mapi.sent.size(), 1u);
  EXPECT_EQ(mapi.sent[0].recipients, (std::vector<std::string>{"bob@example.org"}));
  EXPECT_EQ(mapi.sent[0].items[0],
            "%*ReceivedFrom: Alice Liddell; ALICE@example.org\r\n%*Path: THERE\r\n"
            "%*Konferra 1.1\r\n%*SentBy: Alice Liddell [ALICE@example.org]; " +
                stamp(*comment) + "\r\n%*EndInfo\r\n\r\n");
  // The path stored with the comment comes first and this database is added at the end; the next
  // one can tell from it whether the comment has been there before.
  EXPECT_EQ(trail.databases, (std::vector<std::string>{"THERE", "HERE"}));
  EXPECT_EQ(mapi.sent[0].trail, trail.databases);
  EXPECT_EQ(mapi.sent[0].sender, "Alice Liddell");

  // The next database reads the block this one wrote.
  MailInfoBlock::Read read = MailInfoBlock::read(mapi.sent[0].items[0] + mapi.sent[0].items[1]);
  // The block has to survive the round trip: the reader finds its end, takes the pen name from it
  // and leaves the comment's text untouched.
  EXPECT_TRUE(read.complete);
  EXPECT_EQ(read.penName, "Alice Liddell");
  EXPECT_EQ(read.rest, "From the road.");
}

// A comment made from mail is queued only when someone is to be mailed it:
// what is left out of the queue would have gone to nobody.
TEST_F(Conversion, ACommentMadeFromMailIsQueuedOnlyWhenSomeoneIsToBeMailedIt) {
  struct Case {
    const char* what;
    std::string topic, address;
    bool vimOnly;  // no MAPI mailbox set up
    bool queued;
  } cases[] = {
      {"e-mail members", "Sales", "sam@example.net", false, true},
      {"no members", "Attic", "sam@example.net", false, false},
      {"its one e-mail member sent it", "News", "Alice@example.org", false, false},
      {"another sent it", "News", "sam@example.net", false, true},
      {"its member's mail system is not set up", "News", "sam@example.net", true, false},
  };
  ConfManager& manager = *server->manager();
  // Takes events until none is left, so each call empties the queue and returns just what was
  // added since the last one, as pairs of topic number and comment number.
  auto queue = [&] {
    std::vector<std::pair<std::int32_t, std::int32_t>> events;
    while (std::unique_ptr<CUpdateEvent> event = manager.takeUpdateEvent(true))
      events.push_back({event->topic, event->comment});
    return events;
  };
  // Throws away whatever setting up the database has queued, which would otherwise count against
  // the first case.
  queue();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    systems.clear();
    if (!c.vimOnly) systems.add(&mapi);
    systems.add(&vim);
    mapi.sent.clear();
    vim.sent.clear();
    std::unique_ptr<TMailMessage> m = message("Konferra: " + c.topic, "Sam", c.address, "Hi");
    ASSERT_EQ(conversion->mailToAppend(*m, mapi, nullptr, {}), 1);
    Conference* topic = loaded(c.topic);
    // Asked for in each case, as the topics are not fresh: the three News cases store comments 1,
    // 2 and 3.
    const std::int32_t n = topic->lastAppendNumber();
    ASSERT_GT(n, 0);
    using Events = std::vector<std::pair<std::int32_t, std::int32_t>>;
    const Events expected = c.queued ? Events{{topic->number(), n}} : Events{};
    EXPECT_EQ(queue(), expected);
    // Called whether or not the comment was queued, to show that the two decisions agree: where
    // nothing was queued, sending by hand reaches nobody either.
    EXPECT_EQ(conversion->appendToMail(topic, n), 0);
    EXPECT_EQ(!mapi.sent.empty() || !vim.sent.empty(), c.queued) << "queued when it is mailed";
  }
}

TEST_F(Conversion, ObjectsAndPicturesGoOutBoundToTheTopicsStreams) {
  const fs::path pdf = files / "report.pdf";
  std::ofstream(pdf, std::ios::binary) << "%PDF-1.4\n%%EOF\n";
  std::unique_ptr<TMailMessage> m = message("Konferra: Sales", "Sam", "sam@example.net", "See");
  m->items->add(new TOleObject(pdf.c_str(), false));
  m->items->add(new TBitMap());
  ASSERT_EQ(conversion->mailToAppend(*m, mapi, nullptr, {}), 1);
  EXPECT_EQ(conversion->appendToMail(loaded("Sales"), 1), 0);
  ASSERT_EQ(mapi.sent.size(), 1u);
  // The sender's block, the text "See", the object and the picture.
  ASSERT_EQ(mapi.sent[0].items.size(), 4u);
  EXPECT_EQ(mapi.sent[0].items[2], "object");
  EXPECT_EQ(mapi.sent[0].items[3], "picture");
}

// A PostMaster that is off and a missing topic are failures; having nothing to do is not. A topic
// without e-mail members, a comment number that does not exist (7) and an empty list of mailboxes
// each return 0 and send nothing.
TEST_F(Conversion, NothingIsSentWithoutThePostMasterATopicOrEmailMembers) {
  ASSERT_EQ(addComment("Sales", "BOB", "Bobby"), 1);
  ASSERT_EQ(addComment("Quiet", "BOB", "Bobby"), 1);
  on = false;
  EXPECT_EQ(conversion->appendToMail(loaded("Sales"), 1), kMailFailure);
  EXPECT_EQ(boxes.beeps.size(), 1u);
  on = true;
  EXPECT_EQ(conversion->appendToMail(nullptr, 1), kMailFailure);
  EXPECT_EQ(conversion->appendToMail(loaded("Quiet"), 1), 0);
  EXPECT_EQ(conversion->appendToMail(loaded("Sales"), 7), 0);
  systems.clear();
  EXPECT_EQ(conversion->appendToMail(loaded("Sales"), 1), 0);
  EXPECT_TRUE(mapi.sent.empty());
  EXPECT_TRUE(vim.sent.empty());
}

TEST_F(Conversion, AFailedMapiSendKeepsTheVimMembersWaiting) {
  // An empty author matches no member, so nobody is left out as the comment's writer and both
  // mailboxes have recipients.
  ASSERT_EQ(addComment("Sales", "", "", ""), 1);
  mapi.sendResult = kMailNetworkFailure;
  EXPECT_EQ(conversion->appendToMail(loaded("Sales"), 1), kMailNetworkFailure);
  EXPECT_EQ(reported, (std::vector<Reported>{{kMailNetworkFailure, ""}}));
  ASSERT_EQ(mapi.sent.size(), 1u);
  EXPECT_TRUE(vim.sent.empty());

  // Unresolved links are no failure: the VIM members get theirs.
  mapi.sendResult = kMailUnresolvedLinks;
  reported.clear();
  EXPECT_EQ(conversion->appendToMail(loaded("Sales"), 1), 0);
  EXPECT_EQ(vim.sent.size(), 1u);
  EXPECT_TRUE(reported.empty());
}

// Two things are settled for each send: whether the comment is done with or to be tried again, and
// who is still owed it. Errors that another try would not cure, such as too many attachments, end
// it; a network failure leaves all four members waiting. When recipients are told one by one, a
// single refusal touches neither the others nor the VIM send.
TEST_F(Conversion, ARecipientsFailureIsItsOwnAndOnlyFailuresForNowAreTriedAgain) {
  using Outcome = TRecipientResult::Outcome;
  using Left = TMailConversion::SendOutcome;
  // Builds the results from pairs of address and outcome, giving each the same server text, as the
  // cases compare codes and not details.
  auto told = [](std::vector<std::pair<std::string, Outcome>> each) {
    std::vector<TRecipientResult> out;
    for (auto& [address, outcome] : each) out.push_back({address, outcome, "the server's words"});
    return out;
  };
  struct Case {
    const char* what;
    int mapiResult;
    std::vector<TRecipientResult> mapiTold;
    int vimResult;
    std::vector<TRecipientResult> vimTold;
    Left left;
    // Codes in the order told. In the mixed case BOB's lasting refusal is reported and CAROL's
    // passing one is not; where both MAPI members are refused for good there is one code for each
    // and none on top for the send as a whole.
    std::vector<int> reported;
    bool vimTried;  // the VIM members wait behind a MAPI send that failed
    // Who is mailed at the next try, MAPI then VIM, when it is tried again.
    std::vector<std::string> retried = {};
  } cases[] = {
      {"too many attachments", kMailTooManyFiles, {}, 0, {}, Left::kDone, {kMailTooManyFiles}, false},
      {"a text too long", kMailTextTooLarge, {}, 0, {}, Left::kDone, {kMailTextTooLarge}, false},
      {"an ambiguous recipient", kMailAmbiguousRecipient, {}, 0, {}, Left::kDone, {kMailAmbiguousRecipient}, false},
      {"an unknown recipient, not named",
       kMailUnknownRecipient,
       {},
       0,
       {},
       Left::kDone,
       {kMailUnknownRecipient},
       false},
      {"the network",
       kMailNetworkFailure,
       {},
       0,
       {},
       Left::kRetry,
       {kMailNetworkFailure},
       false,
       {"alice@example.org", "bob@example.org", "carol@example.org", "dave@example.org"}},
      {"the network, recipients told",
       kMailNetworkFailure,
       told({{"alice@example.org", Outcome::kNotSent}, {"bob@example.org", Outcome::kNotSent}}),
       0,
       {},
       Left::kRetry,
       {kMailNetworkFailure},
       false,
       {"alice@example.org", "bob@example.org", "carol@example.org", "dave@example.org"}},
      {"one refused for good, one for now",
       0,
       told({{"alice@example.org", Outcome::kSent}, {"bob@example.org", Outcome::kRefusedForGood}}),
       0,
       told({{"carol@example.org", Outcome::kRefusedForNow}, {"dave@example.org", Outcome::kSent}}),
       Left::kRetry,
       {kMailUnknownRecipient},
       true,
       {"carol@example.org"}},
      {"every recipient refused for good",
       kMailUnknownRecipient,
       told({{"alice@example.org", Outcome::kRefusedForGood}, {"bob@example.org", Outcome::kRefusedForGood}}),
       0,
       {},
       Left::kDone,
       {kMailUnknownRecipient, kMailUnknownRecipient},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new comment for every case, so what is remembered about the recipients of an earlier one
    // cannot change who is mailed now.
    const std::int32_t number = addComment("Sales", "", "");
    reported.clear();
    mapi.sent.clear();
    vim.sent.clear();
    mapi.sendResult = c.mapiResult;
    mapi.recipientResults = c.mapiTold;
    vim.sendResult = c.vimResult;
    vim.recipientResults = c.vimTold;
    TMailConversion::SendOutcome left{};
    // The returned code is left aside here, since `left` is what says whether another try is due.
    conversion->appendToMail(loaded("Sales"), number, nullptr, &left);
    EXPECT_EQ(left, c.left);
    std::vector<int> codes;
    for (const Reported& r : reported) codes.push_back(r.code);
    EXPECT_EQ(codes, c.reported);
    EXPECT_EQ(!vim.sent.empty(), c.vimTried);
    // The second try below is for comments that still have someone waiting; the others are
    // finished.
    if (c.left == Left::kDone) continue;
    mapi.sent.clear();
    vim.sent.clear();
    // Now everything succeeds and no recipient is told of singly, so whoever is mailed in this
    // round is exactly who was still owed the comment. In the mixed case that is CAROL: ALICE and
    // DAVE have it, and BOB was refused for good.
    mapi.sendResult = vim.sendResult = 0;
    mapi.recipientResults.clear();
    vim.recipientResults.clear();
    conversion->appendToMail(loaded("Sales"), number, nullptr, &left);
    EXPECT_EQ(left, Left::kDone);
    std::vector<std::string> retried;
    // MAPI recipients are joined before VIM ones, the order `retried` is written in. A second
    // message to the same address would show up as an extra entry.
    for (const Mailed& m : mapi.sent) retried.insert(retried.end(), m.recipients.begin(), m.recipients.end());
    for (const Mailed& m : vim.sent) retried.insert(retried.end(), m.recipients.begin(), m.recipients.end());
    EXPECT_EQ(retried, c.retried) << "nobody gets it twice";
  }
}

}  // namespace
