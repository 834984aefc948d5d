// The tree of topics.
#include "foundation/tree.h"

#include <atomic>

#include "platform/views/core/varchiver.h"
#include "platform/views/core/vowned.h"

// Keeps objects in a tree whose siblings stand in the order of their items' compare, and archives
// that tree. An item is looked up with findNode, a depth-first search. The nodes belong to the
// tree; items are deleted only where freeNodes is told to. Adding, moving or taking out nodes
// draws a fresh shape number from one shared counter. While a tree is archived, a thread-local
// pointer carries its node writer down to the nodes.
TreeNodeWriter::~TreeNodeWriter() = default;

namespace {
// The writer of the tree being archived on this thread: the archive calls
// each node's putTo, which knows no tree.
thread_local TreeNodeWriter* tNodeWriter = nullptr;
}  // namespace

// A node owns the nodes below it, never the items.
TreeNode::~TreeNode() {
  // The whole branch goes with a node, so whoever wants to keep the children must empty the list
  // first, as detach does.
  for (VObject* child : children) delete child;
}

int TreeNode::compare(const VObject* other) const {
  if (!item || !other || !other->isKindOf(TreeNode::classRecord())) return 1;
  return item->compare(static_cast<const TreeNode*>(other)->item);
}

void TreeNode::putTo(VArchiver& archive) const {
  // A writer that answers false must have written nothing, since putBody then writes the whole
  // body.
  if (!tNodeWriter || !tNodeWriter->putNode(archive, *this)) putBody(archive);
}

void TreeNode::putBody(VArchiver& archive) const {
  archive.putObject(item);
  archive.putObject(&children);
}

void TreeNode::getFrom(VArchiver& archive) {
  item = archive.getObject();
  // childrenSorted is not set here; on a new node it is false, so the first addChild checks the
  // stored order.
  archive.getObject(&children);
  // Only nodes belong in a children list: an entry that reads as anything
  // else is a lost branch, and a tree that lost one is damaged, not smaller.
  for (std::size_t i = children.count(); i-- > 0;) {
    VObject* child = children.at(i);
    if (child && child->isKindOf(TreeNode::classRecord())) {
      static_cast<TreeNode*>(child)->parent = this;
    } else {
      children.removeAt(i);
      delete child;
      archive.markBad();
    }
  }
}

V_REGISTER(TreeNode, "TreeNode", vCreate<TreeNode>, &VObject::classRecord());

namespace {
// One counter for all trees, atomic so that trees on different threads cannot draw the same
// number.
std::atomic<std::uint64_t> gShapes{0};
}  // namespace

Tree::Tree() { reshaped(); }

Tree::Tree(VObject* item) : root_(new TreeNode(item)) { reshaped(); }

void Tree::reshaped() { shape_ = ++gShapes; }

Tree::~Tree() { freeNodes(root_, false); }

// Takes each child off the list before freeing it, so that ~TreeNode finds nothing to delete a
// second time. The node's own parent is not told: the caller unlinks the branch first, as
// deleteBranch does.
void Tree::freeNodes(TreeNode* node, bool items) {
  if (!node) return;
  reshaped();
  for (std::size_t i = node->children.count(); i-- > 0;) {
    auto* child = node->childAt(i);
    node->children.removeAt(i);
    freeNodes(child, items);
  }
  if (items) delete node->item;
  if (node == root_) root_ = nullptr;
  delete node;
}

// The caller takes the child off its old list and calls reshaped; only the new link is made here.
void Tree::addChild(TreeNode* parent, TreeNode* child) {
  child->parent = parent;
  // A stored tree whose items' order changed is sorted once, not at every
  // addition; nor is the order checked again at every addition.
  if (!parent->childrenSorted && !parent->children.isSorted()) parent->children.sort();
  parent->childrenSorted = true;
  parent->children.addSorted(child);
}

int Tree::add(const VObject* parentItem, VObject* item) {
  if (!parentItem) {
    if (root_) return -1;
    root_ = new TreeNode(item);
    reshaped();
    return 0;
  }
  TreeNode* parent = findNode(nullptr, parentItem);
  if (!parent) return -1;
  addUnder(parent, item);
  return 0;
}

TreeNode* Tree::addUnder(TreeNode* parent, VObject* item) {
  auto* node = new TreeNode(item);
  addChild(parent, node);
  reshaped();
  return node;
}

int Tree::detach(TreeNode* node) {
  if (!node) return -1;
  reshaped();
  TreeNode* parent = node->parent;
  if (!parent) {
    // A root with children is refused, since they would have no parent to go to.
    if (node != root_ || !node->children.isEmpty()) return -1;
    root_ = nullptr;
    return 0;
  }
  // With B (children A and C) taken from a parent holding B and D, the parent ends up with A, C
  // and D in order.
  while (!node->children.isEmpty()) {
    auto* child = static_cast<TreeNode*>(node->children.removeAt(0));
    addChild(parent, child);
  }
  parent->children.removeSame(node);
  node->parent = nullptr;
  return 0;
}

VObject* Tree::remove(const VObject* item) {
  TreeNode* node = findNode(nullptr, item);
  if (!node || detach(node) != 0) return nullptr;
  VObject* held = node->item;
  delete node;
  return held;
}

int Tree::move(const VObject* newParentItem, const VObject* item) {
  TreeNode* node = findNode(nullptr, item);
  TreeNode* target = findNode(nullptr, newParentItem);
  if (!node || !target || !node->parent) return -1;
  // A node moved into its own branch would make a cycle.
  for (TreeNode* up = target; up; up = up->parent) {
    // The climb starts at the target itself, so a node cannot be put under itself either.
    if (up == node) return -1;
  }
  node->parent->children.removeSame(node);
  addChild(target, node);
  reshaped();
  return 0;
}

int Tree::deleteBranch(const VObject* item) {
  if (!root_) return -1;
  TreeNode* node = findNode(nullptr, item);
  if (!node) return -1;
  // Unlinked first, or the parent would keep a pointer to a freed node. If item is the stored
  // object itself, it is gone after the call.
  if (node->parent) node->parent->children.removeSame(node);
  freeNodes(node, true);
  return 0;
}

void Tree::destroyAll(std::unique_ptr<Tree> tree) {
  if (tree) tree->freeNodes(tree->root_, true);
}

// Tries a node before its children, so of several equal items the first in that order wins. A null
// key matches only a node without an item.
TreeNode* Tree::findNode(TreeNode* start, const VObject* key) const {
  TreeNode* node = start ? start : root_;
  if (!node) return nullptr;
  if (node->item == key || (node->item && key && node->item->isEqual(key))) return node;
  for (std::size_t i = 0; i < node->children.count(); ++i) {
    if (TreeNode* found = findNode(node->childAt(i), key)) return found;
  }
  return nullptr;
}

VObject* Tree::find(const VObject* key) const {
  TreeNode* node = findNode(nullptr, key);
  return node ? node->item : nullptr;
}

VObject* Tree::parentItem(const VObject* item) const {
  TreeNode* node = findNode(nullptr, item);
  return node && node->parent ? node->parent->item : nullptr;
}

std::unique_ptr<VOrdCollect> Tree::childItems(const TreeNode* node) {
  auto items = std::make_unique<VOrdCollect>();
  if (node) {
    for (std::size_t i = 0; i < node->children.count(); ++i) items->add(node->childAt(i)->item);
  }
  return items;
}

std::unique_ptr<VOrdCollect> Tree::children(const VObject* item) const { return childItems(findNode(nullptr, item)); }

void Tree::collect(const TreeNode* node, VOrdCollect& into) {
  into.add(node->item);
  for (std::size_t i = 0; i < node->children.count(); ++i) collect(node->childAt(i), into);
}

std::unique_ptr<VOrdCollect> Tree::subtree(const VObject* item) const {
  if (!root_) return nullptr;
  TreeNode* node = item ? findNode(nullptr, item) : nullptr;
  auto items = std::make_unique<VOrdCollect>();
  collect(node ? node : root_, *items);
  return items;
}

std::unique_ptr<VOrdCollect> Tree::allItems() const {
  auto items = std::make_unique<VOrdCollect>();
  if (root_) collect(root_, *items);
  return items;
}

int Tree::depth(const VObject* item) const {
  TreeNode* node = findNode(nullptr, item);
  if (!node) return -1;
  int d = 0;
  for (TreeNode* up = node->parent; up; up = up->parent) ++d;
  return d;
}

int Tree::graft(const VObject* item, std::unique_ptr<Tree>& other) {
  if (!other) return -1;
  TreeNode* target = item ? findNode(nullptr, item) : root_;
  if (item && !target) return -1;
  TreeNode* branch = other->root_;
  // Cleared before the reset, or the other tree's destructor would free the nodes taken over.
  other->root_ = nullptr;
  other.reset();
  reshaped();
  if (!branch) return 0;
  if (target) addChild(target, branch);
  else root_ = branch;
  return 0;
}

// The node keeps its whole branch. Splitting at the root leaves this tree empty, and the new tree
// starts without a node writer.
std::unique_ptr<Tree> Tree::split(const VObject* item) {
  TreeNode* node = findNode(nullptr, item);
  if (!node) return nullptr;
  if (node->parent) node->parent->children.removeSame(node);
  else root_ = nullptr;
  node->parent = nullptr;
  reshaped();
  auto tree = std::make_unique<Tree>();
  tree->root_ = node;
  tree->reshaped();
  return tree;
}

std::unique_ptr<Tree> Tree::copy(const std::function<VObject*(const VObject*)>& copyItem) const {
  auto tree = std::make_unique<Tree>();
  std::function<TreeNode*(const TreeNode*, TreeNode*)> copyNode = [&](const TreeNode* from, TreeNode* parent) {
    auto* node = new TreeNode(copyItem(from->item));
    node->parent = parent;
    node->childrenSorted = from->childrenSorted;
    // The children keep the source's order instead of being sorted again, so the copied
    // childrenSorted is right only if the copies compare as their sources do.
    for (std::size_t i = 0; i < from->children.count(); ++i) node->children.add(copyNode(from->childAt(i), node));
    return node;
  };
  if (root_) tree->root_ = copyNode(root_, nullptr);
  tree->reshaped();
  return tree;
}

int Tree::walkUntil(TreeNode* start, const std::function<int(VObject*)>& function) const {
  TreeNode* node = start ? start : root_;
  if (!node) return 0;
  if (int result = function(node->item)) return result;
  for (std::size_t i = 0; i < node->children.count(); ++i) {
    if (int result = walkUntil(node->childAt(i), function)) return result;
  }
  return 0;
}

// A replacement that compares differently stays where it is while childrenSorted remains as it
// was, so resortSiblings must follow before more children are added there.
void Tree::forEach(const std::function<int(VObject*&)>& function) {
  reshaped();  // the function may replace items
  std::function<void(TreeNode*)> visit = [&](TreeNode* node) {
    if (!function(node->item)) return;
    for (std::size_t i = 0; i < node->children.count(); ++i) visit(node->childAt(i));
  };
  if (root_) visit(root_);
}

// findNode does not rely on the order, so it finds an item that is out of place. The shape stays:
// the same nodes keep the same parents.
int Tree::resortSiblings(const VObject* item) {
  TreeNode* node = findNode(nullptr, item);
  if (!node) return -1;
  if (node->parent) {
    node->parent->children.sort();
    node->parent->childrenSorted = true;
  }
  return 0;
}

void Tree::putTo(VArchiver& archive) const {
  VTextMode text(archive);
  // A tree archived inside another's item has a writer of its own, or none.
  struct Writing {
    TreeNodeWriter* was = tNodeWriter;
    ~Writing() { tNodeWriter = was; }
  } writing;
  // Set even when null, so that a tree inside an item does not use the outer tree's writer;
  // ~Writing restores that one for the nodes still to come.
  tNodeWriter = nodeWriter_;
  archive.putObject(root_);
}

void Tree::getFrom(VArchiver& archive) {
  VTextMode text(archive);
  freeNodes(root_, false);
  root_ = takeObjectOf<TreeNode>(archive).release();
  // Needed here because freeNodes draws no new number when the tree was empty.
  reshaped();
  // The archive gives up a damaged record as a whole; what was read of it
  // goes with the items, which belong to no one else.
  if (archive.isBad()) freeNodes(root_, true);
}

V_REGISTER(Tree, "Tree", vCreate<Tree>, &VObject::classRecord());
