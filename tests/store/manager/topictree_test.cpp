// Verifies the topic tree: the root topic of a new database, creating,
// renaming, moving and deleting topics under the tree lock with their log
// entries, look-ups, the tree another workstation changed, the tree a user
// may open, four processes creating topics and taking ids at once, a
// workstation holding a stale tree, and workstations killed inside a change.
#include <gtest/gtest.h>

#include <unistd.h>

#include <set>

#include "foundation/tree.h"
#include "tests/store/support/installed.h"
#include "tests/support/child.h"
#include "store/topics/cinfo.h"
#include "store/topics/conference.h"
#include "store/records/conflog.h"
#include "store/manager/confmgrfuncctree.h"
#include "store/directory/tdirectory.h"

namespace {

// Works through the manager of this workstation's server. The helpers fetch a fresh answer from it
// on each call, so a test can compare the tree and the log before and after a change, or after
// another server from another() changed them.
class TopicTree : public InstalledServer {
 protected:
  ConfManager& manager() { return *server_->manager(); }
  // A null parent asks for a topic with no place in the tree, which the tests expect to be
  // refused. A refusal comes back as null, so a test can check the pointer alone.
  std::unique_ptr<Conference> create(const char* name, const Conference* parent) {
    return manager().createConf(VString(name), parent, VString());
  }
  // Gives the names in the order in which the manager lists the children. They are copied into
  // strings before deleteAll, because the topics handed out in the collection end there.
  std::vector<std::string> childNames(const Conference& topic) {
    std::vector<std::string> names;
    std::unique_ptr<VOrdCollect> children = manager().getChildConfs(topic);
    for (VObject* c : *children) names.push_back(static_cast<Conference*>(c)->name().str());
    children->deleteAll();
    return names;
  }
  // The change types logged after sequence number `after`.
  std::vector<std::int16_t> logTypes(std::int32_t after = 0) {
    // readLog takes the first number wanted and moves the variable on to the last entry read, so
    // it needs a variable of its own. With after = 0 the reading starts at entry 1, with after = 5
    // at entry 6.
    std::int32_t sequence = after + 1;
    std::unique_ptr<VOrdCollect> entries = manager().readLog(sequence);
    std::vector<std::int16_t> types;
    for (VObject* e : *entries) types.push_back(static_cast<ConfLog*>(e)->type);
    entries->deleteAll();
    return types;
  }
};

TEST_F(TopicTree, ANewDatabaseHoldsTheRootTopicOpenToEveryone) {
  std::unique_ptr<Conference> root = manager().getRootConf();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->name().str(), "HOME");
  EXPECT_EQ(root->number(), 1) << "the root takes the first id";
  std::unique_ptr<CInfo> info = root->getInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->kind, CInfo::kRoot);
  std::unique_ptr<TUser> supervisor = server_->directory()->findEntry(VString("SUP"));
  ASSERT_NE(supervisor, nullptr);
  // Topics and users draw their ids from one counter: the root took 1, so the supervisor, entered
  // next, has 2.
  EXPECT_EQ(supervisor->id().first, 2);
  std::vector<std::int16_t> types = logTypes();
  ASSERT_FALSE(types.empty());
  EXPECT_EQ(types[0], kLogAdd) << "the root's entry follows the start record";
  EXPECT_TRUE(childNames(*root).empty());
}

TEST_F(TopicTree, TopicsAreCreatedRenamedMovedAndDeleted) {
  std::unique_ptr<Conference> root = manager().getRootConf();
  // Taken after the database was set up, so that the comparison of log types below covers this
  // test's own changes and not the root's entry.
  std::int32_t before = manager().lastLogSeqno();
  auto news = create("News", root.get());
  auto sports = create("Sports", root.get());
  auto art = create("Art", root.get());
  ASSERT_NE(news, nullptr);
  ASSERT_NE(sports, nullptr);
  EXPECT_EQ(create("NEWS", root.get()), nullptr) << "names are unique ignoring case";
  EXPECT_EQ(create("Orphan", nullptr), nullptr) << "a second root";
  EXPECT_EQ(childNames(*root), (std::vector<std::string>{"Art", "News", "Sports"}));

  // Two sides of the same check: a name held by another topic is refused, but the topic being
  // renamed must not count as a clash with itself. The accepted rename also changes the caller's
  // object, as the next line shows.
  EXPECT_EQ(manager().renameConf(*art, VString("Sports")), -1) << "taken";
  EXPECT_EQ(manager().renameConf(*art, VString("ART")), 0) << "its own name in other letters";
  EXPECT_EQ(art->name().str(), "ART");
  EXPECT_EQ(manager().moveConf(*sports, *news), 0);
  EXPECT_EQ(childNames(*news), std::vector<std::string>{"Sports"});
  // Sports now lies under News, so putting News under Sports would make a ring cut off from the
  // root.
  EXPECT_EQ(manager().moveConf(*news, *sports), -1) << "into its own branch";

  // News still has Sports beneath it. Deleting it must hang Sports under the root rather than drop
  // the branch, so the root then lists ART and Sports.
  EXPECT_EQ(manager().deleteConf(*news), 0) << "though no user had records of the topic";
  EXPECT_EQ(childNames(*root), (std::vector<std::string>{"ART", "Sports"})) << "children move up";
  EXPECT_EQ(manager().getConfByNumber(news->number()), nullptr);
  EXPECT_EQ(manager().deleteConf(*root), -1) << "the root keeps its children";
  // Three creations, one rename, one move and one deletion make six entries. The five refused
  // calls (NEWS, Orphan, the rename to Sports, the move into the own branch, the deletion of the
  // root) must add none.
  EXPECT_EQ(logTypes(before), (std::vector<std::int16_t>{kLogAdd, kLogAdd, kLogAdd, kLogRename, kLogMove, kLogDelete}))
      << "refused changes write nothing";

  auto byName = manager().openConfByName(VString("sports"));
  ASSERT_NE(byName, nullptr);
  // The look-up ignores case and returns a topic bearing the caller's spelling, so identity has to
  // be checked with isEqual and not by comparing names.
  EXPECT_TRUE(byName->isEqual(sports.get()));
  EXPECT_EQ(byName->name().str(), "sports") << "as the caller wrote it";
  auto parent = manager().getParentConf(*sports);
  ASSERT_NE(parent, nullptr);
  EXPECT_TRUE(parent->isEqual(root.get()));
}

// A topic's name ends up in other users' toolbar scripts: the store holds
// no line end or other control character in one, made or renamed.
TEST_F(TopicTree, NamesWithControlCharactersAreRefused) {
  std::unique_ptr<Conference> root = manager().getRootConf();
  auto art = create("Art", root.get());
  ASSERT_NE(art, nullptr);
  std::int32_t before = manager().lastLogSeqno();
  // Line feed, carriage return, tab, delete and the code 1 each go through both ways a name can
  // enter, creation and renaming. In the fourth string the escape ends before the o, which is no
  // hexadecimal digit.
  for (const char* name : {"Lunch\nx = 1", "Lunch\rx = 1", "Tab\there", "Rub\x7Fout", "\x01"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(create(name, root.get()), nullptr);
    EXPECT_EQ(manager().renameConf(*art, VString(name)), -1);
    // A refused rename must leave the caller's object alone too, or it would show a name that the
    // store does not hold.
    EXPECT_EQ(art->name().str(), "Art");
  }
  EXPECT_EQ(childNames(*root), std::vector<std::string>{"Art"});
  EXPECT_EQ(manager().lastLogSeqno(), before) << "nothing logged";
}

TEST_F(TopicTree, AnotherWorkstationsChangesAreSeen) {
  std::unique_ptr<Conference> root = manager().getRootConf();
  auto other = another();
  // The root comes from this workstation's manager but serves as the parent in the other one's, so
  // the topic goes into the shared stored tree while this manager still holds what it read before.
  auto made = other->manager()->createConf(VString("Elsewhere"), root.get(), VString());
  ASSERT_NE(made, nullptr);
  // The manager had its tree in hand from getRootConf, without this topic. Finding it by number
  // proves that the manager noticed the change instead of answering from memory.
  auto seen = manager().getConfByNumber(made->number());
  ASSERT_NE(seen, nullptr) << "the tree is read again";
  EXPECT_EQ(seen->name().str(), "Elsewhere");
}

TEST_F(TopicTree, AUserSeesOnlyTheTopicsItMayOpen) {
  std::unique_ptr<Conference> root = manager().getRootConf();
  auto closed = create("Closed", root.get());
  auto inner = create("Inner", closed.get());
  ASSERT_NE(inner, nullptr);
  std::unique_ptr<CInfo> info = closed->getInfo();
  ASSERT_NE(info, nullptr);
  // Only Closed becomes private; Inner below it keeps the kind it was made with. The changed
  // record must be stored before the tree for Ann is asked for, and putInfo takes it over, so info
  // is not used again.
  info->kind = CInfo::kPrivate;
  ASSERT_EQ(closed->putInfo(std::move(info)), 0);
  auto ann = server_->directory()->getUser(VString("ANN"));
  ASSERT_NE(ann, nullptr);

  std::unique_ptr<Tree> tree = manager().accessibleTree(*ann);
  ASSERT_NE(tree, nullptr);
  std::vector<std::string> names;
  // The items still belong to the tree, so there is no deleteAll here as there is for
  // getChildConfs; destroyAll below ends the tree together with its topics.
  std::unique_ptr<VOrdCollect> items = tree->allItems();
  for (VObject* item : *items) names.push_back(static_cast<Conference*>(item)->name().str());
  EXPECT_EQ(names, (std::vector<std::string>{"HOME", "Inner"}))
      << "the open sub-topic hangs under its nearest open ancestor";
  // In the whole tree Inner lies at depth 2, below HOME (0) and Closed (1). With Closed left out
  // it moves up to depth 1.
  EXPECT_EQ(tree->depth(inner.get()), 1);
  Tree::destroyAll(std::move(tree));
  // Asked after destroyAll on purpose: if the tree for the user shared its topics with the
  // manager's tree, ending the one would have damaged the other.
  EXPECT_NE(manager().getConf(closed->handle()), nullptr) << "the manager keeps its whole tree";
}

TEST_F(TopicTree, FourWorkstationsCreateTopicsAndTakeIdsAtOnce) {
  // Taken before the children start, so that the entries read back later are exactly those written
  // while they ran.
  std::int32_t logStart = manager().lastLogSeqno();
  std::vector<Child> children;
  for (int p = 0; p < 4; ++p) {
    children.emplace_back([&](int toParent) {
      ScriptedMessageBoxes quiet;
      // Each process opens its own server, so the four meet only in the stored files and their
      // locks, as separate workstations do.
      auto server = another();
      std::unique_ptr<Conference> root = server->manager()->getRootConf();
      bool ok = root != nullptr;
      for (int i = 0; i < 25 && ok; ++i) {
        auto topic = server->manager()->createConf(VString("T" + std::to_string(p) + "-" + std::to_string(i)),
                                                   root.get(), VString());
        ok = topic != nullptr;
        // Taking eight ids between two creations mixes plain draws from the counter with those
        // made inside createConf. Per process that is 25 x 8 = 200 ids reported to the parent.
        for (int k = 0; k < 8 && ok; ++k) {
          std::int32_t id = server->nextObjectId();
          // An id of zero or less counts as a failure and ends both loops, since each of them also
          // tests ok. The process then exits with 1.
          ok = id > 0 && Child::tell(toParent, id);
        }
      }
      return ok ? 0 : 1;
    });
  }
  // A set drops repeats, so an id handed out twice would leave it smaller than 4 x 200 = 800. The
  // ids of the topics themselves are not reported and do not count here.
  std::set<std::int32_t> ids;
  for (Child& child : children) {
    std::int32_t id;
    while (child.read(id)) ids.insert(id);
    // Asked after the child's ids were read to the end, so that an exit code of 0 stands for a
    // complete report.
    EXPECT_EQ(child.wait(), 0);
  }
  EXPECT_EQ(ids.size(), 800u) << "every id handed out once";
  std::unique_ptr<Conference> root = manager().getRootConf();
  // 4 x 25 topics with names such as T0-0 and T3-24, which never clash. Fewer would mean that one
  // process stored its tree over a topic another had just added.
  EXPECT_EQ(childNames(*root).size(), 100u);

  std::set<std::int32_t> topics;
  std::unique_ptr<VOrdCollect> made = manager().getChildConfs(*root);
  for (VObject* c : *made) topics.insert(static_cast<Conference*>(c)->number());
  made->deleteAll();
  // The log holds exactly one Add per topic, in sequence order; a reader
  // from its stored position sees each once.
  std::int32_t sequence = logStart + 1;
  std::unique_ptr<VOrdCollect> entries = manager().readLog(sequence);
  ASSERT_NE(entries, nullptr);
  // A multiset keeps repeats: a topic logged twice gives a size of 101 here, while the set built
  // from it below would hide that.
  std::multiset<std::int32_t> added;
  for (VObject* e : *entries) {
    auto* entry = static_cast<ConfLog*>(e);
    if (entry->type == kLogAdd) added.insert(entry->id);
  }
  EXPECT_EQ(added.size(), 100u);
  EXPECT_EQ(std::set<std::int32_t>(added.begin(), added.end()), topics);
  // After the read, sequence stands at the last entry delivered, which must be the last one in the
  // log. A reader can keep this number and go on from the next.
  EXPECT_EQ(sequence, manager().lastLogSeqno());
  entries->deleteAll();
  // Reading from one past the end is the normal case of a reader that is up to date, and gives an
  // empty collection rather than null.
  std::unique_ptr<VOrdCollect> none = manager().readLog(++sequence);
  EXPECT_TRUE(none->isEmpty());
}

}  // namespace

#include "store/topics/confdata.h"

namespace {

TEST_F(TopicTree, UsersRecordsOfATopicGoWithTheTopic) {
  std::unique_ptr<Conference> root = manager().getRootConf();
  auto topic = create("Busy", root.get());
  auto keep = create("Kept", root.get());
  ASSERT_NE(topic, nullptr);
  auto ann = server_->directory()->getUser(VString("ANN"));
  ASSERT_NE(ann, nullptr);
  const std::int32_t annId = ann->id().first;
  // The supervisor (2), Ann, and an id the counter never handed out.
  for (std::int32_t id : {2, annId, 1000000}) {
    ConfData state(topic->handle());
    // The user's id serves as the value, so that a record read back shows whose it is and a mix-up
    // between the three would be noticed.
    state.lastRead = id;
    ASSERT_EQ(manager().putConfUserRec(state, THandle(id, 1, 1)), 0);
  }
  ConfData other(keep->handle());
  // A record of the same user under another topic, to show that the deletion goes by the topic and
  // does not take what else the user has.
  ASSERT_EQ(manager().putConfUserRec(other, THandle(annId, 1, 1)), 0);
  auto read = manager().getConfUserRec(topic->handle(), THandle(annId, 1, 1), true);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->lastRead, annId);
  // Built anew rather than read and altered. Storing it for the same topic and user must replace
  // the first record, so the next read gives 77 and not Ann's id.
  ConfData changed(topic->handle());
  changed.lastRead = 77;
  ASSERT_EQ(manager().putConfUserRec(changed, THandle(annId, 1, 1)), 0) << "replaced";
  EXPECT_EQ(manager().getConfUserRec(topic->handle(), THandle(annId, 1, 1), true)->lastRead, 77);

  // The deletion has to reach all three records. One for the id 1000000 would be missed by a walk
  // over the users in the directory or over the ids given out so far.
  EXPECT_EQ(manager().deleteConf(*topic), 0);
  for (std::int32_t id : {2, annId, 1000000}) {
    EXPECT_EQ(manager().getConfUserRec(topic->handle(), THandle(id, 1, 1), true), nullptr) << id;
  }
  EXPECT_NE(manager().getConfUserRec(keep->handle(), THandle(annId, 1, 1), true), nullptr)
      << "other topics keep theirs";
  // Removing a single user's record leaves the topic itself in place, unlike the deletion above,
  // which took the records along with their topic.
  EXPECT_EQ(manager().deleteConfUserRec(keep->handle(), THandle(annId, 1, 1)), 0);
  EXPECT_EQ(manager().getConfUserRec(keep->handle(), THandle(annId, 1, 1), true), nullptr);
}

}  // namespace

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "foundation/database/tdatabase.h"
#include "foundation/tinteger.h"
#include "platform/views/core/vbyteorder.h"
#include "tests/platform/isam/storedfiles.h"

namespace {

// A workstation's manager that lets something happen at a chosen moment of
// a change: before a log entry is written, after the tree lock is let go,
// or before a deleted topic's data is removed.
class WatchedManager : public ConfMgrFuncCtree {
 public:
  using ConfMgrFuncCtree::ConfMgrFuncCtree;
  // The hook runs before the entry is written, so a process that dies in it leaves the log without
  // a word of the change.
  int logChange(std::int32_t id, std::int16_t type) override {
    if (beforeLog) beforeLog(id, type);
    return ConfMgrFuncCtree::logChange(id, type);
  }
  // The lock is released first and the hook called after, so another process can take the tree
  // lock while the hook waits for it. In the reverse order the two would wait for each other.
  int unlockTree() override {
    int result = ConfMgrFuncCtree::unlockTree();
    // The hook is meant for a single unlock, so it is moved out of the member before it is called.
    // An empty one tests false and is skipped.
    if (std::function<void()> once = std::move(afterUnlock)) once();
    return result;
  }
  // Reached from deleteConf when the tree and the log already tell of the deletion, but the
  // topic's data is still there.
  int removeConfUserRecs(Conference& topic) override {
    if (beforeRemoval) beforeRemoval(topic.number());
    return ConfMgrFuncCtree::removeConfUserRecs(topic);
  }
  // Called for whatever type of entry is about to be written, so a hook that waits for one kind of
  // change has to check the type itself.
  std::function<void(std::int32_t, std::int16_t)> beforeLog;
  std::function<void()> afterUnlock;
  std::function<void(std::int32_t)> beforeRemoval;
};

// Ends this process at once, as a workstation switched off: nothing is
// committed, closed or unlocked on the way out.
[[noreturn]] void dieReporting(int fd, std::int32_t topic) {
  // The topic's id has to be sent first, since nothing after the signal is sure to run. The parent
  // needs it to look for what was left behind.
  Child::tell(fd, topic);
  kill(getpid(), SIGKILL);
  // SIGKILL cannot be caught, but the compiler does not know that kill ends this process, and a
  // noreturn function must not come back. _exit runs no destructors or exit handlers either.
  _exit(1);
}

std::string topicKey(std::int32_t topic, char letter) { return vBigEndian(static_cast<std::uint32_t>(topic)) + letter; }

class TopicTreeBetweenWorkstations : public TopicTree {
 protected:
  // The name CONFMGR begins the keys of the stored tree and its version, so this manager works on
  // the same tree as the server's own. It keeps using the server passed in, which must therefore
  // outlive it.
  std::unique_ptr<WatchedManager> watched(ServerFunc& server) {
    return std::make_unique<WatchedManager>(VString("CONFMGR"), &server, false);
  }
  // The log entries of one topic after sequence number `after`.
  std::vector<std::int16_t> loggedFor(ConfManager& reader, std::int32_t topic, std::int32_t after) {
    std::int32_t sequence = after + 1;
    std::unique_ptr<VOrdCollect> entries = reader.readLog(sequence);
    std::vector<std::int16_t> types;
    if (!entries) return types;
    for (VObject* e : *entries) {
      if (static_cast<ConfLog*>(e)->id == topic) types.push_back(static_cast<ConfLog*>(e)->type);
    }
    entries->deleteAll();
    return types;
  }
  bool topicDataLeft(ServerFunc& server, std::int32_t topic) {
    bool records = false;
    for (char letter : {'I', 'S'})
      records = records || server.database()->getRec(4, 3, topicKey(topic, letter)) != nullptr;
    for (const char* file : {"B", "D"}) {
      records = records || storedfiles::exists(dir_, file + std::to_string(topic) + ".CTD");
    }
    return records;
  }
};

TEST_F(TopicTreeBetweenWorkstations, AStaleWorkstationNeverStoresOverAnothersTopic) {
  std::unique_ptr<Conference> root = manager().getRootConf();
  auto art = create("Art", root.get());
  auto music = create("Music", root.get());
  ASSERT_NE(music, nullptr);

  // Workstation B, another process, makes a topic when told to.
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  Child b([&](int done) {
    ScriptedMessageBoxes quiet;
    char c = 0;
    // Blocks until A writes its byte. B opens its server only afterwards, so it does not touch the
    // store before A has moved its topic.
    bool ok = read(go[0], &c, 1) == 1;
    auto server = another();
    std::unique_ptr<Conference> home = server->manager()->getRootConf();
    ok = ok && home && server->manager()->createConf(VString("FromB"), home.get(), VString()) != nullptr;
    // An answer is sent after a failure too, because A sits in its hook waiting for it and would
    // learn nothing of what went wrong.
    ok = Child::tell(done, ok ? 'y' : 'n') && ok;
    return ok ? 0 : 1;
  });
  // Workstation A moves a topic; the moment it lets the tree lock go, B
  // makes its topic, and A then renames one from the tree it holds.
  auto serverA = another();
  std::unique_ptr<WatchedManager> a = watched(*serverA);
  std::int32_t before = a->getSequence();
  char answer = 0;
  // Runs inside A's moveConf, once the lock is free, and holds A there until B has finished. A
  // failed ASSERT leaves just this lambda, which is why the answer is checked again after the
  // move.
  a->afterUnlock = [&] {
    ASSERT_EQ(write(go[1], "g", 1), 1);
    ASSERT_TRUE(b.read(answer));
  };
  ASSERT_EQ(a->moveConf(*music, *art), 0);
  int status = b.wait();
  ASSERT_EQ(answer, 'y');
  ASSERT_EQ(status, 0);
  // The move raises the version by one and B's creation by one more, so it must have reached at
  // least before + 2.
  EXPECT_GT(a->getSequence(), before + 1) << "both changes raised the tree's version";
  // A last stored its tree before B's topic existed. Unless it reads the tree again under the
  // lock, this rename would store that older tree and FromB would be lost.
  ASSERT_EQ(a->renameConf(*art, VString("Painting")), 0);

  auto fresh = another();
  std::unique_ptr<Conference> fromB = fresh->manager()->openConfByName(VString("FromB"));
  ASSERT_NE(fromB, nullptr) << "B's topic is still in the stored tree";
  std::unique_ptr<Conference> home = fresh->manager()->getRootConf();
  std::vector<std::string> names;
  std::unique_ptr<VOrdCollect> children = fresh->manager()->getChildConfs(*home);
  for (VObject* c : *children) names.push_back(static_cast<Conference*>(c)->name().str());
  children->deleteAll();
  // Music was moved under Art, now called Painting, so it is not among the root's children. FromB
  // beside Painting shows that the changes of both workstations survived.
  EXPECT_EQ(names, (std::vector<std::string>{"FromB", "Painting"}));
  EXPECT_NE(a->getConf(fromB->handle()), nullptr) << "A reads the tree B changed";
  close(go[0]), close(go[1]);
}

TEST_F(TopicTreeBetweenWorkstations, AWorkstationKilledInAChangeLeavesTreeAndLogAgreeingAndNothingBehind) {
  std::unique_ptr<Conference> root = manager().getRootConf();
  // Made by a workstation gone since, so that no one has its files open.
  auto doomed = another()->manager()->createConf(VString("Doomed"), root.get(), VString());
  auto kept = create("Kept", root.get());
  ASSERT_NE(doomed, nullptr);
  ASSERT_NE(kept, nullptr);
  struct Case {
    const char* change;
    // Must end the process before it returns. The descriptor leads to the parent, which waits for
    // the topic's id on it.
    std::function<void(WatchedManager&, int fd)> killedDuring;
    bool inTree;
    std::int16_t logged;  // what the log says of the topic: 0 nothing
  } cases[] = {
      {"making a topic, before its log entry",
       [&](WatchedManager& m, int fd) {
         m.beforeLog = [fd](std::int32_t topic, std::int16_t type) {
           // Creating Half is interrupted at its Add entry. At that point its data exists but no
           // log entry does, so other workstations must not see the topic.
           if (type == kLogAdd) dieReporting(fd, topic);
         };
         std::unique_ptr<Conference> home = m.getRootConf();
         m.createConf(VString("Half"), home.get(), VString());
       },
       false, 0},
      {"deleting a topic, before its data is removed",
       [&](WatchedManager& m, int fd) {
         // By this time the deletion is in the tree and the log, so for others the topic is gone
         // although its records and files remain.
         m.beforeRemoval = [fd](std::int32_t topic) { dieReporting(fd, topic); };
         m.deleteConf(*doomed);
       },
       false, kLogDelete},
  };
  int made = 0;
  for (const Case& c : cases) {
    // Taken anew for each case, since the earlier case and its clean-up wrote entries of their
    // own.
    std::int32_t logBefore = manager().lastLogSeqno();
    Child child([&](int toParent) {
      ScriptedMessageBoxes quiet;
      auto server = another();
      std::unique_ptr<WatchedManager> m = watched(*server);
      c.killedDuring(*m, toParent);
      // Reached only if the hook never fired. The parent then sees the exit code 2 in place of the
      // signal and the case fails.
      return 2;
    });
    std::int32_t topic = 0;
    ASSERT_TRUE(child.read(topic)) << c.change;
    // wait reports a process ended by a signal as the negative signal number, which sets it apart
    // from an ordinary exit code.
    ASSERT_EQ(child.wait(), -SIGKILL) << c.change;

    // Every other workstation sees what the log tells it of, and only that.
    auto other = another();
    EXPECT_EQ(other->manager()->getConfByNumber(topic) != nullptr, c.inTree) << c.change;
    std::vector<std::int16_t> logged = loggedFor(*other->manager(), topic, logBefore);
    EXPECT_EQ(logged, c.logged ? std::vector<std::int16_t>{c.logged} : std::vector<std::int16_t>{}) << c.change;
    ASSERT_TRUE(topicDataLeft(*other, topic)) << c.change << ": the dead workstation left the topic's data";

    // The next change under the tree lock removes what nothing refers to.
    std::unique_ptr<Conference> home = other->manager()->getRootConf();
    // The new topic itself does not matter; creating it is the change that sweeps up. The counter
    // gives After1 and After2, because a repeated name would be refused.
    ASSERT_NE(other->manager()->createConf(VString("After" + std::to_string(++made)), home.get(), VString()), nullptr);
    EXPECT_FALSE(topicDataLeft(*other, topic)) << c.change;
  }
  // The counterpart to the checks above: a sweep that removed the data of living topics as well
  // would pass those and fail here.
  EXPECT_TRUE(topicDataLeft(*server_, kept->number())) << "a live topic keeps its data";
}

TEST_F(TopicTree, ATreeRecordCutShortIsNeverTakenForASmallerTreeNorWrittenOver) {
  std::unique_ptr<Conference> root = manager().getRootConf();
  auto alpha = create("Alpha", root.get());
  auto beta = create("Beta", root.get());
  ASSERT_NE(beta, nullptr);
  TDatabase& db = *server_->database();
  std::string key = "CONFMGR.TREE";
  // Keys in this file are 40 characters long and filled with blanks, so the 12 letters of the name
  // are followed by 28 blanks.
  key.resize(40, ' ');
  // Read while the tree holds Alpha and Beta, before Gamma is added, because its length tells
  // where to cut the larger record.
  std::unique_ptr<VString> two = db.getRec(2, 1, key);
  ASSERT_NE(create("Gamma", root.get()), nullptr);
  std::unique_ptr<VString> three = db.getRec(2, 1, key);
  ASSERT_NE(two, nullptr);
  ASSERT_NE(three, nullptr);
  // The record of three topics, ending where the third one's branch begins.
  std::string cut = three->str().substr(0, two->str().size());
  // updateRec is given no key, so the record it is to write has to be fetched for update just
  // before.
  ASSERT_NE(db.getUpdateRec(2, 1, key), nullptr);
  ASSERT_EQ(db.updateRec(1, cut), 0);

  std::size_t boxes = boxes_.boxes.size();
  auto other = another();
  ConfManager& m = *other->manager();
  EXPECT_EQ(m.getRootConf(), nullptr) << "no tree rather than one without Gamma";
  EXPECT_EQ(m.getConf(alpha->handle()), nullptr);
  // The caller still holds a root from before the damage. Having a valid parent in hand must not
  // be enough to create a topic when the manager has no tree to put it in.
  EXPECT_EQ(m.createConf(VString("Delta"), root.get(), VString()), nullptr);
  EXPECT_EQ(m.renameConf(*alpha, VString("Aleph")), -1);
  EXPECT_EQ(m.moveConf(*beta, *alpha), -1);
  EXPECT_EQ(m.deleteConf(*beta), -1);
  // Compared byte for byte with the shortened record: four refused changes must have left it as it
  // was, so that the damage can still be repaired.
  std::unique_ptr<VString> after = db.getRec(2, 1, key);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->str(), cut) << "nothing was written over the damaged tree";
  // The two look-ups and four changes above each needed the tree, yet they add one box in total to
  // those counted before.
  ASSERT_EQ(boxes_.boxes.size(), boxes + 1) << "shown once, however often it is read";
  EXPECT_NE(boxes_.boxes.back().text.find("corrupted"), std::string::npos);
  std::ifstream log(dir_ / "TDBERROR.LOG");
  std::string lines((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(lines.find("readTree"), std::string::npos);

  // A tree stored anew, under a new version, is read again.
  ASSERT_NE(db.getUpdateRec(2, 1, key), nullptr);
  ASSERT_EQ(db.updateRec(1, three->str()), 0);
  std::string version = "CONFMGR.SEQUENCE";
  version.resize(40, ' ');
  TLong stored;
  ASSERT_NE(db.get(2, 1, version, 40, &stored, 0), nullptr);
  // The version is a record of its own, which the direct write of the tree left as it was. Raising
  // it by one does what a change through a manager would have done, and tells m that there is
  // something new to read.
  ASSERT_EQ(db.replace(2, 1, version, 40, TLong(stored.value + 1), 0), 0);
  std::unique_ptr<Conference> back = m.getRootConf();
  ASSERT_NE(back, nullptr);
  std::unique_ptr<VOrdCollect> children = m.getChildConfs(*back);
  // Alpha, Beta and Gamma. Delta was refused and must not turn up once the tree is whole again.
  EXPECT_EQ(children->count(), 3u);
  children->deleteAll();
}

}  // namespace

namespace {

// Counts line ends, so that two calls show how many lines were added between them. A log that does
// not exist yet reads as empty and gives 0.
std::size_t errorLogLines(const std::filesystem::path& dir) {
  std::ifstream log(dir / "TDBERROR.LOG");
  std::string lines((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), '\n'));
}

// A topic left marked by a workstation that died making it: the sweep of the
// next change removes what there is of it, and what the dead workstation
// never made is missing as expected, which is nothing to log.
TEST_F(TopicTree, TheSweepOfALeftTopicLogsOnlyWhatIsWrong) {
  std::unique_ptr<Conference> root = manager().getRootConf();
  auto& m = static_cast<ConfMgrFuncCtree&>(manager());
  struct Case {
    const char* left;
    bool made;     // its data was made before the workstation died
    bool damaged;  // and its comment file is unusable since
    // Whether the sweep is expected to write to the error log.
    bool logged;
  } cases[] = {
      {"nothing made", false, false, false},
      {"its data made", true, false, false},
      {"its comment file damaged", true, true, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Takes an id from the counter without making a topic, which is the state of a creation that
    // had got no further than that.
    std::unique_ptr<CHandle> handle = server_->newCHandle();
    ASSERT_NE(handle, nullptr);
    const std::int32_t topic = handle->itemNumber;
    if (c.made) {
      // Made by a workstation gone since, so that no one has its files open.
      auto gone = another();
      auto& maker = static_cast<ConfMgrFuncCtree&>(*gone->manager());
      // Makes the topic's data but does not enter it in the tree, so nothing there refers to it
      // and the sweep may remove it.
      ASSERT_NE(maker.createConfObject(*handle, VString("Left"), VString()), nullptr) << c.left;
    }
    const std::string comments = "B" + std::to_string(topic) + ".CTD";
    if (c.damaged) storedfiles::damage(dir_, comments);
    ASSERT_EQ(m.markPending(topic), 0) << c.left;
    // Counted after the damage and the mark, so that the difference below comes from the sweep
    // alone.
    std::size_t before = errorLogLines(dir_);
    std::size_t boxes = boxes_.boxes.size();

    // The creation has to succeed in all three cases: leftovers that cannot be removed cleanly
    // must not keep users from making topics.
    ASSERT_NE(create(("After" + std::to_string(++n)).c_str(), root.get()), nullptr) << c.left;
    std::size_t lines = errorLogLines(dir_) - before;
    if (c.logged) {
      EXPECT_GT(lines, 0u) << c.left;
      std::ifstream log(dir_ / "TDBERROR.LOG");
      std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
      // A line of any kind is not enough. It must name the file, for topic 7 B7.CTD, so that
      // whoever reads the log knows which one is unusable.
      EXPECT_NE(text.find(comments), std::string::npos) << c.left << ": the log names the damaged file";
    } else {
      EXPECT_EQ(lines, 0u) << c.left;
    }
    EXPECT_EQ(boxes_.boxes.size(), boxes) << c.left << ": the sweep shows no box";
  }
}

}  // namespace
