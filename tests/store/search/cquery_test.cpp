// Verifies searches over the marked topics of a tree: candidates from the
// master dictionary, the flat positions over the matching comments, the
// cursor checks, stopping, and the one-topic browser.
#include "store/search/cquery.h"

#include <gtest/gtest.h>

#include <map>

#include "foundation/tree.h"
#include "tests/store/support/installed.h"
#include "store/topics/cappend.h"
#include "store/topics/conffuncctree.h"
#include "store/manager/confmgrfuncctree.h"

namespace {

// A topic whose word-index search answers from a table.
class ScriptedTopic : public ConfFuncCtree {
 public:
  ScriptedTopic(ConfManager* manager, const Conference& topic, std::vector<int> hits)
      : ConfFuncCtree(manager, topic.handle(), topic.name(), false, VString()), hits_(std::move(hits)) {}
  // Ignores the text searched for and answers from the table. The call is counted even when the
  // table is empty, so a test can tell a topic that found nothing from one that was never asked.
  // An empty table gives null, not an empty set.
  std::unique_ptr<TSortedIntegerArray> search(const TString&) override {
    ++searched;
    if (hits_.empty()) return nullptr;
    auto set = std::make_unique<TSortedIntegerArray>();
    for (int h : hits_) set->insert(h);
    return set;
  }
  int searched = 0;

 private:
  std::vector<int> hits_;
};

class QueryTest : public InstalledServer {
 protected:
  // The base class goes first because server_ comes from it. The topics form root > Alpha > Beta
  // and root > Gamma. Only Alpha and Beta get the word BUDGET in the dictionary and five comments
  // each, so Gamma can never be a candidate for that word.
  void SetUp() override {
    InstalledServer::SetUp();
    manager_ = server_->manager();
    root_ = manager_->getRootConf();
    a_ = manager_->createConf(VString("Alpha"), root_.get(), VString());
    b_ = manager_->createConf(VString("Beta"), a_.get(), VString());
    c_ = manager_->createConf(VString("Gamma"), root_.get(), VString());
    for (Conference* topic : {a_.get(), b_.get()}) {
      VString word("BUDGET");
      manager_->addDictWord(word, *topic);
      for (int n = 1; n <= 5; ++n) addComment(*topic, "comment " + std::to_string(n));
    }
  }
  void TearDown() override {
    // The scripted tree goes first, with its topics, then the handles from the manager, and the
    // server last, since the topics were made with its manager.
    if (tree_) Tree::destroyAll(std::move(tree_));
    a_.reset();
    b_.reset();
    c_.reset();
    root_.reset();
    InstalledServer::TearDown();
  }
  void addComment(Conference& topic, const std::string& text) {
    auto comment = std::make_unique<CAppend>();
    auto items = std::make_unique<VOrdCollect>();
    items->add(new VString(text));
    comment->insertPart(CAppend::kContent, std::move(items));
    // A failing ASSERT leaves only this helper, not the test that called it.
    ASSERT_GT(topic.addAppend(std::move(comment)), 0);
  }
  // A tree of scripted topics, all marked for the search; the fixture
  // deletes it with its topics.
  Tree& treeOf(std::vector<int> hitsA, std::vector<int> hitsB, std::vector<int> hitsC) {
    tree_ = std::make_unique<Tree>();
    Tree* tree = tree_.get();
    auto* root = new ScriptedTopic(manager_, *root_, {});
    auto* a = new ScriptedTopic(manager_, *a_, std::move(hitsA));
    auto* b = new ScriptedTopic(manager_, *b_, std::move(hitsB));
    auto* c = new ScriptedTopic(manager_, *c_, std::move(hitsC));
    tree->add(nullptr, root);
    tree->add(root, a);
    tree->add(a, b);
    tree->add(root, c);
    // The root is left unmarked, so a search covers three topics. The pointers in topics_ are
    // borrowed from the tree, with Alpha at 0, Beta at 1 and Gamma at 2.
    for (Conference* t : {a, b, c}) t->status |= kConfInSearch;
    topics_ = {a, b, c};
    return *tree;
  }
  ConfManager* manager_ = nullptr;
  std::unique_ptr<Conference> root_, a_, b_, c_;
  std::vector<ScriptedTopic*> topics_;
  std::unique_ptr<Tree> tree_;
};

// Alpha's hits 1, 3 and 5 take positions 0 to 2, and Beta's hits 2 and 4 take 3 and 4, which makes
// a count of 5. Position 1 is therefore Alpha's comment 3, and the last position is Beta's comment
// 4.
TEST_F(QueryTest, MatchingCommentsOfTheCandidateTopicsFormOnePositionList) {
  Tree& tree = treeOf({1, 3, 5}, {2, 4}, {1});
  CQuery query(VString("T=~budget~ K=I SD=0 ED=0"));
  std::vector<std::array<std::int32_t, 3>> reports;
  std::vector<std::string> texts;
  query.setCriteria(
      [&](std::int32_t e, std::int32_t m, std::int32_t t) {
        reports.push_back({e, m, t});
      },
      [&](const VString& text) { texts.push_back(text.str()); });
  query.run(tree);
  EXPECT_EQ(query.status(), CQuery::kAtEntry);
  EXPECT_EQ(query.matched(), 2);
  EXPECT_EQ(query.count(), 5);
  EXPECT_EQ(topics_[2]->searched, 0) << "Gamma is no candidate of the dictionary";
  EXPECT_TRUE(topics_[0]->status & kConfMatched);
  EXPECT_FALSE(topics_[2]->status & kConfMatched);
  // The three values are topics examined, topics matched and topics in all. The reports run from
  // {0, 0, 3} to {3, 2, 3}; Gamma counts as examined although its search was never called.
  ASSERT_EQ(reports.size(), 4u);
  EXPECT_EQ(reports.front(), (std::array<std::int32_t, 3>{0, 0, 3}));
  EXPECT_EQ(reports.back(), (std::array<std::int32_t, 3>{3, 2, 3}));
  EXPECT_EQ(texts.front(), "Searching: Alpha");

  Conference* topic = nullptr;
  std::int32_t number = 0;
  ASSERT_TRUE(query.seek(3));
  query.next(topic, number);
  ASSERT_NE(topic, nullptr);
  // The topic handed out belongs to the tree and b_ is a separate object, so the two are compared
  // with isEqual and not by address.
  EXPECT_TRUE(topic->isEqual(b_.get()));
  EXPECT_EQ(number, 2) << "position 3 is Beta's first hit";
  ASSERT_TRUE(query.seekTopic(*b_));
  EXPECT_EQ(query.position(), 3);
  std::unique_ptr<CAppend> comment = query.topicAt(1);
  ASSERT_NE(comment, nullptr);
  EXPECT_EQ(comment->number(), 3);

  // Any distance below the start ends at -1. Seeking to the count, here 5, ends one past the last
  // position, 4. Both return false but leave a different status.
  EXPECT_FALSE(query.seek(-5));
  EXPECT_EQ(query.status(), CQuery::kBeforeFirst);
  EXPECT_EQ(query.position(), -1);
  EXPECT_FALSE(query.seek(query.count()));
  EXPECT_EQ(query.status(), CQuery::kAfterLast);
  EXPECT_EQ(query.position(), 5);
  EXPECT_FALSE(query.seekTopic(*c_)) << "a topic without hits has no position";
  ASSERT_NE(query.first(), nullptr);
  EXPECT_EQ(query.first()->number(), 1);
  EXPECT_EQ(query.lastOne()->number(), 4);
}

TEST_F(QueryTest, NothingMarkedOrNothingFound) {
  Tree& tree = treeOf({}, {}, {});
  int calls = 0;
  CQuery query(VString("T=~budget~ K=I SD=0 ED=0"));
  query.setCriteria([&](std::int32_t, std::int32_t, std::int32_t) { ++calls; }, nullptr);
  // The complement is computed as an int, so it is cast back to the width of the status before it
  // is applied.
  for (ScriptedTopic* t : topics_) t->status &= static_cast<std::uint16_t>(~kConfInSearch);
  query.run(tree);
  EXPECT_EQ(calls, 0) << "no marked topic: no notification";
  EXPECT_EQ(query.status(), CQuery::kNoResult);
  for (ScriptedTopic* t : topics_) t->status |= kConfInSearch;
  // The topics are marked again but their tables are empty, so each search that is made returns
  // null. This second run must end in the same status as the one with nothing marked.
  query.run(tree);
  EXPECT_EQ(query.status(), CQuery::kNoResult);
  EXPECT_EQ(query.count(), 1) << "a query that never had a result keeps count 1";
}

TEST_F(QueryTest, StoppingKeepsWhatWasFound) {
  Tree& tree = treeOf({1}, {2, 4}, {1});
  CQuery query(VString("T=~budget~ K=I SD=0 ED=0"));
  query.setCriteria(
      [&](std::int32_t examined, std::int32_t, std::int32_t) {
        // Asks the query to stop from inside its own progress report, once Alpha is done. Alpha's
        // single hit stays in the result, and Beta, which would have given two more, is never
        // searched.
        if (examined == 1) query.markStale();
      },
      nullptr);
  query.run(tree);
  EXPECT_EQ(query.matched(), 1);
  EXPECT_EQ(query.count(), 1);
  EXPECT_EQ(topics_[1]->searched, 0);
}

TEST_F(QueryTest, AOneTopicBrowserWalksEveryComment) {
  // The fixture has already put five comments into Alpha, so these two become numbers 6 and 7.
  addComment(*a_, "six");
  addComment(*a_, "seven");
  ASSERT_EQ(a_->lastAppendNumber(), 7);
  // The browser gets a clone of the topic, which leaves a_ free for the deletion below. It counts
  // as run from the start, and position p holds comment p + 1, so position 6 gives number 7.
  CQuery browser(a_->clone());
  EXPECT_TRUE(browser.isRun());
  EXPECT_EQ(browser.count(), 7);
  EXPECT_EQ(browser.status(), CQuery::kAtEntry);
  std::unique_ptr<CAppend> seventh = browser.topicAt(6);
  ASSERT_NE(seventh, nullptr);
  EXPECT_EQ(seventh->number(), 7);
  ASSERT_EQ(a_->deleteAppends(3, 3), 0);
  EXPECT_EQ(browser.topicAt(2), nullptr) << "a deleted comment has no object";
  // Fails only if the seek succeeds, next gives nothing and the status is something other than
  // kNoEntry. The order matters, because next is called only after a successful seek.
  EXPECT_FALSE(browser.seek(2) && browser.next() == nullptr && browser.status() != CQuery::kNoEntry);
}

TEST(CSearchData, FlagsAndDefaults) {
  CSearchData data;
  EXPECT_TRUE(data.allTopics());
  EXPECT_FALSE(data.joinedOnly());
  data.setJoinedOnly(true);
  data.setCaseSensitive(true);
  // The getters return the flag's own bit and not 1, so they are compared with the constants.
  // Checking both after both were set shows that neither setter clears the other's flag.
  EXPECT_EQ(data.joinedOnly(), CSearchData::kJoinedOnly);
  EXPECT_EQ(data.caseSensitive(), CSearchData::kCaseSensitive);
  data.setAllTopics(false);
  EXPECT_EQ(data.allTopics(), 0);
  data.results().add(new VString("freed with the data"));
}

}  // namespace
