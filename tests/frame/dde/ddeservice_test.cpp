// Verifies the frame's service to other programs against a running frame
// on a real database, through a real client over the program's socket:
// the guard of the timer, the initiates, every item of the system topic
// and of a conference topic, pokes that add comments by the topic's rules
// (text and pictures only, the text made into comment text), executes that
// run scripts when their first word is known, and the frame's title while
// an event is handled.
#include <gtest/gtest.h>

#include <QImage>
#include <QBuffer>

#include <functional>
#include <future>
#include <string>
#include <vector>

#include "foundation/pictures/tbitmap.h"
#include "foundation/tstring.h"
#include "frame/neighbours/tcommentheaders.h"
#include "platform/dde/vdde.h"
#include "platform/dde/vddeclient.h"
#include "platform/views/core/vcollect.h"
#include "platform/views/core/vowned.h"
#include "platform/win/winstring.h"
#include "store/manager/confmanager.h"
#include "store/topics/cappend.h"
#include "store/topics/cinfo.h"
#include "tests/frame/framedoubles.h"
#include "tests/support/conversations.h"

namespace {

using namespace frame_test;

std::string text(std::uint16_t id) { return resString(id); }

// Header lines as "[ pen name #number ]", with the frame's title at the
// time each was asked for.
class Headers : public TCommentHeaders {
 public:
  explicit Headers(CTopView*& frame) : frame_(frame) {}
  VString headerText(const CAppend& comment) override {
    titles.push_back(frame_ ? frame_->title().str() : std::string());
    const VString* pen = comment.textPart(CAppend::kPenName);
    return VString("[ " + (pen ? pen->str() : std::string("Anonymous")) + " #" + std::to_string(comment.number()) +
                   " ]");
  }
  std::vector<std::string> titles;

 private:
  CTopView*& frame_;
};

using Reply = VDdeClient::Reply;
using Talk = std::function<Reply(VDdeClient&)>;

class DdeServiceTest : public FrameOnDatabase {
 protected:
  void SetUp() override {
    start();
    framePointer = frame.get();
    // The timer runs from the end of the login on.
    frame->frameTimer().start(500);
    kept = frame->title().str();
  }
  void TearDown() override {
    // The index jobs of poked comments run to their end.
    if (frame) {
      EXPECT_TRUE(finishJobs(*frame));
    }
    framePointer = nullptr;
    FrameOnDatabase::TearDown();
  }
  // Topics made before the login, so that it loads them: General with
  // twelve comments, a topic whose comments are anonymous only, one that
  // will close later, and a private one of another user.
  void beforeFrame() override {
    ConfManager& m = *server->manager();
    std::unique_ptr<Conference> root = m.getRootConf();
    rootName = root->name().str();
    std::unique_ptr<Conference> general = m.createConf(VString("General"), root.get(), VString("TESTER"));
    std::unique_ptr<Conference> only = m.createConf(VString("Masks"), root.get(), VString("TESTER"));
    std::unique_ptr<Conference> closing = m.createConf(VString("Closing"), root.get(), VString("TESTER"));
    std::unique_ptr<Conference> secret = m.createConf(VString("Secret"), root.get(), VString("OTHER"));
    ASSERT_TRUE(general && only && closing && secret);
    makeKind(*secret, CInfo::kPrivate);
    std::unique_ptr<CInfo> info = only->getInfo();
    info->setType(CInfo::kOnly);
    ASSERT_EQ(only->putInfo(std::move(info)), 0);
    for (int i = 1; i <= 12; ++i) {
      auto comment = std::make_unique<CAppend>();
      comment->insertPart(CAppend::kAuthor, std::make_unique<VString>("TESTER"));
      comment->insertPart(CAppend::kPenName, std::make_unique<VString>("Tess"));
      auto items = std::make_unique<VOrdCollect>();
      items->add(new VString("Comment " + std::to_string(i)));
      if (i == 3) {
        items->add(new TBitMap(4, 4, false));
        items->add(new VString(" and more"));
        comment->insertPart(CAppend::kOrigin, std::make_unique<VString>("From: mail"));
      }
      comment->insertPart(CAppend::kContent, std::unique_ptr<VObject>(items.release()));
      ASSERT_EQ(general->addAppend(std::move(comment)), i);
    }
  }
  CTopView::Neighbours neighbours() override {
    CTopView::Neighbours n = FrameOnDatabase::neighbours();
    n.headers = &headers;
    return n;
  }
  static void makeKind(Conference& topic, std::int16_t kind) {
    std::unique_ptr<CInfo> info = topic.getInfo();
    ASSERT_TRUE(info);
    info->kind = kind;
    ASSERT_EQ(topic.putInfo(std::move(info)), 0);
  }
  // Another program: connects, initiates on the topic and, when that is
  // accepted, says what `talk` says; the answer to the last thing said.
  Reply talk(const std::string& topic, const Talk& what = nullptr, const std::string& service = "Konferra") {
    return serving([&] {
      VDdeClient c;
      c.setTimeout(10000);
      if (!c.connect(::getpid())) return Reply{false, "", "no connection"};
      Reply initiated = c.initiate(service, topic);
      if (!initiated.ok || !what) return initiated;
      Reply last = what(c);
      c.terminate();
      return last;
    });
  }
  Reply request(const std::string& topic, const std::string& item) {
    return talk(topic, [&](VDdeClient& c) { return c.request(item); });
  }
  std::unique_ptr<CAppend> lastComment(const char* topicName) {
    CTopView::FoundConference found = frame->findConferenceByName(VString(topicName));
    if (!found) return nullptr;
    std::int32_t last = found.topic->lastAppendNumber();
    std::unique_ptr<VOrdCollect> read = found.topic->getAppends(last, last);
    if (!read || read->isEmpty()) return nullptr;
    std::unique_ptr<CAppend> comment = takeObjectOf<CAppend>(read->removeAt(0));
    freeWithContents(read.release());
    return comment;
  }
  std::int32_t lastNumber(const char* topicName) {
    CTopView::FoundConference found = frame->findConferenceByName(VString(topicName));
    return found ? found.topic->lastAppendNumber() : -1;
  }
  ConfManager& manager() { return *server->manager(); }

  RuntimeDir runtime;
  CTopView* framePointer = nullptr;
  Headers headers{framePointer};
  std::string rootName;
  std::string kept;
};

TEST_F(DdeServiceTest, TheFrameListensOnItsProcesssSocket) {
  ASSERT_NE(frame->ddeServer(), nullptr);
  EXPECT_TRUE(frame->ddeServer()->isListening());
  EXPECT_EQ(frame->ddeServer()->socketPath(), (runtime.path() / "konferra" / std::to_string(::getpid())).string());
}

TEST_F(DdeServiceTest, Initiates) {
  struct Row {
    const char* service;
    const char* topic;
    bool accepted;
  };
  const Row rows[] = {
      {"", "System", true},
      {"Konferra", "", true},
      {"KONFERRA", "system", true},
      {"Other", "System", false},
      {"Other", "General", false},
      {"konferra", "gENERAL", true},
      {"Konferra", "Nowhere", false},
      // A private topic of which the user is no member is not found.
      {"Konferra", "Secret", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.service) + "/" + row.topic);
    EXPECT_EQ(talk(row.topic, nullptr, row.service).ok, row.accepted);
    EXPECT_EQ(frame->title().str(), kept) << "the title is back";
  }
  // A conversation without a topic is one with the system topic.
  Reply status = talk("", [](VDdeClient& c) { return c.request("Status"); });
  EXPECT_TRUE(status.ok);
  EXPECT_EQ(status.data, "Ready");
}

// Every item against the running frame; "-" for an item refused.
TEST_F(DdeServiceTest, TheItemsOfTheSystemTopicAndOfAConferenceTopic) {
  std::string allTopics;
  for (Conference* topic : frame->loadedConfs()) allTopics += topic->name().str() + "\t";
  allTopics += "System";
  struct Row {
    const char* topic;
    const char* item;
    std::string answer;
  };
  const std::vector<Row> rows = {
      {"System", "SysItems", "SysItems\tTopics\tStatus\tCurrentTopic\tFirstAppendNumber\tLastAppendNumber"},
      {"system", "sysitems", "SysItems\tTopics\tStatus\tCurrentTopic\tFirstAppendNumber\tLastAppendNumber"},
      {"System", "Topics", "System"},
      {"System", "AllTopics", allTopics},
      {"System", "Status", "Ready"},
      {"System", "CurrentTopic", ""},
      {"System", "FirstAppendNumber", "-"},
      {"System", "Nothing", "-"},
      {"General", "FirstAppendNumber", "1"},
      {"General", "LastAppendNumber", "12"},
      {"General", "lastappendnumber", "12"},
      {"General", "NewAppend", "-"},
      {"General", "", "-"},
      {"General", "1", "[ Tess #1 ]\r\nComment 1"},
      // A stored picture keeps no name of its own, so it adds no text.
      {"General", "3", "[ Tess #3 ]\r\nComment 3 and more\r\n\r\nFrom: mail"},
      {"General", "12", "[ Tess #12 ]\r\nComment 12"},
      {"General", "13", "-"},
      {"General", "Twelve", "-"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.topic) + "/" + row.item);
    Reply reply = request(row.topic, row.item);
    EXPECT_EQ(reply.ok, row.answer != "-");
    if (reply.ok) {
      EXPECT_EQ(reply.data, row.answer);
    }
    EXPECT_EQ(frame->title().str(), kept);
  }
  // The header was asked for while the request's log text was the title.
  ASSERT_FALSE(headers.titles.empty());
  EXPECT_EQ(headers.titles[0], wsprintf(256, text(427), "General", "1"));
}

TEST_F(DdeServiceTest, TheTopicWindowsAndTheStatus) {
  Conference* general = frame->findConferenceByName(VString("General")).topic;
  Conference* masks = frame->findConferenceByName(VString("Masks")).topic;
  ASSERT_TRUE(general && masks);
  new TopicWindow(*frame, general);
  auto* second = new TopicWindow(*frame, masks);
  frame->client()->activate(second);
  EXPECT_EQ(request("System", "Topics").data, "General\tMasks\tSystem");
  EXPECT_EQ(request("System", "CurrentTopic").data, frame->activeTopicWindow()->getConference()->name().str());

  boxes.answer(IDOK);
  frame->connectionLost();
  EXPECT_EQ(request("System", "Status").data, "Busy");
}

// Nothing is answered before the login, while a command holds the timer
// or after the timer has stopped; the title is left alone.
TEST_F(DdeServiceTest, NoAnswerWhileTheTimerDoesNotRun) {
  frame->pauseTimer();
  std::string paused = frame->title().str();
  EXPECT_FALSE(talk("System").ok);
  EXPECT_EQ(frame->title().str(), paused);
  frame->resumeTimer();
  EXPECT_TRUE(talk("System").ok);

  // A conversation begun while the timer ran is refused once it stops.
  std::promise<void> initiated, stopped;
  auto late = std::async(std::launch::async, [&] {
    VDdeClient c;
    c.setTimeout(10000);
    bool began = c.connect(::getpid()) && c.initiate("Konferra", "System").ok;
    initiated.set_value();
    stopped.get_future().wait();
    return began && c.request("Status").ok;
  });
  std::future<void> begun = initiated.get_future();
  while (begun.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) VNotifier::instance().waitYield(5);
  frame->frameTimer().stop();
  stopped.set_value();
  while (late.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) VNotifier::instance().waitYield(5);
  EXPECT_FALSE(late.get());

  restart(false);
  framePointer = frame.get();
  EXPECT_FALSE(talk("System").ok) << "nobody is logged in";
}

TEST_F(DdeServiceTest, APokeAddsACommentOfTheUser) {
  std::size_t jobs = frame->jobs().size();
  Reply reply = talk("general", [](VDdeClient& c) { return c.pokeText("newappend", "From outside\r\nSecond line"); });
  ASSERT_TRUE(reply.ok);
  EXPECT_EQ(frame->title().str(), kept);
  std::unique_ptr<CAppend> comment = lastComment("General");
  ASSERT_TRUE(comment);
  EXPECT_EQ(comment->number(), 13);
  ASSERT_TRUE(comment->textPart(CAppend::kAuthor) && comment->textPart(CAppend::kPenName));
  EXPECT_EQ(comment->textPart(CAppend::kAuthor)->str(), "TESTER");
  EXPECT_EQ(comment->textPart(CAppend::kPenName)->str(), "Tess");
  auto* items = static_cast<VOrdCollect*>(comment->part(CAppend::kContent));
  ASSERT_TRUE(items);
  ASSERT_EQ(items->count(), 1u);
  ASSERT_TRUE(items->at(0)->isKindOf(VString::classRecord()));
  EXPECT_EQ(static_cast<VString*>(items->at(0))->str(), "From outside\r\nSecond line");
  EXPECT_EQ(frame->jobs().size(), jobs + 1) << "its indexing started";

  // A picture comes as a picture of the same size.
  QImage image(30, 20, QImage::Format_RGB32);
  image.fill(qRgb(200, 30, 30));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  std::vector<std::uint8_t> png(bytes.begin(), bytes.end());
  ASSERT_TRUE(talk("General", [&](VDdeClient& c) { return c.pokePicture("NewAppend", png); }).ok);
  comment = lastComment("General");
  ASSERT_TRUE(comment);
  items = static_cast<VOrdCollect*>(comment->part(CAppend::kContent));
  ASSERT_TRUE(items && items->count() == 1 && items->at(0)->isKindOf(TBitMap::classRecord()));
  int width = 0, height = 0;
  static_cast<TBitMap*>(items->at(0))->getSize(width, height);
  EXPECT_EQ(width, 30);
  EXPECT_EQ(height, 20);
}

// Poked text is stored as comment text: CR LF for every line end, no
// control characters but the tab; a text that is nothing but blank lines
// then is refused and adds nothing.
TEST_F(DdeServiceTest, APokedTextIsMadeIntoCommentText) {
  using namespace std::string_literals;
  struct Row {
    const char* name;
    std::string poked;
    const char* stored;  // null: refused
  };
  const Row rows[] = {
      {"line ends of every kind",
       "one\ntwo\rthree\xE2\x80\xA8"
       "four\xE2\x80\xA9"
       "five\r\nsix",
       "one\r\ntwo\r\nthree\r\nfour\r\nfive\r\nsix"},
      {"NUL and other controls go, the tab stays", "a\0b\x07\tc\x1B"s, "ab\tc"},
      {"an accent stays with its letter",
       "caf"
       "e\xCC\x81",
       "caf"
       "e\xCC\x81"},
      {"empty", "", nullptr},
      {"blank lines", "\r\n\n  \t\r", nullptr},
      {"only control characters", "\x01\x02\x7F", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::int32_t before = lastNumber("General");
    Reply reply = talk("General", [&](VDdeClient& c) { return c.pokeText("NewAppend", row.poked); });
    EXPECT_EQ(reply.ok, row.stored != nullptr);
    if (!row.stored) {
      EXPECT_EQ(lastNumber("General"), before);
      continue;
    }
    std::unique_ptr<CAppend> comment = lastComment("General");
    ASSERT_TRUE(comment);
    EXPECT_EQ(comment->number(), before + 1);
    auto* items = static_cast<VOrdCollect*>(comment->part(CAppend::kContent));
    ASSERT_TRUE(items && items->count() == 1 && items->at(0)->isKindOf(VString::classRecord()));
    EXPECT_EQ(static_cast<VString*>(items->at(0))->str(), row.stored);
  }
}

// Pokes that add nothing; the comment count stays.
TEST_F(DdeServiceTest, PokesThatAreRefused) {
  struct Row {
    const char* name;
    const char* topic;
    Talk say;
  };
  auto text = [](const char* item) { return [item](VDdeClient& c) { return c.pokeText(item, "words"); }; };
  const std::vector<Row> rows = {
      {"to the system topic", "System", text("NewAppend")},
      {"to another item", "General", text("Comment")},
      {"of an archived object", "General",
       [](VDdeClient& c) { return c.sendLine(R"({"op":"poke","item":"NewAppend","format":"object","data":"AQID"})"); }},
      {"of a picture over the limit", "General",
       [](VDdeClient& c) {
         QImage image(200, 200, QImage::Format_RGB32);
         image.fill(Qt::white);
         QByteArray bytes;
         QBuffer buffer(&bytes);
         buffer.open(QIODevice::WriteOnly);
         image.save(&buffer, "PNG");
         return c.pokePicture("NewAppend", {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                            static_cast<std::size_t>(bytes.size())});
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_FALSE(talk(row.topic, row.say).ok);
    EXPECT_EQ(lastNumber("General"), 12);
  }
  // The root topic holds no comments.
  EXPECT_FALSE(talk(rootName, text("NewAppend")).ok);
}

// A poke follows the topic's rules as the user's own window does: who may
// write, and whether the writer is named.
TEST_F(DdeServiceTest, APokeFollowsTheTopicsRules) {
  ASSERT_TRUE(manager().allowAnonymous());
  ASSERT_TRUE(talk("Masks", [](VDdeClient& c) { return c.pokeText("NewAppend", "whispered"); }).ok);
  std::unique_ptr<CAppend> comment = lastComment("Masks");
  ASSERT_TRUE(comment);
  EXPECT_EQ(comment->part(CAppend::kAuthor), nullptr) << "no author in an anonymous-only topic";
  EXPECT_EQ(comment->part(CAppend::kPenName), nullptr);

  ASSERT_EQ(manager().setAllowAnonymous(false), 0);
  ASSERT_TRUE(talk("Masks", [](VDdeClient& c) { return c.pokeText("NewAppend", "named"); }).ok);
  comment = lastComment("Masks");
  ASSERT_TRUE(comment && comment->textPart(CAppend::kAuthor));
  EXPECT_EQ(comment->textPart(CAppend::kAuthor)->str(), "TESTER") << "the manager allows no anonymous comments";

  // A topic that became private, of which the user is no member, takes
  // nothing, though the frame still has it loaded.
  ASSERT_TRUE(frame->findConferenceByName(VString("Closing")));
  std::unique_ptr<Conference> closing = manager().openConfByName(VString("Closing"));
  ASSERT_TRUE(closing);
  makeKind(*closing, CInfo::kPrivate);
  EXPECT_FALSE(talk("Closing", [](VDdeClient& c) { return c.pokeText("NewAppend", "too late"); }).ok);
  EXPECT_EQ(lastNumber("Closing"), 0);
}

// A conversation about a topic the frame had not loaded: each request
// finds the topic afresh, and once the topic is closed to the user it is
// "not found".
TEST_F(DdeServiceTest, ATopicNotLoadedIsFoundForEachEventWhileTheUserMayOpenIt) {
  std::unique_ptr<Conference> root = manager().getRootConf();
  std::unique_ptr<Conference> later = manager().createConf(VString("Later"), root.get(), VString("OTHER"));
  std::unique_ptr<Conference> fresh = manager().createConf(VString("Fresh"), root.get(), VString("OTHER"));
  ASSERT_TRUE(later && fresh);
  std::size_t loaded = frame->loadedConfs().size();
  std::vector<Reply> replies = serving([&] {
    std::vector<Reply> r;
    VDdeClient c;
    c.setTimeout(10000);
    if (!c.connect(::getpid()) || !c.initiate("Konferra", "Later").ok) return r;
    r.push_back(c.request("LastAppendNumber"));
    r.push_back(c.request("FirstAppendNumber"));
    return r;
  });
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[0].data, "0");
  EXPECT_EQ(replies[1].data, "0");
  EXPECT_EQ(frame->loadedConfs().size(), loaded) << "found, used and let go";

  replies = serving([&] {
    std::vector<Reply> r;
    VDdeClient c;
    c.setTimeout(10000);
    if (!c.connect(::getpid()) || !c.initiate("Konferra", "Later").ok) return r;
    // Meanwhile the topic is made private to its owner.
    makeKind(*later, CInfo::kPrivate);
    r.push_back(c.request("LastAppendNumber"));
    r.push_back(c.pokeText("NewAppend", "too late"));
    return r;
  });
  ASSERT_EQ(replies.size(), 2u);
  for (const Reply& reply : replies) EXPECT_FALSE(reply.ok);
  EXPECT_EQ(later->lastAppendNumber(), 0);

  EXPECT_TRUE(talk("Fresh", [](VDdeClient& c) { return c.pokeText("NewAppend", "first"); }).ok);
  EXPECT_EQ(fresh->lastAppendNumber(), 1);
}

TEST_F(DdeServiceTest, AnExecuteRunsItsTextWhenItsFirstWordIsKnown) {
  const std::string command = "OpenTopic(\"General\")";
  Reply reply = talk("System", [&](VDdeClient& c) { return c.execute(command); });
  EXPECT_TRUE(reply.ok);
  EXPECT_EQ(scripts.looked, std::vector<std::string>{command});
  EXPECT_EQ(scripts.run, std::vector<std::string>{command});
  EXPECT_EQ(scripts.titles, std::vector<std::string>{wsprintf(256, text(425), command)}) << "the log text meanwhile";
  EXPECT_EQ(frame->title().str(), kept);

  scripts.known = false;
  EXPECT_FALSE(talk("System", [](VDdeClient& c) { return c.execute("Gibberish now"); }).ok);
  EXPECT_EQ(scripts.run.size(), 1u) << "nothing more ran";
}

TEST_F(DdeServiceTest, LinksAreRefusedAndAConversationEnds) {
  EXPECT_FALSE(talk("General", [](VDdeClient& c) { return c.advise("NewAppend"); }).ok);
  EXPECT_FALSE(talk("General", [](VDdeClient& c) { return c.unadvise("NewAppend"); }).ok);
  EXPECT_FALSE(talk("System", [](VDdeClient& c) { return c.sendLine(R"({"op":"advise"})"); }).ok);
  EXPECT_FALSE(talk("System", [](VDdeClient& c) { return c.sendLine(R"({"op":"dance"})"); }).ok);
  EXPECT_TRUE(talk("System", [](VDdeClient& c) { return c.terminate(); }).ok);
  EXPECT_EQ(frame->title().str(), kept);
}

}  // namespace
