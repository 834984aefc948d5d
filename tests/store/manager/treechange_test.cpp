// Verifies that a change of the topic tree that cannot be stored whole
// changes nothing: neither the stored tree nor the tree in memory nor the
// caller's topic, and no log entry; the next change stores none of it.
#include <gtest/gtest.h>

#include <functional>

#include "tests/store/support/conferencefixture.h"
#include "foundation/database/tdbctree.h"
#include "store/topics/conference.h"
#include "store/records/conflog.h"
#include "store/manager/confmgrfuncctree.h"

namespace {

constexpr int kWriteFailed = int{dbErrEngine} + int{kIsamWriteFailed};

// A store whose writes of the stored tree or of the change log fail on
// demand, as on a disk that filled up.
class FailingStore : public TDbCtree {
 public:
  using TDbCtree::replace;
  using TDbCtree::TDbCtree;
  int replace(std::int32_t keyNumber, std::int32_t file, std::string_view key, int keyLength, const VObject& object,
              std::int32_t changerFile) override {
    if (failTree && key.substr(0, 12) == "CONFMGR.TREE") return setError(kWriteFailed);
    return TDbCtree::replace(keyNumber, file, key, keyLength, object, changerFile);
  }
  int append(std::int32_t file, std::string_view record) override {
    if (failLog && file == ConfMgrFuncCtree::kLogFile) return setError(kWriteFailed);
    return TDbCtree::append(file, record);
  }
  bool failTree = false;
  bool failLog = false;
};

class TreeChangeFailure : public ::testing::Test {
 protected:
  void SetUp() override {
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
    std::function<int()> run;
  } changes[] = {
      {"rename", [&] { return manager->renameConf(*art, VString("Painting")); }},
      {"move", [&] { return manager->moveConf(*music, *art); }},
      {"delete", [&] { return manager->deleteConf(*music); }},
      {"create", [&] { return manager->createConf(VString("Extra"), root.get(), VString()) ? 0 : manager->status(); }},
  };
  const std::vector<std::string> shape0{"HOME/Art", "HOME/Music"};
  int later = 0;
  for (bool tree : {true, false}) {
    for (const Change& change : changes) {
      std::string what = std::string(change.what) + (tree ? ", tree write fails" : ", log write fails");
      std::int32_t logged = manager->lastLogSeqno();
      store.failTree = tree;
      store.failLog = !tree;
      EXPECT_EQ(change.run(), kWriteFailed) << what;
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
      expected.insert(expected.begin() + 1, "HOME/" + name);
      EXPECT_EQ(stored(), expected) << what;
      ASSERT_EQ(manager->deleteConf(*made), 0) << what;
    }
  }
}

}  // namespace
