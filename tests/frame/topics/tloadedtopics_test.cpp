// Verifies the loaded topics of a logged-in user over a real database:
// finding a topic by handle and by name in any case, the children a topic
// window shows with and without Joined Only, the next topic with new
// comments (held topics last, wrapping round), and adding and dropping a
// topic in the list and the tree together.
#include <gtest/gtest.h>

#include "foundation/tree.h"
#include "frame/topics/tloadedtopics.h"
#include "platform/views/core/vcollect.h"
#include "store/manager/confmanager.h"
#include "store/topics/conference.h"
#include "tests/frame/framedoubles.h"

namespace {

using namespace frame_test;

// The topics are made through the server's manager, while the tests read them back through the
// frame's loaded topics. The tests therefore see what the frame loaded, not the objects made here.
class LoadedTopics : public FrameOnDatabase {
 protected:
  // The root topic holds Lunch (with Soup under it) and Sport.
  void beforeFrame() override {
    ConfManager& m = *server->manager();
    std::unique_ptr<Conference> root = m.getRootConf();
    // The ASSERT lines return only from this function. Lunch is checked before it serves as the
    // parent of Soup.
    std::unique_ptr<Conference> lunch = m.createConf(VString("Lunch"), root.get(), VString("TESTER"));
    ASSERT_TRUE(lunch);
    ASSERT_TRUE(m.createConf(VString("Soup"), lunch.get(), VString("TESTER")));
    ASSERT_TRUE(m.createConf(VString("Sport"), root.get(), VString("TESTER")));
  }
  TLoadedTopics& topics() { return frame->loadedTopics(); }
  Conference* named(const char* name) { return topics().findByName(VString(name)); }
  // A null list and an empty one both give an empty vector, since the loop tests the pointer
  // before count(). A test that cares about the difference must compare the pointer itself.
  static std::vector<std::string> names(const std::unique_ptr<VOrdCollect>& list) {
    std::vector<std::string> out;
    for (std::size_t i = 0; list && i < list->count(); ++i)
      out.push_back(static_cast<Conference*>(list->at(i))->name().str());
    return out;
  }
};

TEST_F(LoadedTopics, FindsByHandleAndByNameInAnyCase) {
  Conference* lunch = named("lUNCH");
  ASSERT_NE(lunch, nullptr);
  EXPECT_EQ(lunch->name().str(), "Lunch");
  // Pointers are compared, not names: both lookups must lead to the same loaded object.
  EXPECT_EQ(topics().find(lunch->handle()), lunch);
  EXPECT_TRUE(topics().contains(lunch));
  EXPECT_EQ(named("Dinner"), nullptr);
}

TEST_F(LoadedTopics, ChildrenWithAndWithoutJoinedOnly) {
  // The tree has a node of its own above the root topic, so the root topic is the item of that
  // node's first child.
  Conference* root = static_cast<Conference*>(topics().tree()->rootNode()->childAt(0)->item);
  Conference* lunch = named("Lunch");
  Conference* soup = named("Soup");
  ASSERT_TRUE(root && lunch && soup);
  // The joined bits are set by hand, so the result does not depend on what creating the topics
  // left in them: Lunch is out, Soup and Sport are in.
  lunch->status &= ~kConfJoined;
  soup->status |= kConfJoined;
  named("Sport")->status |= kConfJoined;
  EXPECT_EQ(names(topics().visibleChildren(root, false)), (std::vector<std::string>{"Lunch", "Sport"}));
  // Soup takes the place of its parent Lunch and so comes before Sport. Without the filter, Soup
  // is missing because it is not a direct child of the root.
  EXPECT_EQ(names(topics().visibleChildren(root, true)), (std::vector<std::string>{"Soup", "Sport"}))
      << "a topic not joined gives its own children";
  // A topic with no children gives null, not an empty list. names() would hide that, so the
  // pointer is compared directly.
  EXPECT_EQ(topics().visibleChildren(soup, false), nullptr);
}

TEST_F(LoadedTopics, TheNextUpdatedPutsHeldTopicsLastAndWraps) {
  Conference* lunch = named("Lunch");
  Conference* soup = named("Soup");
  Conference* sport = named("Sport");
  // Both bits are cleared in every loaded topic first, so only the ones set below can decide the
  // order.
  for (Conference* topic : topics().list()) topic->status &= ~(kConfUnread | kConfHeld);
  EXPECT_EQ(topics().nextUpdated(nullptr), nullptr);
  EXPECT_FALSE(topics().anyUnread());
  // Lunch stands before Sport in the list, but its held bit moves it behind: the round is Sport,
  // Lunch, Sport.
  lunch->status |= kConfUnread | kConfHeld;
  sport->status |= kConfUnread;
  EXPECT_EQ(topics().nextUpdated(nullptr), sport) << "the held topic comes last";
  EXPECT_EQ(topics().nextUpdated(sport), lunch);
  EXPECT_EQ(topics().nextUpdated(lunch), sport) << "round to the front";
  // Soup has nothing new itself, yet it is still a valid place to start from.
  EXPECT_EQ(topics().nextUpdated(soup), sport);
  EXPECT_TRUE(topics().anyUnread());
}

TEST_F(LoadedTopics, AddingAndDroppingKeepListAndTreeTogether) {
  Conference* sport = named("Sport");
  ASSERT_NE(sport, nullptr);
  ConfManager& m = *server->manager();
  std::unique_ptr<Conference> tennis = m.createConf(VString("Tennis"), sport, VString("TESTER"));
  ASSERT_TRUE(tennis);
  // The clone keeps the handle for lookups, because tennis is moved away below and the loaded
  // topic is dropped later.
  std::unique_ptr<Conference> key = tennis->clone();
  EXPECT_EQ(topics().find(key->handle()), nullptr) << "not loaded yet";
  Conference* added = topics().add(sport, std::move(tennis));
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(topics().list().back(), added);
  EXPECT_EQ(topics().tree()->parentItem(added), sport);
  // Golf is in the store but not loaded: nothing goes under it.
  std::unique_ptr<Conference> golf = m.createConf(VString("Golf"), sport, VString("TESTER"));
  ASSERT_TRUE(golf);
  std::unique_ptr<Conference> putt = m.createConf(VString("Putt"), golf.get(), VString("TESTER"));
  ASSERT_TRUE(putt);
  std::size_t before = topics().list().size();
  // A refused add returns null and must leave the list at its old length.
  EXPECT_EQ(topics().add(golf.get(), std::move(putt)), nullptr);
  EXPECT_EQ(topics().list().size(), before);
  EXPECT_EQ(topics().find(added->handle()), added) << "found by its handle once added";
  topics().drop(added);
  EXPECT_EQ(topics().list().size(), before - 1);
  EXPECT_EQ(topics().find(key->handle()), nullptr) << "not found once dropped";
  EXPECT_EQ(topics().findByName(VString("Tennis")), nullptr);
  // The search uses the clone, so it needs no pointer to the dropped topic.
  EXPECT_EQ(topics().tree()->find(key.get()), nullptr) << "gone from the tree too";
}

}  // namespace
