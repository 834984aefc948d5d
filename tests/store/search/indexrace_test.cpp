// Verifies that workstations indexing at once keep what each of them
// entered: the one whose add finds the record already made merges into it,
// in a topic's index and in the master dictionary, and a record written in
// one workstation's commit is not read as it was before it by another.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/store/support/conferencefixture.h"
#include "foundation/database/tdbctree.h"
#include "foundation/tinteger.h"
#include "tests/store/support/installed.h"
#include "tests/support/child.h"
#include "store/topics/cappend.h"
#include "store/search/cdictitem.h"
#include "store/topics/conffuncctree.h"
#include "store/manager/confmgrfuncctree.h"

namespace {

// A store that lets something happen just before its next raw add.
class RacingStore : public TDbCtree {
 public:
  using TDbCtree::TDbCtree;
  int addRec(std::int32_t file, std::string_view record, std::int32_t* serial) override {
    runBeforeAdd();
    return TDbCtree::addRec(file, record, serial);
  }
  int addSerialRec(std::int32_t file, std::string& record, std::int32_t* serial, int offset) override {
    runBeforeAdd();
    return TDbCtree::addSerialRec(file, record, serial, offset);
  }
  std::function<void()> beforeAdd;

 private:
  void runBeforeAdd() {
    std::function<void()> first = std::move(beforeAdd);
    beforeAdd = nullptr;
    if (first) first();
  }
};

// Two workstations on one database, each with its dictionary manager and
// a topic (42 here, 43 there); the store here lets the other workstation
// enter HARBOUR just before its own next add, and keeps what that answered.
template <class Store>
struct DictionaryRace {
  explicit DictionaryRace(const char* tag) : db{tag, &here.server}, racing(VString(db.parameterFile()), &here.server) {
    here.attach(racing);
    mine = std::make_unique<ConfMgrFuncCtree>(VString("CONFMGR"), &here.server, true);
    other = db.another(&there.server);
    there.attach(*other, 5000);
    theirs = std::make_unique<ConfMgrFuncCtree>(VString("CONFMGR"), &there.server, false);
    topic42 = here.openTopic(42);
    topic43 = there.openTopic(43);
    racing.beforeAdd = [this] {
      VString word("HARBOUR");
      theirId = theirs->addDictWord(word, *topic43);
    };
  }
  TestClock clock{1'000'000};
  Workstation here, there;
  TestDatabase db;
  Store racing;
  std::unique_ptr<ConfMgrFuncCtree> mine;
  std::unique_ptr<TDbCtree> other;
  std::unique_ptr<ConfMgrFuncCtree> theirs;
  std::unique_ptr<ConfFuncCtree> topic42, topic43;
  std::int32_t theirId = -1;
};

TEST(IndexRace, AWordAddedElsewhereMeanwhileIsMergedInto) {
  TestClock clock{1'000'000};
  Workstation here, there;
  TestDatabase db{"indexrace", &here.server};
  RacingStore racing(VString(db.parameterFile()), &here.server);
  here.attach(racing);
  std::unique_ptr<ConfFuncCtree> mine = here.createTopic(42);
  ASSERT_EQ(mine->creationError(), 0);
  std::unique_ptr<TDbCtree> other = db.another(&there.server);
  there.attach(*other, 5000);
  std::unique_ptr<ConfFuncCtree> theirs = there.openTopic(42);

  int theirResult = -1;
  racing.beforeAdd = [&] { theirResult = theirs->addIndexEntry(7, 5); };
  EXPECT_EQ(mine->addIndexEntry(7, 3), 0);
  EXPECT_EQ(theirResult, 0);
  std::unique_ptr<CDictItem> entry = mine->getIndexEntry(7);
  ASSERT_NE(entry, nullptr);
  ASSERT_EQ(entry->comments()->count(), 2);
  EXPECT_EQ(entry->comments()->at(0), 3);
  EXPECT_EQ(entry->comments()->at(1), 5);
}

TEST(IndexRace, ADictionaryWordAddedElsewhereMeanwhileGetsBothTopics) {
  DictionaryRace<RacingStore> race("dictrace");
  ASSERT_EQ(race.mine->status(), 0);
  VString word("HARBOUR");
  std::int32_t myId = race.mine->addDictWord(word, *race.topic42);
  EXPECT_GE(race.theirId, 0);
  EXPECT_EQ(myId, race.theirId);
  std::unique_ptr<CMastDictItem> item = race.mine->getDictItem(VString("HARBOUR"));
  ASSERT_NE(item, nullptr);
  ASSERT_NE(item->topics(), nullptr);
  ASSERT_EQ(item->topics()->count(), 2);
  EXPECT_EQ(item->topics()->at(0), 42);
  EXPECT_EQ(item->topics()->at(1), 43);
}

// A store that lets something happen just before its next add of many records.
class RacingRunStore : public TDbCtree {
 public:
  using TDbCtree::TDbCtree;
  int addRecs(std::int32_t file, std::vector<std::string>& records, const std::vector<int>& offsets,
              std::vector<std::int32_t>* serials, std::size_t& added) override {
    std::function<void()> first = std::move(beforeAdd);
    beforeAdd = nullptr;
    if (first) first();
    return TDbCtree::addRecs(file, records, offsets, serials, added);
  }
  std::function<void()> beforeAdd;
};

// New words go into the dictionary together; one of them that another
// workstation entered meanwhile is merged into, and the words after it
// still go in.
TEST(IndexRace, AWordOfANewRunAddedElsewhereMeanwhileGetsBothTopics) {
  DictionaryRace<RacingRunStore> race("runrace");
  ASSERT_EQ(race.mine->status(), 0);
  ConfMgrFuncCtree& mine = *race.mine;
  const std::int32_t& theirId = race.theirId;
  const std::vector<std::string> words = {"ZEPHYR", "HARBOUR", "ANCHOR"};
  std::vector<std::int32_t> ids(words.size(), -1);
  std::vector<bool> fresh(words.size(), false);
  ASSERT_TRUE(mine.addDictWords(words, 0, words.size(), *race.topic42, ids, fresh));
  EXPECT_GE(theirId, 0);
  EXPECT_EQ(ids[1], theirId);
  EXPECT_EQ(fresh, (std::vector<bool>{true, false, true}));
  for (std::size_t i = 0; i < words.size(); ++i) {
    SCOPED_TRACE(words[i]);
    std::unique_ptr<CMastDictItem> item = mine.getDictItem(VString(words[i]));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->id(), ids[i]);
    ASSERT_NE(item->topics(), nullptr);
    EXPECT_GE(item->topics()->indexOf(42), 0);
  }
  std::unique_ptr<CMastDictItem> harbour = mine.getDictItem(VString("HARBOUR"));
  ASSERT_NE(harbour, nullptr);
  EXPECT_EQ(harbour->topics()->count(), 2);
}

class IndexProcesses : public InstalledServer {
 protected:
  std::unique_ptr<Conference> topic(const std::string& name) {
    std::unique_ptr<Conference> root = server_->manager()->getRootConf();
    return server_->manager()->createConf(VString(name), root.get(), VString());
  }
  // A comment whose first indexed words are the author and `word`, with
  // enough words after them that its commit takes a while.
  static void post(Conference& topic, const std::string& word, int n) {
    std::string text = word;
    for (int i = 0; i < 30; ++i)
      text += " w" + std::to_string(topic.number()) + "x" + std::to_string(n) + "y" + std::to_string(i);
    auto comment = std::make_unique<CAppend>();
    comment->insertPart(CAppend::kAuthor, std::make_unique<VString>("SUP"));
    auto items = std::make_unique<VOrdCollect>();
    items->add(new VString(text));
    comment->insertPart(CAppend::kContent, std::move(items));
    ASSERT_EQ(topic.addAppend(std::move(comment)), n);
  }
  static std::vector<std::int32_t> numbers(const TSortedIntegerArray* set) {
    std::vector<std::int32_t> out;
    for (std::int32_t i = 0; set && i < set->count(); ++i) out.push_back(set->at(i));
    return out;
  }
};

// One workstation indexes new comments, each in one commit; two others
// enter the same words entry by entry meanwhile.
TEST_F(IndexProcesses, TwoWorkstationsIndexingAtOnceKeepEveryEntry) {
  constexpr int kComments = 24;
  constexpr int kTopics = 12;
  std::unique_ptr<Conference> harbour = topic("Harbour");
  ASSERT_NE(harbour, nullptr);
  std::vector<std::int32_t> anchorTopics;
  for (int n = 1; n <= kComments; ++n) post(*harbour, "harbour", n);
  for (int t = 0; t < kTopics; ++t) {
    std::unique_ptr<Conference> other = topic("Anchor " + std::to_string(t));
    ASSERT_NE(other, nullptr);
    post(*other, "anchor", 1);
    anchorTopics.push_back(other->number());
  }
  VString word("HARBOUR");
  std::int32_t harbourId = server_->manager()->addDictWord(word, *harbour);
  ASSERT_GT(harbourId, 0);
  const std::filesystem::path done = dir_ / "indexed";

  Child indexer([&](int) {
    ScriptedMessageBoxes quiet;
    std::unique_ptr<ServerFunc> mine = another();
    std::unique_ptr<Conference> here = mine->manager()->getConfByNumber(harbour->number());
    for (int n = 1; n <= kComments; ++n) {
      here->indexAppend(n, nullptr);
      if (n <= kTopics) mine->manager()->getConfByNumber(anchorTopics[n - 1])->indexAppend(1, nullptr);
    }
    std::ofstream(done) << "done\n";
    return 0;
  });
  // The others enter words until the indexer is done, one a topic's index
  // entries, one the dictionary's topics; each tells how many it entered.
  auto enterer = [&](const char* counted, auto enter) {
    return Child([&](int) {
      ScriptedMessageBoxes quiet;
      std::unique_ptr<ServerFunc> mine = another();
      ConfManager* manager = mine->manager();
      std::unique_ptr<Conference> here = manager->getConfByNumber(harbour->number());
      int j = 0;
      bool ok = true;
      for (; !std::filesystem::exists(done) && j < 5000; ++j) {
        ok = ok && enter(*manager, static_cast<ConfFunc&>(*here), j);
        usleep(1000);  // leaves the indexer room to go on
      }
      std::ofstream(dir_ / counted) << j << "\n";
      return ok ? 0 : 1;
    });
  };
  Child indexEntries = enterer(
      "entries", [&](ConfManager&, ConfFunc& here, int j) { return here.addIndexEntry(harbourId, 10000 + j) == 0; });
  Child dictEntries = enterer("topics", [&](ConfManager& manager, ConfFunc&, int j) {
    ConfFuncCtree elsewhere(&manager, CHandle(9000 + j, 0, 0, 0), VString("elsewhere"), false, VString());
    VString anchor("ANCHOR");
    return manager.addDictWord(anchor, elsewhere) > 0;
  });
  for (Child* child : {&indexer, &indexEntries, &dictEntries}) EXPECT_EQ(child->wait(), 0);
  int entries = 0, elsewhere = 0;
  std::ifstream(dir_ / "entries") >> entries;
  std::ifstream(dir_ / "topics") >> elsewhere;
  ASSERT_GT(entries, 0);
  ASSERT_GT(elsewhere, 0);

  std::vector<std::int32_t> comments;
  for (int n = 1; n <= kComments; ++n) comments.push_back(n);
  for (int j = 0; j < entries; ++j) comments.push_back(10000 + j);
  std::unique_ptr<CDictItem> entry = static_cast<ConfFunc&>(*harbour).getIndexEntry(harbourId);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(numbers(entry->comments()), comments) << "the topic's index";

  std::vector<std::int32_t> topics = anchorTopics;
  for (int j = 0; j < elsewhere; ++j) topics.push_back(9000 + j);
  std::sort(topics.begin(), topics.end());
  std::unique_ptr<CMastDictItem> anchor =
      static_cast<ConfMgrFuncCtree*>(server_->manager())->getDictItem(VString("ANCHOR"));
  ASSERT_NE(anchor, nullptr);
  EXPECT_EQ(numbers(anchor->topics()), topics) << "the dictionary";
}

}  // namespace
