// Verifies the topic tree list: the line of a topic by display flags,
// state and depth; the wildcard filter on whole names; tree order with
// children of filtered topics, sorted order, the state mask and joined
// topics only; rebuilds that keep the first visible and the focus line on
// their topics; and lines that find their topics by handle, never holding
// a topic object that left the tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/windows/topiclists/topictree.h"
#include "tests/windows/windowshots.h"
#include "windows/topiclists/conftreebox.h"

namespace {

using namespace lists_test;

// These are bits, so a table row can join several of them with |. They have the type that
// TestTopic takes for its state.
constexpr std::uint16_t kJoined = kConfJoined, kHeld = kConfHeld, kUnread = kConfUnread;

// The box keeps a pointer to the dialog as its parent, so the dialog is declared first: members
// are built in that order and destroyed in reverse. Swapping the two would hand the box a dialog
// that does not exist yet.
struct Listed {
  explicit Listed(std::uint16_t flags, int height = 280)
      : dialog(nullptr, "Topics", 10, 10, 400, 300), box({10, 10, 380, height}, &dialog, 2, flags) {}
  VDialog dialog;
  ConfTreeBox box;
};

// The flags are sums: 1 shows the name, 2 the type, 4 the member mark, 8 the news with its hold,
// 16 the number. So 9 = 8 + 1 gives news without a type, and 43 = 32 + 8 + 2 + 1 lacks the 4 and
// shows no "Member". A level of depth puts four spaces in front.
TEST(ConfTreeBox, LineTextsByDisplayFlagsStateAndDepth) {
  struct Case {
    const char* name;
    std::uint16_t flags;
    std::int16_t type;
    std::uint16_t state;
    std::int16_t unread;
    int depth;
    const char* line;
  } cases[] = {
      {"joined public with news, all marks", 15, 1, kJoined | kUnread, 3, 1, "    Sales  [Public, Member, 3 appends]"},
      {"names and news at the top", 9, 1, kJoined | kUnread, 3, 0, "Sales  [3 appends]"},
      {"one new comment", 9, 1, kJoined | kUnread, 1, 0, "Sales  [1 append]"},
      {"held with news", 9, 2, kJoined | kUnread | kHeld, 2, 0, "Sales  [2 appends, on hold]"},
      {"held without news shows no hold", 15, 1, kJoined | kHeld, 0, 0, "Sales  [Public, Member]"},
      {"unjoined private", 15, 2, kUnread, 4, 0, "Sales  [Private]"},
      {"type 0 is never a member", 15, 0, kJoined | kUnread, 5, 0, "Sales  [Root]"},
      {"chat, joined, type and member only", 7, 3, kJoined, 0, 2, "        Sales  [Chat, Member]"},
      {"an unknown type adds nothing", 15, 7, 0, 0, 0, "Sales"},
      {"names only", 1, 1, kJoined | kUnread, 3, 0, "Sales"},
      {"number before the name", 17, 1, 0, 0, 1, "    42: Sales"},
      {"joined only keeps type and news", 43, 1, kJoined | kUnread, 2, 0, "Sales  [Public, 2 appends]"},
  };
  for (const Case& c : cases) {
    // The line text comes from the topic and the depth given, so no tree or box is needed here.
    // The number 42 shows up where flag 16 is set.
    TestTopic topic("Sales", 42, c.type, c.state, c.unread);
    EXPECT_EQ(ConfTreeBox::lineText(topic, c.depth, c.flags).str(), c.line) << c.name;
  }
}

// A pattern has to cover the name from end to end: "Sale" finds nothing because the "s" of "Sales"
// is left over, while "sale?" takes both spellings of it. "?" stands for exactly one character,
// and no topic has a name that short.
TEST(ConfTreeBox, TheFilterMatchesWholeNamesWithoutCase) {
  struct Case {
    const char* pattern;
    std::vector<std::string> listed;
  } cases[] = {
      {"", {"Sales", "sales", "Salt", "Sport"}},
      {"s*", {"Sales", "sales", "Salt", "Sport"}},
      {"Sale", {}},
      {"sale?", {"Sales", "sales"}},
      {"*l*", {"Sales", "sales", "Salt"}},
      {"SPORT", {"Sport"}},
      {"?", {}},
  };
  OwnedTree tree(makeTree({{0, new TestTopic("Sales", 2, 1)},
                           {0, new TestTopic("sales", 3, 1)},
                           {0, new TestTopic("Salt", 4, 1)},
                           {0, new TestTopic("Sport", 5, 1)}}));
  for (const Case& c : cases) {
    Listed l(1);
    VString pattern(c.pattern);
    // Filter and order are set while the box has no tree yet, so this also shows that they are
    // kept and used when the tree arrives.
    l.box.setFilter(&pattern);
    l.box.setAlphabetical(true);
    l.box.setTree(tree.get());
    std::vector<std::string> got = lines(l.box);
    // Both sides are sorted before they are compared, so the table says which topics are listed
    // and leaves open how "Sales" and "sales", which differ only in case, follow each other.
    std::sort(got.begin(), got.end());
    std::vector<std::string> want = c.listed;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << c.pattern;
  }
}

TEST(ConfTreeBox, TreeOrderSortedOrderStateMaskAndJoinedOnly) {
  // The outline makes the chain Sales, North, Depot and puts Admin beside Sales. Depot is neither
  // joined nor unread and Admin is not joined, so each narrowing below leaves a different set.
  OwnedTree tree(makeTree({{0, new TestTopic("Sales", 2, 1, kJoined)},
                           {1, new TestTopic("North", 3, 1, kJoined | kUnread, 2)},
                           {2, new TestTopic("Depot", 4, 1)},
                           {0, new TestTopic("Admin", 5, 2, kUnread, 1)}}));
  Listed l(1);
  EXPECT_EQ(l.box.count(), 0) << "no tree, no lines";
  l.box.setTree(nullptr);
  EXPECT_EQ(l.box.count(), 0);
  l.box.setTree(tree.get());
  // Admin was added last yet comes first: topics under one parent are listed by name, and children
  // follow their parent.
  EXPECT_EQ(lines(l.box), (std::vector<std::string>{"Admin", "Sales", "    North", "        Depot"}))
      << "the root is never listed";
  VString pattern("D*");
  // Setting the filter rebuilds the list at once. Depot matches while Sales and North above it do
  // not, and its eight spaces still come from its depth of 2 in the tree.
  l.box.setFilter(&pattern);
  EXPECT_EQ(lines(l.box), (std::vector<std::string>{"        Depot"})) << "a child of filtered topics keeps its depth";
  // Null takes the filter away again; otherwise the sorted list below would hold Depot alone.
  l.box.setFilter(nullptr);
  l.box.setAlphabetical(true);
  // Sorted order mixes the levels, so the lines carry no indentation.
  EXPECT_EQ(lines(l.box), (std::vector<std::string>{"Admin", "Depot", "North", "Sales"}));
  l.box.setTypeMask(kUnread);
  EXPECT_EQ(lines(l.box), (std::vector<std::string>{"Admin", "North"}));
  // A mask of 0 lets topics of any state through; Sales, which is not unread, could not return
  // below if the mask stayed.
  l.box.setTypeMask(0);
  l.box.setDisplayFlags(ConfTreeBox::kName | ConfTreeBox::kJoinedOnly, true);
  EXPECT_EQ(lines(l.box), (std::vector<std::string>{"North", "Sales"}));
  EXPECT_EQ(l.box.itemData(0), 3) << "a line's value is its topic's number";
}

TEST(ConfTreeBox, RebuildsKeepTheTopAndTheFocusLinesOnTheirTopics) {
  std::vector<Node> nodes;
  for (int i = 0; i < 40; ++i) {
    char name[8];
    // The leading zero makes name order equal number order, so line i shows topic i while nothing
    // is filtered. Without it "T10" would sort before "T2".
    std::snprintf(name, sizeof name, "T%02d", i);
    nodes.push_back({0, new TestTopic(name, 10 + i, 1, i % 2 ? kUnread : 0)});
  }
  auto made = makeTree({});
  // An outline must be written out as a braced list, so topics made in a loop are added to an
  // empty tree one by one, directly under its root.
  for (const Node& n : nodes) made->add(made->rootNode()->item, n.topic);
  OwnedTree tree(std::move(made));
  // The low box has room for just a part of the 40 lines, which a first visible line other than 0
  // requires.
  Listed l(1, 100);
  l.dialog.show();
  l.box.setTree(tree.get());
  ASSERT_EQ(l.box.count(), 40);
  l.box.setTopIndex(20);
  l.box.setCaretIndex(25);
  l.box.setSel(25, true);
  l.box.setSel(30, true);
  // Even topics drop out: T20 (the top) is gone, T25 (the focus) stays.
  l.box.setTypeMask(kUnread);
  ASSERT_EQ(l.box.count(), 20);
  EXPECT_EQ(l.box.text(l.box.caretIndex()).str(), "T25");
  EXPECT_EQ(l.box.selectedIndexes(), std::vector<int>{12}) << "only the focus line keeps its selection";
  l.box.setTopIndex(5);
  l.box.refresh();
  EXPECT_EQ(l.box.text(l.box.topIndex()).str(), "T11") << "the top line stays on its topic";
  l.box.setAlphabetical(true);
  EXPECT_EQ(l.box.topIndex(), 0) << "a change of order starts from the top";
}

TEST(ConfTreeBox, LinesFindTheirTopicsByHandleInTheTree) {
  OwnedTree tree(makeTree({{0, new TestTopic("Sales", 2, 1)}, {0, new TestTopic("News", 3, 1)}}));
  Listed l(1);
  l.box.setTree(tree.get());
  l.box.setSel(0, true);
  l.box.setSel(1, true);
  // The index counts the selected lines, from the top of the list. Both lines are selected here,
  // so 2 is one past the end and gives null.
  EXPECT_EQ(l.box.selectedTopicAt(0), tree.topic("News"));
  EXPECT_EQ(l.box.selectedTopicAt(1), tree.topic("Sales"));
  EXPECT_EQ(l.box.selectedTopicAt(2), nullptr);
  // The frame drops a topic from its tree while the line still shows it.
  delete tree.get()->remove(tree.topic("News"));
  // The line keeps the handle, and the topic is looked up in the tree on each request. A pointer
  // kept in the line would now lead to a deleted object.
  EXPECT_EQ(l.box.topicAt(0), nullptr) << "a line whose topic left the tree finds none";
  EXPECT_EQ(l.box.handleAt(0).itemNumber, 3);
  // The handles of selected lines come without a look into the tree, so the dropped topic still
  // counts.
  ASSERT_EQ(l.box.selectedHandles().size(), 2u);
  EXPECT_EQ(l.box.selectedHandles()[1].itemNumber, 2);
}

}  // namespace
