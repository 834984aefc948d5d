// Verifies the tree: sorted children, lookups, moving and removing nodes,
// splitting and grafting, walks, and the stored form with parent links.
#include "foundation/tree.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/tinteger.h"
#include "platform/views/core/varchiver.h"
#include "platform/views/core/vowned.h"

namespace {

// A tree of TLong items the fixture owns.
class TreeTest : public ::testing::Test {
 protected:
  // The fixture keeps ownership and the tree gets a plain pointer, so tests can remove or split
  // nodes without deleting items. Each item sits in its own allocation, so its address stays the
  // same when the vector grows.
  TLong* item(int v) {
    items_.push_back(std::make_unique<TLong>(v));
    return items_.back().get();
  }
  // The cast is unchecked and relies on every item in these trees being a TLong.
  static std::vector<int> values(const VOrdCollect& list) {
    std::vector<int> out;
    for (VObject* o : list) out.push_back(static_cast<TLong*>(o)->value);
    return out;
  }
  // 0 with children 3 1 2; 2 has child 20 with child 200.
  void build() {
    // A null parent makes the item the root. The later adds find their parent by key, so each
    // parent has to be in the tree before its children.
    ASSERT_EQ(tree.add(nullptr, item(0)), 0);
    tree.add(&key(0), item(3));
    tree.add(&key(0), item(1));
    tree.add(&key(0), item(2));
    tree.add(&key(2), item(20));
    tree.add(&key(20), item(200));
  }
  // Makes a separate object to search with. Lookups compare values, not addresses, so a key never
  // has to be the stored item itself.
  TLong& key(int v) {
    keys_.push_back(std::make_unique<TLong>(v));
    return *keys_.back();
  }
  // Declared before items_ and therefore destroyed after them: the tree's destructor must not
  // touch the items.
  Tree tree;

 private:
  std::vector<std::unique_ptr<TLong>> items_, keys_;
};

TEST_F(TreeTest, ChildrenAreSortedAndLookupsSearchTheWholeTree) {
  build();
  EXPECT_EQ(tree.add(nullptr, item(9)), -1) << "a second root";
  EXPECT_EQ(tree.add(&key(77), item(9)), -1) << "absent parent";
  EXPECT_EQ(values(*tree.children(&key(0))), (std::vector<int>{1, 2, 3}));
  // The walk visits a node before its children and finishes one branch before the next sibling, so
  // 20 and 200 come ahead of 3.
  EXPECT_EQ(values(*tree.allItems()), (std::vector<int>{0, 1, 2, 20, 200, 3}));
  EXPECT_EQ(values(*tree.subtree(&key(2))), (std::vector<int>{2, 20, 200}));
  EXPECT_EQ(values(*tree.subtree(nullptr)), (std::vector<int>{0, 1, 2, 20, 200, 3}));
  // An absent key is treated like a null one and gives the whole tree, not an empty list. Callers
  // who need to know whether the key exists must look it up first.
  EXPECT_EQ(values(*tree.subtree(&key(99))), (std::vector<int>{0, 1, 2, 20, 200, 3}));
  // Depth counts the steps up to the root: 200, 20, 2, 0 makes 3. The root has 0, which leaves -1
  // free for an absent key.
  EXPECT_EQ(tree.depth(&key(200)), 3);
  EXPECT_EQ(tree.depth(&key(0)), 0);
  EXPECT_EQ(tree.depth(&key(99)), -1);
  EXPECT_EQ(static_cast<TLong*>(tree.parentItem(&key(20)))->value, 2);
  EXPECT_EQ(tree.parentItem(&key(0)), nullptr);
  // children() gives an empty list for an absent key, whereas subtree() gives null when the tree
  // has no nodes.
  EXPECT_TRUE(tree.children(&key(99))->isEmpty());
  EXPECT_TRUE(Tree::childItems(nullptr)->isEmpty());
  Tree empty;
  EXPECT_EQ(empty.subtree(nullptr), nullptr);
  EXPECT_EQ(empty.depth(&key(0)), -1);
}

TEST_F(TreeTest, RemovingANodeHandsItsChildrenToItsParent) {
  build();
  // With 25 present, the inherited 20 has to be sorted in between 3 and 25; appending it at the
  // end would break the order.
  tree.add(&key(0), item(25));
  VObject* removed = tree.remove(&key(2));
  ASSERT_NE(removed, nullptr);
  EXPECT_EQ(static_cast<TLong*>(removed)->value, 2);
  EXPECT_EQ(values(*tree.children(&key(0))), (std::vector<int>{1, 3, 20, 25}));
  EXPECT_EQ(tree.parentItem(&key(20)), tree.find(&key(0)));
  // The root has no parent to take over its children, so removing it would leave them without a
  // place.
  EXPECT_EQ(tree.remove(&key(0)), nullptr) << "a root with children stays";
  EXPECT_EQ(tree.remove(&key(99)), nullptr);
}

TEST_F(TreeTest, RemovingTheLastNodeEmptiesTheTree) {
  tree.add(nullptr, item(5));
  // A root without children can go, and the tree is then ready for a new root.
  EXPECT_NE(tree.remove(&key(5)), nullptr);
  EXPECT_TRUE(tree.isEmpty());
}

TEST_F(TreeTest, MoveTakesTheWholeBranchButNeverIntoItself) {
  build();
  // The new parent comes first and the node to move second: 2 goes below 3, and 200 ends up at
  // depth 4 by way of 3, 2 and 20.
  EXPECT_EQ(tree.move(&key(3), &key(2)), 0);
  EXPECT_EQ(tree.depth(&key(200)), 4);
  EXPECT_EQ(values(*tree.children(&key(3))), (std::vector<int>{2}));
  // 200 lies below 2, so this move would close a loop and cut the branch off from the root.
  EXPECT_EQ(tree.move(&key(200), &key(2)), -1) << "into its own branch";
  EXPECT_EQ(tree.move(&key(2), &key(2)), -1) << "under itself";
  EXPECT_EQ(tree.move(&key(1), &key(0)), -1) << "the root";
  EXPECT_EQ(tree.move(&key(99), &key(2)), -1);
  EXPECT_EQ(tree.depth(&key(200)), 4) << "refused moves change nothing";
}

TEST_F(TreeTest, SplitAndGraftMoveBranchesBetweenTrees) {
  build();
  std::unique_ptr<Tree> branch = tree.split(&key(2));
  ASSERT_NE(branch, nullptr);
  EXPECT_EQ(branch->rootNode()->parent, nullptr);
  // The branch is a tree in its own right, so depth now counts from 2 as its root.
  EXPECT_EQ(branch->depth(&key(2)), 0);
  EXPECT_EQ(tree.find(&key(20)), nullptr);
  EXPECT_EQ(tree.split(&key(99)), nullptr);

  std::unique_ptr<Tree> keep = std::move(branch);
  // graft() takes the pointer by reference and empties it only on success, so after a refusal the
  // caller can try another parent.
  EXPECT_EQ(tree.graft(&key(99), keep), -1);
  ASSERT_NE(keep, nullptr) << "a refused graft leaves the tree with the caller";
  EXPECT_EQ(tree.graft(&key(1), keep), 0);
  EXPECT_EQ(keep, nullptr);
  EXPECT_EQ(tree.depth(&key(200)), 4);

  Tree empty;
  // Splitting at the root hands over all nodes and leaves the original empty but usable.
  std::unique_ptr<Tree> whole = tree.split(&key(0));
  EXPECT_TRUE(tree.isEmpty());
  // A null parent key puts the grafted root at the top of an empty tree.
  EXPECT_EQ(empty.graft(nullptr, whole), 0);
  EXPECT_EQ(empty.depth(&key(200)), 4);
}

TEST_F(TreeTest, WalksStopOrSkipBranchesAsTheFunctionSays) {
  build();
  std::vector<int> seen;
  tree.forEach([&](VObject*& o) {
    int v = static_cast<TLong*>(o)->value;
    seen.push_back(v);
    // Returning 0 skips only what lies below the node: 20 and 200 are not visited, but the sibling
    // 3 still is.
    return v == 2 ? 0 : 1;
  });
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3}));
  int found = tree.walkUntil(
      nullptr, [](VObject* o) { return static_cast<TLong*>(o)->value >= 20 ? static_cast<TLong*>(o)->value : 0; });
  // The first nonzero result ends the walk and becomes its return value: 20 is reached before 200.
  EXPECT_EQ(found, 20);
  EXPECT_EQ(tree.walkUntil(nullptr, [](VObject*) { return 0; }), 0);
}

TEST_F(TreeTest, ResortAfterAKeyChanged) {
  build();
  static_cast<TLong*>(tree.find(&key(1)))->value = 10;
  // The node is looked up by its new value 10, since the old 1 no longer matches anything. The
  // whole sibling group is then sorted again.
  EXPECT_EQ(tree.resortSiblings(&key(10)), 0);
  EXPECT_EQ(values(*tree.children(&key(0))), (std::vector<int>{2, 3, 10}));
  EXPECT_EQ(tree.resortSiblings(&key(99)), -1);
  tree.add(&key(0), item(5));
  EXPECT_EQ(values(*tree.children(&key(0))), (std::vector<int>{2, 3, 5, 10})) << "added in place after the resort";

  // A stored tree whose items changed order without a resort is sorted at
  // its first addition.
  static_cast<TLong*>(tree.find(&key(2)))->value = 7;
  VArchiver a;
  a.putObject(&tree);
  a.rewind();
  std::unique_ptr<Tree> back = takeObjectOf<Tree>(a);
  ASSERT_NE(back, nullptr);
  // The siblings are sorted before 4 goes in. The new item comes from the heap like those read
  // from the archive, so destroyAll() can delete them all.
  back->add(&key(0), new TLong(4));
  EXPECT_EQ(values(*back->children(&key(0))), (std::vector<int>{3, 4, 5, 7, 10}));
  Tree::destroyAll(std::move(back));
}

TEST_F(TreeTest, ACopyHasTheShapeAndOrderWithItemsOfItsOwn) {
  build();
  // Out of order without a resort: the copy keeps the order as it is.
  static_cast<TLong*>(tree.find(&key(1)))->value = 10;
  // The function supplies one new item per node. Adding 1000 makes copied items distinguishable
  // from the originals, and 1010 ahead of 1002 shows that the copy did not sort.
  std::unique_ptr<Tree> copy = tree.copy(
      [](const VObject* item) -> VObject* { return new TLong(static_cast<const TLong*>(item)->value + 1000); });
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(values(*copy->allItems()), (std::vector<int>{1000, 1010, 1002, 1020, 1200, 1003}));
  EXPECT_EQ(copy->depth(&key(1200)), 3);
  EXPECT_TRUE(copy->findNode(nullptr, &key(1200))->parent->item->isEqual(&key(1020)));
  EXPECT_NE(copy->shape(), tree.shape());
  // Deletes the copied items along with the copy; the fixture's own are then read again to show
  // that they were not shared.
  Tree::destroyAll(std::move(copy));
  EXPECT_EQ(values(*tree.allItems()), (std::vector<int>{0, 10, 2, 20, 200, 3})) << "the original untouched";
  Tree empty;
  EXPECT_TRUE(empty.copy([](const VObject*) -> VObject* { return nullptr; })->isEmpty());
}

TEST(TreeOwned, DeleteBranchAndDestroyAllDeleteTheItems) {
  auto tree = std::make_unique<Tree>();
  tree->add(nullptr, new TLong(0));
  // These serve only as search keys. The tree's own items are allocated separately, because
  // deleteBranch() and destroyAll() delete them.
  TLong k0(0), k1(1), k2(2);
  tree->add(&k0, new TLong(1));
  tree->add(&k1, new TLong(2));
  // Node 1 goes together with its child 2, so a second attempt finds nothing and returns -1.
  EXPECT_EQ(tree->deleteBranch(&k1), 0);
  EXPECT_EQ(tree->find(&k2), nullptr);
  EXPECT_EQ(tree->deleteBranch(&k1), -1);
  Tree::destroyAll(std::move(tree));
}

TEST_F(TreeTest, StoredTreeKeepsShapeOrderAndParents) {
  build();
  VArchiver a;
  a.putObject(&tree);
  EXPECT_FALSE(a.isText()) << "the tree restores the archive's mode";
  a.rewind();
  std::unique_ptr<Tree> back = takeObjectOf<Tree>(a);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(values(*back->allItems()), (std::vector<int>{0, 1, 2, 20, 200, 3}));
  EXPECT_EQ(back->depth(&key(200)), 3);
  TreeNode* n200 = back->findNode(nullptr, &key(200));
  ASSERT_NE(n200, nullptr);
  EXPECT_TRUE(n200->parent->item->isEqual(&key(20)));
  // Three parent steps lead from 200 over 20 and 2 to 0, so the links hold at every level and not
  // just at the leaf.
  EXPECT_TRUE(n200->parent->parent->parent->item->isEqual(&key(0)));
  EXPECT_EQ(back->rootNode()->parent, nullptr);
  Tree::destroyAll(std::move(back));

  Tree empty;
  VArchiver e;
  e.putObject(&empty);
  e.rewind();
  // An empty tree is stored as an object and comes back as an empty tree, not as null.
  std::unique_ptr<Tree> none = takeObjectOf<Tree>(e);
  ASSERT_NE(none, nullptr);
  EXPECT_TRUE(none->isEmpty());
}

}  // namespace
