// Verifies sending and saving a topic window's comment against a store
// whose disk refuses writes on cue: a refused add, an object that cannot
// be stored and a topic that is gone leave the text, its changed flag and
// the question on closing as they were, and no comment or object stream
// behind; a user record refused after the add keeps no sent comment for a
// second send; a refused Save keeps the text and the stored saved comment;
// the streams of a saved comment go when it is replaced or erased, except
// those the comment taking its place still names; a Send or Save refused
// at the question on closing keeps the window and its comment.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/database/tdbstream.h"
#include "foundation/pictures/tlivegraphic.h"
#include "frame/jobs/cbktask.h"
#include "platform/isam/scriptedengine.h"
#include "platform/views/core/varchiver.h"
#include "store/topics/confdata.h"
#include "tests/support/modal.h"
#include "tests/windows/topic/topicwindowfixture.h"

namespace {

using namespace frame_test;

// The real engine behind a disk that refuses the writes it is told to: of
// one kind, on one data file or any, after letting some pass.
class RefusingDisk : public ScriptedEngine {
 public:
  using ScriptedEngine::ScriptedEngine;
  void refuse(const std::string& operation, int file = -1, int passing = 0) {
    rules_.push_back({operation, file, passing});
  }
  void lift() { rules_.clear(); }

  int addVRecord(int f, std::string_view r) override {
    check("addVRecord", f);
    return ScriptedEngine::addVRecord(f, r);
  }
  int reWriteVRecord(int f, std::string_view r) override {
    check("reWriteVRecord", f);
    return ScriptedEngine::reWriteVRecord(f, r);
  }
  int createFiles(const TCtIFileDef& def, std::string_view data, std::string_view index, std::int32_t mode) override {
    check("createFiles", -1);
    return ScriptedEngine::createFiles(def, data, index, mode);
  }

 private:
  struct Rule {
    std::string operation;
    int file, passing;
  };
  // A refusal is scripted just before the call, which takes it at once.
  void check(const std::string& operation, int file) {
    for (Rule& r : rules_) {
      if (r.operation != operation || (r.file >= 0 && r.file != file)) continue;
      if (r.passing > 0) {
        --r.passing;
        return;
      }
      fail(operation, kIsamWriteFailed);
      return;
    }
  }
  std::vector<Rule> rules_;
};

// The data file of the users' per-topic records.
constexpr int kTopicUserFile = 5;

// An embedded object as the topic window meets one: stored once, into a
// new stream that the provider makes, and archived with its stream handle.
class StoredObject : public TLiveGraphic {
  V_CLASS(StoredObject);

  StoredObject() {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(qRgb(0, 128, 128));
    setImage(image, 32);
  }
  bool save() override {
    if (!streamHandle()->isEmpty()) return true;
    if (!loadObject()) return false;
    auto* stream = dynamic_cast<TDBStream*>(liveObject());
    std::uint32_t written = 0;
    bool saved = stream && stream->writeAt(0, "object", 6, &written) && written == 6;
    made().push_back(*streamHandle());
    // Closed, as a stored object closes its stream once it is written.
    if (stream) stream->close();
    return saved;
  }
  void putTo(VArchiver& archive) const override {
    TLiveGraphic::putTo(archive);
    archive.putObject(streamHandle(), true);
  }
  void getFrom(VArchiver& archive) override {
    TLiveGraphic::getFrom(archive);
    if (VObject* handle = archive.getTemporary()) streamHandle()->copyFrom(handle);
  }
  // Every stream made for an object, in order.
  static std::vector<TSHandle>& made() {
    static std::vector<TSHandle> streams;
    return streams;
  }
};
V_REGISTER(StoredObject, "StoredObject", vCreate<StoredObject>, &TLiveGraphic::classRecord());

class SendingTest : public topic_test::TopicWindowTest {
 protected:
  void SetUp() override {
    real = isamSetEngine(&disk);
    StoredObject::made().clear();
    TopicWindowTest::SetUp();
  }
  void TearDown() override {
    disk.lift();
    TopicWindowTest::TearDown();
    isamSetEngine(real);
  }
  // Text followed by `objects` embedded objects.
  void write(CMDIView* w, const std::string& text, int objects) {
    type(w, text);
    TWinEditor* editor = w->conversation()->commentEditor();
    for (int i = 0; i < objects; ++i) ASSERT_TRUE(editor->insertItems(std::make_unique<StoredObject>()));
  }
  // Streams are the database's; any topic opens them.
  bool streamExists(const TSHandle& handle) { return loaded("Books")->openObjectStream(&handle) != nullptr; }
  // The streams the comment's objects name.
  static std::vector<TSHandle> streams(const CAppend* comment) {
    std::vector<TSHandle> named;
    auto* items = comment ? dynamic_cast<VOrdCollect*>(comment->part(CAppend::kContent)) : nullptr;
    for (std::size_t i = 0; items && i < items->count(); ++i) {
      if (auto* live = dynamic_cast<TLiveGraphic*>(items->at(i))) named.push_back(*live->streamHandle());
    }
    return named;
  }
  std::vector<TSHandle> streamsOfComment(std::int32_t number, const char* topic = "Lunch") {
    std::unique_ptr<VOrdCollect> read = loaded(topic)->getAppends(number, number);
    std::vector<TSHandle> named;
    if (read && read->count() == 1) named = streams(static_cast<CAppend*>(read->at(0)));
    if (read) read->deleteAll();
    return named;
  }
  std::unique_ptr<ConfData> storedRecord() { return frame->getConfUserRec(loaded("Lunch")->handle(), true); }
  // Whether closing the window asks about the unsent comment: Cancel keeps
  // it open.
  bool closingAsks(CMDIView* w) {
    auto asked = std::make_shared<bool>(false);
    whenModal([asked](QWidget* dialog) {
      *asked = true;
      clickButton(dialog, "cancel");
    });
    return w->closeQuery() == 1 && *asked;
  }
  void finishJobs() {
    for (CBkTask* job : std::vector<CBkTask*>(frame->jobs())) {
      frame->taskProgress(job, 100);
      delete job;
    }
  }

  RefusingDisk disk{&isamEngine()};
  IsamEngine* real = nullptr;
};

TEST_F(SendingTest, AFailedSendLeavesTheTextItsFlagAndNoStreamsAndCanBeRepeated) {
  struct Case {
    const char* name;
    const char* topic;
    std::function<void(CMDIView*)> fault;
    bool reported;
  };
  const Case cases[] = {
      {"the store refuses the comment", "Lunch", [this](CMDIView*) { disk.refuse("addVRecord"); }, true},
      {"the second object cannot be stored", "News", [this](CMDIView*) { disk.refuse("createFiles", -1, 1); }, true},
      {"the topic is gone", "Sports",
       [this](CMDIView* w) {
         // A topic dialog holds the window while the topic goes.
         w->addUse();
         ASSERT_EQ(server->manager()->deleteConf(*loaded("Sports")), 0);
         frame->checkUpdates();
         ASSERT_EQ(w->getConference(), nullptr);
       },
       false},
  };
  for (const Case& c : cases) {
    StoredObject::made().clear();
    Conference* topic = loaded(c.topic);
    CMDIView* w = open(c.topic);
    ASSERT_TRUE(w) << c.name;
    write(w, "With two objects", 2);
    std::int32_t last = topic->lastAppendNumber();
    c.fault(w);
    boxes.boxes.clear();
    // A refused send answers 0, so that Send & Close keeps the window.
    EXPECT_EQ(w->sendUpdate(), c.reported ? 0 : 1) << c.name;
    disk.lift();
    std::vector<std::string> texts = boxTexts();
    const std::string refused = "Could not append to `" + std::string(c.topic) + "`.";
    bool reported = std::find(texts.begin(), texts.end(), refused) != texts.end();
    EXPECT_EQ(reported, c.reported) << c.name;
    EXPECT_TRUE(w->conversation()->hasUpdate()) << c.name;
    EXPECT_TRUE(w->isUpdateModified()) << c.name;
    EXPECT_TRUE(closingAsks(w)) << c.name;
    for (const TSHandle& h : StoredObject::made()) EXPECT_FALSE(streamExists(h)) << c.name << ": a stream left behind";
    if (!c.reported) {
      w->release();
      continue;
    }
    EXPECT_EQ(topic->lastAppendNumber(), last) << c.name;
    // Once the disk takes writes again the same text goes, objects and all.
    std::size_t failed = StoredObject::made().size();
    boxes.boxes.clear();
    EXPECT_EQ(w->sendUpdate(), 1) << c.name;
    EXPECT_TRUE(boxTexts().empty()) << c.name;
    ASSERT_EQ(topic->lastAppendNumber(), last + 1) << c.name;
    EXPECT_FALSE(w->isUpdateModified()) << c.name;
    std::vector<TSHandle> sent = streamsOfComment(last + 1, c.topic);
    ASSERT_EQ(sent.size(), 2u) << c.name;
    for (const TSHandle& h : sent) EXPECT_TRUE(streamExists(h)) << c.name;
    EXPECT_EQ(StoredObject::made().size(), failed + 2) << c.name << ": one stream per object";
    finishJobs();
  }
}

TEST_F(SendingTest, ARecordRefusedAfterTheAddKeepsNoSentCommentForAnotherSend) {
  CMDIView* w = open("Lunch");
  ASSERT_TRUE(w);
  write(w, "Kept for later", 0);
  ASSERT_EQ(w->saveUpdate(), 0);
  ASSERT_TRUE(storedRecord()->savedAppend());
  std::int32_t last = loaded("Lunch")->lastAppendNumber();
  disk.refuse("addVRecord", kTopicUserFile);
  disk.refuse("reWriteVRecord", kTopicUserFile);
  boxes.boxes.clear();
  EXPECT_EQ(w->sendUpdate(), 1);
  disk.lift();
  std::vector<std::string> texts = boxTexts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Could not save user data for `Lunch`."), texts.end());
  EXPECT_EQ(std::find(texts.begin(), texts.end(), "Could not append to `Lunch`."), texts.end());
  EXPECT_EQ(loaded("Lunch")->lastAppendNumber(), last + 1) << "the comment went";
  EXPECT_FALSE(w->conversation()->hasUpdate());
  EXPECT_FALSE(w->isUpdateModified());
  EXPECT_EQ(w->closeQuery(), 0) << "nothing left to ask about";
  finishJobs();
  // The window stores its state on closing: the sent comment does not come
  // back as the saved one.
  delete w;
  EXPECT_EQ(storedRecord()->savedAppend(), nullptr);
  w = open("Lunch");
  ASSERT_TRUE(w);
  EXPECT_FALSE(w->conversation()->hasUpdate());
}

TEST_F(SendingTest, ARefusedSaveKeepsTheTextAndTheSavedCommentStored) {
  CMDIView* w = open("Lunch");
  ASSERT_TRUE(w);
  write(w, "First draft", 1);
  ASSERT_EQ(w->saveUpdate(), 0);
  ASSERT_EQ(StoredObject::made().size(), 1u);
  const TSHandle first = StoredObject::made()[0];
  write(w, " and more", 1);
  disk.refuse("addVRecord", kTopicUserFile);
  disk.refuse("reWriteVRecord", kTopicUserFile);
  boxes.boxes.clear();
  EXPECT_EQ(w->saveUpdate(), -1);
  disk.lift();
  std::vector<std::string> texts = boxTexts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Could not save user data for `Lunch`."), texts.end());
  EXPECT_TRUE(w->isUpdateModified());
  EXPECT_TRUE(closingAsks(w));
  // The editor's first object was stored as a copy: the attempt stored it
  // again, with the new one.
  ASSERT_EQ(StoredObject::made().size(), 3u);
  for (std::size_t i = 1; i < 3; ++i)
    EXPECT_FALSE(streamExists(StoredObject::made()[i])) << "the attempt's stream " << i;
  EXPECT_TRUE(streamExists(first)) << "the saved comment's object stays";
  std::unique_ptr<ConfData> record = storedRecord();
  ASSERT_TRUE(record && record->savedAppend());
  EXPECT_EQ(streams(record->savedAppend()).size(), 1u) << "the stored saved comment is the first draft";
}

TEST_F(SendingTest, ASavedCommentsStreamsGoUnlessItsSuccessorNamesThem) {
  CMDIView* w = open("Lunch");
  ASSERT_TRUE(w);
  write(w, "Draft", 2);
  ASSERT_EQ(w->saveUpdate(), 0);
  const std::vector<TSHandle> draft = StoredObject::made();
  ASSERT_EQ(draft.size(), 2u);
  delete w;
  // Reopened, the draft comes back with its objects, which are stored
  // already: saved again, the new saved comment names the same streams.
  w = open("Lunch");
  ASSERT_TRUE(w && w->conversation()->hasUpdate());
  ASSERT_EQ(w->saveUpdate(), 0);
  for (const TSHandle& h : draft) EXPECT_TRUE(streamExists(h)) << "saved again";
  // A send the store refuses takes back only streams it made itself.
  std::int32_t last = loaded("Lunch")->lastAppendNumber();
  disk.refuse("addVRecord");
  EXPECT_EQ(w->sendUpdate(), 0);
  disk.lift();
  ASSERT_EQ(loaded("Lunch")->lastAppendNumber(), last);
  for (const TSHandle& h : draft) EXPECT_TRUE(streamExists(h)) << "after the refused send";
  // Sent, the comment takes the objects along: their streams stay.
  boxes.boxes.clear();
  ASSERT_EQ(w->sendUpdate(), 1);
  EXPECT_TRUE(boxTexts().empty());
  std::vector<TSHandle> sent = streamsOfComment(last + 1);
  ASSERT_EQ(sent.size(), 2u);
  for (std::size_t i = 0; i < sent.size(); ++i) EXPECT_TRUE(sent[i].isEqual(&draft[i])) << i;
  for (const TSHandle& h : draft) EXPECT_TRUE(streamExists(h)) << "sent";
  EXPECT_EQ(StoredObject::made().size(), 2u) << "a stored object is not stored again";
  EXPECT_EQ(storedRecord()->savedAppend(), nullptr);
  finishJobs();
  // A saved comment replaced by one without its object, and then erased by
  // saving an empty editor: each time the streams no comment names go.
  TWinEditor* editor = w->conversation()->commentEditor();
  write(w, "Another", 1);
  ASSERT_EQ(w->saveUpdate(), 0);
  const TSHandle another = StoredObject::made().back();
  editor->selectAll();
  editor->deleteSel(true);
  write(w, "Replaced", 1);
  ASSERT_EQ(w->saveUpdate(), 0);
  const TSHandle replaced = StoredObject::made().back();
  EXPECT_FALSE(streamExists(another));
  EXPECT_TRUE(streamExists(replaced));
  editor->selectAll();
  editor->deleteSel(true);
  ASSERT_EQ(w->saveUpdate(), 0);
  EXPECT_EQ(storedRecord()->savedAppend(), nullptr);
  EXPECT_FALSE(streamExists(replaced));
}

// The question on closing a window with an unsent comment: a Send or a
// Save that the store refuses keeps the window open with its comment,
// whichever way it was being closed; once the disk takes writes again the
// same answer sends or saves the comment and the window goes.
TEST_F(SendingTest, ARefusedSendOrSaveOnClosingKeepsTheWindowAndItsComment) {
  struct Answer {
    const char* button;
    std::function<void()> refuse;
    std::string report;
  };
  const Answer answers[] = {
      {"send", [this] { disk.refuse("addVRecord"); }, "Could not append to `Lunch`."},
      {"save",
       [this] {
         disk.refuse("addVRecord", kTopicUserFile);
         disk.refuse("reWriteVRecord", kTopicUserFile);
       },
       "Could not save user data for `Lunch`."},
  };
  struct Way {
    const char* name;
    std::function<void(CMDIView*)> close;
  };
  const Way ways[] = {
      {"its close box",
       [](CMDIView* w) {
         w->closeBox();
         QCoreApplication::processEvents();
       }},
      {"Close", [this](CMDIView*) { frame->closeTopic(); }},
      {"Close All", [this](CMDIView*) { frame->closeAll(); }},
      // Last: once it goes through, the program has ended.
      {"Exit", [this](CMDIView*) { frame->exit(); }},
  };
  for (const Answer& a : answers) {
    for (const Way& way : ways) {
      const std::string name = std::string(a.button) + " on " + way.name;
      CMDIView* w = open("Lunch");
      ASSERT_TRUE(w) << name;
      write(w, "Closing words", 0);
      std::int32_t last = loaded("Lunch")->lastAppendNumber();
      a.refuse();
      boxes.boxes.clear();
      const char* button = a.button;
      whenModal([button](QWidget* dialog) { clickButton(dialog, button); });
      way.close(w);
      disk.lift();
      std::vector<std::string> texts = boxTexts();
      EXPECT_NE(std::find(texts.begin(), texts.end(), a.report), texts.end()) << name;
      ASSERT_EQ(window("Lunch"), w) << name << ": the window closed and took the comment along";
      EXPECT_TRUE(w->conversation()->hasUpdate()) << name;
      EXPECT_TRUE(w->isUpdateModified()) << name;
      EXPECT_FALSE(frame->isShuttingDown()) << name;
      EXPECT_EQ(loaded("Lunch")->lastAppendNumber(), last) << name;
      if (std::string(way.name) == "Exit") {
        delete w;
        continue;
      }
      whenModal([button](QWidget* dialog) { clickButton(dialog, button); });
      way.close(w);
      EXPECT_EQ(window("Lunch"), nullptr) << name;
      if (std::string(a.button) == "send") {
        EXPECT_EQ(loaded("Lunch")->lastAppendNumber(), last + 1) << name;
        finishJobs();
      } else {
        std::unique_ptr<ConfData> record = storedRecord();
        ASSERT_TRUE(record && record->savedAppend()) << name;
        // Saved once; the next case starts from an empty editor.
        record->clearAppend();
        ASSERT_EQ(frame->putConfUserRec(*record), 0);
      }
    }
  }
}

}  // namespace
