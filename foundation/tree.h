// Tree: a general tree of objects whose children are kept sorted by their
// items' compare; stored whole as one archived object.
#pragma once

#include <cstdint>

#include <functional>
#include <memory>

#include "platform/views/core/vcollect.h"
#include "platform/views/core/vobject.h"

class TreeNode;

// Writes nodes' bodies in place of TreeNode::putTo while a tree that names
// it is archived, so that an owner writing a large tree again and again can
// reuse what it wrote before. The bytes must be those putBody would write.
class TreeNodeWriter {
 public:
  virtual ~TreeNodeWriter();
  // Writes the node's body and answers true, or answers false to leave it
  // to putBody.
  virtual bool putNode(VArchiver& archive, const TreeNode& node) = 0;
};

class TreeNode : public VObject {
  V_CLASS(TreeNode);

  TreeNode() = default;
  explicit TreeNode(VObject* item) : item(item) {}
  ~TreeNode() override;
  TreeNode(const TreeNode&) = delete;
  TreeNode& operator=(const TreeNode&) = delete;

  // 1 without an item or against a non-node; else the items' compare.
  int compare(const VObject* other) const override;
  void getFrom(VArchiver& archive) override;
  void putTo(VArchiver& archive) const override;
  // The body putTo writes without a writer: the item, then the children.
  void putBody(VArchiver& archive) const;

  TreeNode* childAt(std::size_t i) const { return static_cast<TreeNode*>(children.at(i)); }

  VObject* item = nullptr;
  TreeNode* parent = nullptr;  // not stored
  VOrdCollect children;        // of TreeNode, sorted
  // Not stored: the children are known to be in order, since they were
  // last sorted or had one inserted in place. An item whose order changes
  // is put back in place with Tree::resortSiblings.
  bool childrenSorted = false;
};

class Tree : public VObject {
  V_CLASS(Tree);

  Tree();
  explicit Tree(VObject* item);
  // Frees every node; the items are not deleted.
  ~Tree() override;
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;

  TreeNode* rootNode() const { return root_; }
  bool isEmpty() const { return root_ == nullptr; }
  // Changes whenever a node is added, taken out or moved or an item may
  // have been replaced, and is never the same for two trees: an index of
  // the nodes made at one shape holds as long as the shape does.
  std::uint64_t shape() const { return shape_; }

  // Adds the item under the parent's node (null parent: as the root);
  // -1 when the parent is absent or a root already exists.
  int add(const VObject* parentItem, VObject* item);
  // Adds the item under a node of this tree; its new node.
  TreeNode* addUnder(TreeNode* parent, VObject* item);
  // Detaches the item's node and frees it; the item, or null.
  VObject* remove(const VObject* item);
  // Moves the item's branch under the new parent; -1 when either is absent,
  // when the item is the root, or when the new parent lies in the branch.
  int move(const VObject* newParentItem, const VObject* item);
  // Hands the node's children to its parent and takes the node out.
  int detach(TreeNode* node);
  // Deletes the item's node and everything below it, items included.
  int deleteBranch(const VObject* item);
  // Deletes all nodes and items, then the tree.
  static void destroyAll(std::unique_ptr<Tree> tree);

  VObject* find(const VObject* key) const;
  TreeNode* findNode(TreeNode* start, const VObject* key) const;
  VObject* parentItem(const VObject* item) const;
  std::unique_ptr<VOrdCollect> children(const VObject* item) const;
  static std::unique_ptr<VOrdCollect> childItems(const TreeNode* node);
  // The item and all below it, parents first; the whole tree for a null or
  // absent item; null for an empty tree.
  std::unique_ptr<VOrdCollect> subtree(const VObject* item) const;
  std::unique_ptr<VOrdCollect> allItems() const;
  int depth(const VObject* item) const;
  // Adds the other tree's root under the item's node (null: under the root,
  // or as the root of an empty tree). On success the other tree is
  // consumed; on -1 it stays with the caller.
  int graft(const VObject* item, std::unique_ptr<Tree>& other);
  // Takes the item's branch out as a tree of its own.
  std::unique_ptr<Tree> split(const VObject* item);
  // A tree of the same shape and order whose items are made by the function
  // from this tree's items.
  std::unique_ptr<Tree> copy(const std::function<VObject*(const VObject* item)>& copyItem) const;
  // Depth-first from the node; the first non-zero result, or 0.
  int walkUntil(TreeNode* start, const std::function<int(VObject* item)>& function) const;
  // Depth-first from the root; the function may replace the item and
  // descends below a node only when it returns non-zero.
  void forEach(const std::function<int(VObject*& item)>& function);
  int resortSiblings(const VObject* item);

  // The writer of this tree's nodes when it is archived (null: none); not
  // stored, not copied, not owned.
  void setNodeWriter(TreeNodeWriter* writer) { nodeWriter_ = writer; }

  void getFrom(VArchiver& archive) override;
  void putTo(VArchiver& archive) const override;

 private:
  void freeNodes(TreeNode* node, bool items);
  static void addChild(TreeNode* parent, TreeNode* child);
  static void collect(const TreeNode* node, VOrdCollect& into);
  void reshaped();

  TreeNode* root_ = nullptr;
  std::uint64_t shape_ = 0;
  TreeNodeWriter* nodeWriter_ = nullptr;
};
