// Verifies that the tree record, written by archiving again only the topics
// that changed, holds exactly the bytes of archiving the whole tree afresh
// after every kind of change, and that a change archives a few topics, not
// the tree; and that kept records are dropped when the strings' changer
// makes them stale.
#include <gtest/gtest.h>

#include <functional>

#include "foundation/database/tdbctree.h"
#include "platform/views/core/varchiver.h"
#include "store/manager/confmgrfuncctree.h"
#include "store/manager/ttreeimages.h"
#include "store/topics/conference.h"
#include "store/topics/conffuncctree.h"
#include "store/topics/confshell.h"
#include "tests/store/support/conferencefixture.h"

namespace {

bool isTreeKey(std::string_view key) { return key.substr(0, key.find_last_not_of(' ') + 1) == "CONFMGR.TREE"; }

// A store that checks every write of the tree record: the bytes stored are
// read back, the tree is written again archived afresh, and the two records
// are compared.
class CheckingStore : public TDbCtree {
 public:
  using TDbCtree::replace;
  using TDbCtree::TDbCtree;
  int replace(std::int32_t keyNumber, std::int32_t file, std::string_view key, int keyLength, const VObject& object,
              std::int32_t changerFile) override {
    int code = TDbCtree::replace(keyNumber, file, key, keyLength, object, changerFile);
    auto* tree = dynamic_cast<Tree*>(const_cast<VObject*>(&object));
    if (code != 0 || !isTreeKey(key) || !tree) return code;
    std::unique_ptr<VString> written = getRec(keyNumber, file, key);
    tree->setNodeWriter(nullptr);
    code = TDbCtree::replace(keyNumber, file, key, keyLength, object, changerFile);
    std::unique_ptr<VString> fresh = getRec(keyNumber, file, key);
    ++checked;
    if (!written || !fresh || written->str() != fresh->str()) ++differing;
    return code;
  }
  int checked = 0;
  int differing = 0;
};

class TreeImages : public ::testing::Test {
 protected:
  void SetUp() override {
    here.attach(store);
    manager = std::make_unique<ConfMgrFuncCtree>(VString("CONFMGR"), &here.server, true);
    ASSERT_EQ(manager->status(), 0);
    root = manager->getRootConf();
    ASSERT_NE(root, nullptr);
    for (int i = 0; i < 30; ++i) {
      std::string name = "Topic " + std::to_string(10 + i);
      ASSERT_NE(manager->createConf(VString(name), root.get(), VString()), nullptr) << name;
    }
    art = manager->createConf(VString("Art"), root.get(), VString());
    ASSERT_NE(art, nullptr);
    oils = manager->createConf(VString("Oils"), art.get(), VString());
    ASSERT_NE(oils, nullptr);
  }
  Conference* held(const char* name) {
    Tree* tree = manager->tree();
    Conference* found = nullptr;
    tree->forEach([&](VObject*& item) {
      auto* topic = static_cast<Conference*>(item);
      if (topic->name().str() == name) found = topic;
      return found ? 0 : 1;
    });
    return found;
  }

  TestClock clock{1'000'000};
  Workstation here;
  TestDatabase db{"treeimages", &here.server};
  CheckingStore store{VString(db.parameterFile()), &here.server};
  std::unique_ptr<ConfMgrFuncCtree> manager;
  std::unique_ptr<Conference> root, art, oils;
};

TEST_F(TreeImages, TheRecordIsTheWholeTreeArchivedAfreshAfterEveryChange) {
  EXPECT_EQ(store.differing, 0) << "while the tree was made";
  auto make = [&](const char* name, Conference* under) {
    ASSERT_NE(manager->createConf(VString(name), under, VString()), nullptr) << name;
  };
  struct Step {
    const char* what;
    std::function<void()> change;
    std::size_t archived;  // topics archived afresh, the root among them, of 35
    int writes = 1;        // of the tree record, by either workstation
  } steps[] = {
      // The root, the new topic, and the first kept one, checked against
      // itself afresh.
      {"a topic first under the root", [&] { make("Aaa", root.get()); }, 3},
      {"a topic last under the root", [&] { make("Zzz", root.get()); }, 3},
      {"a topic under another", [&] { make("Pastels", art.get()); }, 3},
      {"a rename that moves the topic", [&] { ASSERT_EQ(manager->renameConf(*art, VString("Visual")), 0); }, 3},
      {"a move of a topic", [&] { ASSERT_EQ(manager->moveConf(*oils, *root), 0); }, 2},
      {"a move under a sibling",
       [&] {
         std::unique_ptr<Conference> zzz = manager->openConfByName(VString("Zzz"));
         ASSERT_EQ(manager->moveConf(*zzz, *art), 0);
       },
       2},
      {"a deletion", [&] { ASSERT_EQ(manager->deleteConf(*oils), 0); }, 2},
      {"each of a topic's own values changed in the tree, each followed by a rename of another",
       [&] {
         Conference* topic = held("Topic 20");
         ASSERT_NE(topic, nullptr);
         std::function<void()> changes[] = {[&] { topic->status = 5; }, [&] { topic->unreadCount = 7; },
                                            [&] { topic->order = 3; }, [&] { topic->kind = 2; }};
         int renames = 0;
         for (const auto& change : changes) {
           change();
           ASSERT_EQ(manager->renameConf(*art, VString(++renames % 2 ? "Art" : "Visual")), 0);
           EXPECT_EQ(store.differing, 0) << renames;
           EXPECT_EQ(manager->topicsArchived(), 4u) << renames;
         }
       },
       4, 4},
      {"the tree read again after another workstation's addition",
       [&] {
         ConfMgrFuncCtree other(VString("CONFMGR"), &here.server, false);
         std::unique_ptr<Conference> top = other.getRootConf();
         ASSERT_NE(other.createConf(VString("Elsewhere"), top.get(), VString()), nullptr);
         ASSERT_EQ(manager->readTree(), 0);
         make("Here", root.get());
       },
       // Also the topic whose values the stored tree no longer holds.
       5, 2},
  };
  for (const Step& step : steps) {
    int checked = store.checked;
    step.change();
    EXPECT_EQ(store.checked, checked + step.writes) << step.what;
    EXPECT_EQ(store.differing, 0) << step.what;
    EXPECT_EQ(manager->topicsArchived(), step.archived) << step.what;
  }
}

// Strings written shifted by a number of its own, as a changer of another
// kind or key would.
class ShiftingChanger : public VDataChanger {
 public:
  explicit ShiftingChanger(std::uint8_t shift) : shift_(shift) {}
  void setShift(std::uint8_t shift) { shift_ = shift; }
  std::uint16_t changeType() const override { return 0; }
  void setChangeType(std::uint16_t) override {}
  void putString(const char* text, std::uint32_t length, VArchiver& archive) override {
    for (std::uint32_t i = 0; i < length; ++i) archive.putByte(static_cast<std::uint8_t>(text[i] + shift_));
    archive.putByte(0);
  }
  void getString(char*, std::uint32_t, VArchiver&) override {}

 private:
  std::uint8_t shift_;
};

std::string archived(Tree& tree, TTreeImages* images, VDataChanger* changer) {
  VArchiver archive;
  if (changer) archive.setDataChanger(changer);
  if (images) images->begin(tree);
  archive.putObject(&tree);
  if (images) images->end(tree);
  return std::string(archive.buffer().begin(), archive.buffer().end());
}

TEST(TreeImagesAlone, KeptRecordsAreUsedOnlyWhereTheyHoldTheBytesOfAFreshArchive) {
  std::vector<std::unique_ptr<Conference>> items;
  // Topic 2 has no name: it comes first below the root, and its record
  // shows nothing of what the strings' changer does.
  auto topic = [&](std::int32_t number) {
    std::string name = number == 2 ? "" : "Topic " + std::to_string(number);
    items.push_back(
        std::make_unique<ConfFuncCtree>(nullptr, CHandle(number, 1, 2, 3), VString(name), false, VString()));
    return items.back().get();
  };
  auto tree = [&](const std::function<void(Tree&, Conference * root)>& more) {
    auto made = std::make_unique<Tree>();
    Conference* top = topic(1);
    made->add(nullptr, top);
    // The last one under the one before it: a branch below the root.
    for (std::int32_t n = 2; n <= 20; ++n) {
      Conference* parent = n == 20 ? items.back().get() : top;
      made->add(parent, topic(n));
    }
    more(*made, top);
    return made;
  };
  ShiftingChanger one(1), two(2);
  std::unique_ptr<Tree> plain = tree([](Tree&, Conference*) {});
  auto stray = std::make_unique<ConfShell>();
  std::unique_ptr<Tree> mixed = tree([&](Tree& t, Conference* top) { t.add(top, stray.get()); });
  std::unique_ptr<Tree> twice = tree([&](Tree& t, Conference* top) { t.add(top, items[items.size() - 5].get()); });
  struct Write {
    const char* what;
    Tree* tree;
    VDataChanger* changer;
    // Topics archived afresh: the root, the nameless topic and the first
    // kept one after it, checked against itself afresh; or all.
    std::size_t archived;
    std::function<void()> before = [] {};
  } writes[] = {
      {"the first write", plain.get(), &one, 20},
      {"the same tree again", plain.get(), &one, 3},
      {"another changer", plain.get(), &two, 20},
      {"again with that changer", plain.get(), &two, 3},
      {"the same changer writing strings otherwise", plain.get(), &two, 20, [&] { two.setShift(3); }},
      {"a tree with an item of another class", mixed.get(), &two, 21},
      {"a tree holding one item twice", twice.get(), &two, 21},
      {"the plain tree after those", plain.get(), &two, 3},
  };
  TTreeImages images;
  for (const Write& write : writes) {
    write.before();
    EXPECT_EQ(archived(*write.tree, &images, write.changer), archived(*write.tree, nullptr, write.changer))
        << write.what;
    EXPECT_EQ(images.archived(), write.archived) << write.what;
  }
}

}  // namespace
