// Verifies that a change of the topic tree that cannot be stored whole
// changes nothing: neither the stored tree nor the tree in memory nor the
// caller's topic, and no log entry; the next change stores none of it. And
// that a workstation takes another's addition of one topic without reading
// the whole tree, and anything else by reading it, each time holding what
// a fresh read of the stored tree gives.
#include <gtest/gtest.h>

#include <functional>

#include "tests/store/support/conferencefixture.h"
#include "foundation/database/tdbctree.h"
#include "store/topics/conference.h"
#include "store/records/conflog.h"
#include "store/manager/confmgrfuncctree.h"
#include "store/manager/ttreechange.h"

namespace {

// The number that setError gets for a failed write, built from the general engine error and the
// write failure. The tests expect a refused change to return exactly this value.
constexpr int kWriteFailed = int{dbErrEngine} + int{kIsamWriteFailed};

// A store whose writes of the stored tree or of the change log fail on
// demand, as on a disk that filled up.
class FailingStore : public TDbCtree {
 public:
  using TDbCtree::replace;
  using TDbCtree::TDbCtree;
  // The caller sees the failure before anything reaches the real store, so the record keeps its
  // former contents.
  int replace(std::int32_t keyNumber, std::int32_t file, std::string_view key, int keyLength, const VObject& object,
              std::int32_t changerFile) override {
    // The first 12 letters also begin CONFMGR.TREECHANGE, so failTree refuses both records.
    // failChange compares 18 letters and lets the tree itself through.
    if (failTree && key.substr(0, 12) == "CONFMGR.TREE") return setError(kWriteFailed);
    if (failChange && key.substr(0, 18) == "CONFMGR.TREECHANGE") return setError(kWriteFailed);
    return TDbCtree::replace(keyNumber, file, key, keyLength, object, changerFile);
  }
  int append(std::int32_t file, std::string_view record) override {
    // Limited to the log file, so that a change gets as far as its log entry and has to be taken
    // back from there.
    if (failLog && file == ConfMgrFuncCtree::kLogFile) return setError(kWriteFailed);
    return TDbCtree::append(file, record);
  }
  VObject* get(std::int32_t keyNumber, std::int32_t file, std::string_view key, int keyLength, VObject* into,
               std::int32_t changerFile) override {
    // Keys arrive filled with blanks, so these are cut off before comparing. The whole name must
    // match, or reads of CONFMGR.TREECHANGE would be counted as reads of the tree.
    if (key.substr(0, key.find_last_not_of(' ') + 1) == "CONFMGR.TREE") ++treeReads;
    return TDbCtree::get(keyNumber, file, key, keyLength, into, changerFile);
  }
  bool failTree = false;
  bool failChange = false;
  bool failLog = false;
  int treeReads = 0;
};

// Sets up one store that can be told to fail, one lasting manager and the topics Art and Music
// under HOME. Further managers over the same store stand for other workstations.
class TreeChangeFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    // The store has to be attached before a manager is made, since the manager reaches its records
    // through the server.
    here.attach(store);
    manager = std::make_unique<ConfMgrFuncCtree>(VString("CONFMGR"), &here.server, true);
    ASSERT_EQ(manager->status(), 0);
    root = manager->getRootConf();
    ASSERT_NE(root, nullptr);
    art = manager->createConf(VString("Art"), root.get(), VString());
    music = manager->createConf(VString("Music"), root.get(), VString());
    ASSERT_NE(music, nullptr);
  }
  // The topics under the root and under Art, as a manager that reads the
  // stored tree afresh finds them.
  std::vector<std::string> stored() {
    ConfMgrFuncCtree reader(VString("CONFMGR"), &here.server, false);
    return shape(reader);
  }
  // Looks at two levels, under the root and under Art, which is enough to show a move of Music:
  // HOME/Music would become Art/Music.
  std::vector<std::string> shape(ConfManager& m) {
    std::vector<std::string> names;
    for (const Conference* parent : {root.get(), art.get()}) {
      std::unique_ptr<VOrdCollect> children = m.getChildConfs(*parent);
      for (VObject* c : *children)
        names.push_back(parent->name().str() + "/" + static_cast<Conference*>(c)->name().str());
      children->deleteAll();
    }
    return names;
  }
  // Every topic as parent/name, depth first in the tree's order.
  std::vector<std::string> wholeShape(ConfManager& m) {
    std::vector<std::string> names;
    // A std::function, because the lambda has to call itself by name. Each child is visited before
    // deleteAll, while it still exists.
    std::function<void(const Conference&)> visit = [&](const Conference& parent) {
      std::unique_ptr<VOrdCollect> children = m.getChildConfs(parent);
      for (VObject* c : *children) {
        auto* child = static_cast<Conference*>(c);
        names.push_back(parent.name().str() + "/" + child->name().str());
        visit(*child);
      }
      children->deleteAll();
    };
    visit(*root);
    return names;
  }

  // The order matters: members are made from top to bottom and ended in reverse. The store needs
  // the database's parameter file and the server, and the manager goes before the store it uses.
  TestClock clock{1'000'000};
  Workstation here;
  TestDatabase db{"treechange", &here.server};
  FailingStore store{VString(db.parameterFile()), &here.server};
  std::unique_ptr<ConfMgrFuncCtree> manager;
  std::unique_ptr<Conference> root, art, music;
};

TEST_F(TreeChangeFailure, AChangeThatCannotBeStoredWholeChangesNothing) {
  struct Change {
    const char* what;
    // Gives 0 or the error code. createConf returns a pointer, so its entry turns a null into the
    // manager's status.
    std::function<int()> run;
  } changes[] = {
      {"rename", [&] { return manager->renameConf(*art, VString("Painting")); }},
      {"move", [&] { return manager->moveConf(*music, *art); }},
      {"delete", [&] { return manager->deleteConf(*music); }},
      {"create", [&] { return manager->createConf(VString("Extra"), root.get(), VString()) ? 0 : manager->status(); }},
  };
  const std::vector<std::string> shape0{"HOME/Art", "HOME/Music"};
  int later = 0;
  // Two kinds of failure with four changes make eight rounds. When the log write fails, the tree
  // has been dealt with already and must be put back, which is the harder half.
  for (bool tree : {true, false}) {
    for (const Change& change : changes) {
      std::string what = std::string(change.what) + (tree ? ", tree write fails" : ", log write fails");
      std::int32_t logged = manager->lastLogSeqno();
      store.failTree = tree;
      store.failLog = !tree;
      EXPECT_EQ(change.run(), kWriteFailed) << what;
      // Switched off before the checks, because the creation that follows has to be able to write.
      store.failTree = store.failLog = false;
      EXPECT_EQ(art->name().str(), "Art") << what << ": the caller's topic keeps its name";
      EXPECT_EQ(shape(*manager), shape0) << what << ": the tree in memory";
      EXPECT_EQ(stored(), shape0) << what << ": the stored tree";
      EXPECT_EQ(manager->lastLogSeqno(), logged) << what << ": no log entry";
      EXPECT_EQ(manager->openConfByName(VString("Extra")), nullptr) << what;

      // The next change stores its own change and nothing of the failed one.
      std::string name = "Later" + std::to_string(++later);
      std::unique_ptr<Conference> made = manager->createConf(VString(name), root.get(), VString());
      ASSERT_NE(made, nullptr) << what;
      std::vector<std::string> expected = shape0;
      // Children are listed by name, so Later1 belongs between Art and Music, at position 1.
      expected.insert(expected.begin() + 1, "HOME/" + name);
      EXPECT_EQ(stored(), expected) << what;
      // Brings the tree back to shape0, from which the next round starts.
      ASSERT_EQ(manager->deleteConf(*made), 0) << what;
    }
  }
}

TEST_F(TreeChangeFailure, AChangeRecordThatCannotBeStoredTakesItsTopicBack) {
  std::int32_t logged = manager->lastLogSeqno();
  // The tree record can be written here but the record describing the addition cannot, so the new
  // topic must be taken out again.
  store.failChange = true;
  EXPECT_EQ(manager->createConf(VString("Extra"), root.get(), VString()), nullptr);
  store.failChange = false;
  EXPECT_EQ(shape(*manager), (std::vector<std::string>{"HOME/Art", "HOME/Music"}));
  EXPECT_EQ(stored(), (std::vector<std::string>{"HOME/Art", "HOME/Music"}));
  EXPECT_EQ(manager->lastLogSeqno(), logged);
}

TEST_F(TreeChangeFailure, AnotherWorkstationFollowsAnAdditionAndReadsTheTreeForAnythingElse) {
  // A second manager over the same store: another workstation's view.
  ConfMgrFuncCtree reader(VString("CONFMGR"), &here.server, false);
  // Makes the reader load the tree now, so that its first load is not counted against the first
  // step.
  ASSERT_EQ(wholeShape(reader), wholeShape(*manager));
  auto make = [&](ConfManager& m, const char* name, const char* under) {
    std::unique_ptr<Conference> parent = m.openConfByName(VString(under));
    ASSERT_NE(parent, nullptr) << under;
    ASSERT_NE(m.createConf(VString(name), parent.get(), VString()), nullptr) << name;
  };
  std::string changeKey = "CONFMGR.TREECHANGE";
  changeKey.resize(40, ' ');
  struct Step {
    const char* what;
    std::function<void()> change;
    int treeReads;  // by the reader; 0: it followed the addition
  } steps[] = {
      {"a topic under the root", [&] { make(*manager, "Drama", "HOME"); }, 0},
      {"a topic under another", [&] { make(*manager, "Oils", "Art"); }, 0},
      {"two topics before the reader looks",
       [&] {
         make(*manager, "Jazz", "Music");
         make(*manager, "Blues", "Music");
       },
       1},
      {"a rename", [&] { ASSERT_EQ(manager->renameConf(*music, VString("Sound")), 0); }, 1},
      {"a move", [&] { ASSERT_EQ(manager->moveConf(*music, *art), 0); }, 1},
      {"a topic from a workstation that leaves the record of an older change",
       [&] {
         TTreeChange older;
         // Saves the record of the change before Poetry and puts it back afterwards. The tree is
         // then newer than its change record says, and the reader must notice this and read the
         // tree rather than miss Poetry.
         ASSERT_NE(store.get(ConfMgrFuncCtree::kControlKey, ConfMgrFuncCtree::kControlFile, changeKey, 40, &older, 0),
                   nullptr);
         make(*manager, "Poetry", "HOME");
         ASSERT_EQ(
             store.replace(ConfMgrFuncCtree::kControlKey, ConfMgrFuncCtree::kControlFile, changeKey, 40, older, 0), 0);
       },
       1},
      {"a topic after the reader's own",
       [&] {
         // Having stored Film itself, the reader is up to date with the tree, so Prints is a
         // single addition it can follow without a read.
         make(reader, "Film", "HOME");
         make(*manager, "Prints", "Art");
       },
       0},
      {"a deletion", [&] { ASSERT_EQ(manager->deleteConf(*music), 0); }, 1},
  };
  for (const Step& step : steps) {
    step.change();
    // Taken after the change, because both managers use this store and reads made during the
    // change must not count.
    int before = store.treeReads;
    std::vector<std::string> seen = wholeShape(reader);
    EXPECT_EQ(store.treeReads - before, step.treeReads) << step.what;
    // The fresh manager reads the tree as well, but the reader's count has been compared by then.
    EXPECT_EQ(seen, wholeShape(*std::make_unique<ConfMgrFuncCtree>(VString("CONFMGR"), &here.server, false)))
        << step.what << ": as a fresh read";
    // The lasting manager is compared too, so it must have taken in Film, which the reader made.
    EXPECT_EQ(seen, wholeShape(*manager)) << step.what << ": as the maker holds it";
  }
}

}  // namespace
