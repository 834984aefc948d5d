// The topic tree of the conference manager.
#include "store/manager/confmgrfunc.h"

#include "foundation/database/tdatabase.h"
#include "foundation/database/tdbqueue.h"
#include "foundation/tstring.h"
#include "platform/win/winstring.h"
#include "store/topics/conference.h"
#include "store/server/server.h"

ConfMgrFunc::~ConfMgrFunc() { dropTree(); }

void ConfMgrFunc::setTree(std::unique_ptr<Tree> tree, std::int32_t sequence) {
  dropTree();
  tree_ = std::move(tree);
  treeSequence_ = sequence;
}

void ConfMgrFunc::dropTree() {
  if (tree_) Tree::destroyAll(std::move(tree_));
}

void ConfMgrFunc::loadTree() {
  if (tree_) {
    std::int32_t version = getSequence();
    if (version == treeSequence_ || followChange(version)) return;
  }
  readTree();
}

Conference* ConfMgrFunc::findItem(const Conference& topic) const {
  TreeNode* node = nodeOf(topic.handle());
  return node ? static_cast<Conference*>(node->item) : nullptr;
}

namespace {

std::array<std::int32_t, 4> keyOf(const CHandle& handle) {
  return {handle.itemNumber, handle.first, handle.second, handle.third};
}

}  // namespace

TreeNode* ConfMgrFunc::nodeOf(const CHandle& handle) const {
  if (!tree_) return nullptr;
  if (indexedShape_ != tree_->shape()) {
    nodes_.clear();
    // Depth-first, the first of equal handles, as a walk of the tree finds.
    std::function<void(TreeNode*)> visit = [&](TreeNode* node) {
      nodes_.emplace(keyOf(static_cast<Conference*>(node->item)->handle()), node);
      for (std::size_t i = 0; i < node->children.count(); ++i) visit(node->childAt(i));
    };
    if (tree_->rootNode()) visit(tree_->rootNode());
    indexedShape_ = tree_->shape();
  }
  auto it = nodes_.find(keyOf(handle));
  return it != nodes_.end() ? it->second : nullptr;
}

void ConfMgrFunc::addUnder(TreeNode* parent, Conference* topic) {
  bool current = indexedShape_ == tree_->shape();
  TreeNode* node = tree_->addUnder(parent, topic);
  if (!current) return;
  nodes_.emplace(keyOf(topic->handle()), node);
  indexedShape_ = tree_->shape();
}

std::unique_ptr<CHandle> ConfMgrFunc::findConfByName(const VString& name) {
  if (!tree_) return nullptr;
  std::unique_ptr<VOrdCollect> items = tree_->allItems();
  for (VObject* item : *items) {
    auto* topic = static_cast<Conference*>(item);
    if (lstrcmpi(topic->name().view(), name.view()) == 0) {
      const CHandle& h = topic->handle();
      return std::make_unique<CHandle>(h.itemNumber, h.first, h.second, h.third);
    }
  }
  return nullptr;
}

std::unique_ptr<Conference> ConfMgrFunc::getConf(const CHandle& handle) {
  loadTree();
  TreeNode* node = nodeOf(handle);
  return node ? cloneConf(*static_cast<Conference*>(node->item)) : nullptr;
}

std::unique_ptr<Conference> ConfMgrFunc::getConfByNumber(std::int32_t topic) {
  if (!server()) return nullptr;
  const THandle& own = server()->handle();
  return getConf(CHandle(topic, own.first, own.second, own.third));
}

std::unique_ptr<Conference> ConfMgrFunc::getParentConf(const Conference& topic) {
  loadTree();
  if (!tree_) return nullptr;
  TreeNode* node = nodeOf(topic.handle());
  return node && node->parent ? cloneConf(*static_cast<Conference*>(node->parent->item)) : nullptr;
}

std::unique_ptr<VOrdCollect> ConfMgrFunc::getChildConfs(const Conference& topic) {
  auto copies = std::make_unique<VOrdCollect>();
  loadTree();
  if (!tree_) return copies;
  std::unique_ptr<VOrdCollect> children = tree_->children(&topic);
  for (VObject* child : *children) copies->add(cloneConf(*static_cast<Conference*>(child)).release());
  return copies;
}

std::unique_ptr<Conference> ConfMgrFunc::getRootConf() {
  loadTree();
  if (!tree_ || !tree_->rootNode()) return nullptr;
  return cloneConf(*static_cast<Conference*>(tree_->rootNode()->item));
}

std::unique_ptr<Conference> ConfMgrFunc::openConfByName(const VString& name) {
  if (name.isEmpty()) return newConfObject(nullptr, VString());
  loadTree();
  std::unique_ptr<CHandle> handle = findConfByName(name);
  return handle ? newConfObject(handle.get(), name) : nullptr;
}

std::unique_ptr<Tree> ConfMgrFunc::detachTree() {
  loadTree();
  return std::move(tree_);
}

void ConfMgrFunc::prune(Tree& tree, TreeNode* node, const TUser& user) {
  // Children first, last to first, so unlinking one leaves the walk intact.
  for (std::size_t i = node->children.count(); i-- > 0;) {
    if (i < node->children.count()) prune(tree, node->childAt(i), user);
  }
  auto* topic = static_cast<Conference*>(node->item);
  if (topic && topic->canAccess(user)) return;
  if (tree.detach(node) != 0) return;  // a root that still has children stays
  delete topic;
  node->item = nullptr;
  delete node;
}

std::unique_ptr<Tree> ConfMgrFunc::accessibleTree(const TUser& user) {
  loadTree();
  if (!tree_) return nullptr;
  // Copies: the manager keeps its tree, which the first look-up after a
  // login would otherwise read whole again.
  std::unique_ptr<Tree> tree = tree_->copy(
      [&](const VObject* item) -> VObject* { return cloneConf(*static_cast<const Conference*>(item)).release(); });
  if (TreeNode* root = tree->rootNode()) prune(*tree, root, user);
  return tree;
}

std::int32_t ConfMgrFunc::sumAppendNumbers() {
  loadTree();
  if (!tree_) return 0;
  std::int32_t sum = 0;
  tree_->forEach([&](VObject*& item) {
    sum += static_cast<Conference*>(item)->lastAppendNumber();
    return 1;
  });
  return sum;
}

int ConfMgrFunc::removeMemberEverywhere(const THandle& member) {
  loadTree();
  if (!tree_) return 0;
  // Children before their parent, as the walk of a deletion would.
  std::function<void(TreeNode*)> visit = [&](TreeNode* node) {
    for (std::size_t i = 0; i < node->children.count(); ++i) visit(node->childAt(i));
    static_cast<Conference*>(node->item)->removeMember(member);
  };
  if (tree_->rootNode()) visit(tree_->rootNode());
  return 0;
}

std::unique_ptr<Conference> ConfMgrFunc::createConf(const VString& name, const Conference* parent,
                                                    const VString& text) {
  setStatus(-1);
  // A topic's name goes into other users' toolbar scripts: a line end in it
  // would begin a statement of its own.
  if (TString::holdsControl(name.view())) return nullptr;
  if (!lockTree()) return nullptr;
  loadTree();
  std::unique_ptr<Conference> result;
  if (tree_ && !findConfByName(name) && server()) {
    finishPending();
    std::unique_ptr<CHandle> handle = server()->newCHandle();
    // The number is marked before the topic's data is made: a workstation
    // that dies before the commit leaves data that the next change removes.
    int mark = handle && handle->itemNumber ? markPending(handle->itemNumber) : -1;
    bool marked = mark == 0;
    if (!marked) setStatus(mark);
    std::unique_ptr<Conference> made = marked ? createConfObject(*handle, name, text) : nullptr;
    if (made) {
      Conference* item = made.get();
      int added = tree_->add(parent, item);
      setStatus(added);
      if (added != 0) {
        made->removeStore();
        markPending(0);
      } else {
        made.release();  // the tree keeps the object
        if (saveChange(item->number(), kLogAdd, 0) == 0) {
          result = cloneConf(*item);
        } else {
          // The tree, the log and the topic's data never diverge: a change
          // that cannot be stored takes the topic back out.
          int failed = status();
          tree_->remove(item);
          item->removeStore();
          delete item;
          markPending(0);
          setStatus(failed);
        }
      }
    } else if (marked) {
      int failed = status();
      markPending(0);
      setStatus(failed);
    }
  }
  int failed = status();
  unlockTree();
  setStatus(result ? 0 : failed);
  return result;
}

int ConfMgrFunc::renameConf(Conference& topic, const VString& name) {
  setStatus(-1);
  if (TString::holdsControl(name.view())) return -1;
  if (!lockTree()) return -1;
  loadTree();
  std::unique_ptr<CHandle> holder = findConfByName(name);
  // The topic may take its own name in other letter case.
  bool taken = holder && !(holder->isEqual(&topic.handle()));
  Conference* item = findItem(topic);
  int result = -1;
  if (!taken && item) {
    item->setName(name);
    tree_->resortSiblings(item);
    result = saveChange(topic.number(), kLogRename, 0);
    if (result == 0) topic.setName(name);
    else readTree();  // the tree in memory goes back to the stored one
  }
  unlockTree();
  return setStatus(result);
}

int ConfMgrFunc::moveConf(const Conference& topic, const Conference& parent) {
  setStatus(-1);
  if (!lockTree()) return -1;
  loadTree();
  int result = tree_ ? tree_->move(&parent, &topic) : -1;
  if (result == 0) {
    result = saveChange(topic.number(), kLogMove, 0);
    if (result != 0) readTree();
  }
  unlockTree();
  return setStatus(result);
}

int ConfMgrFunc::deleteConf(const Conference& topic) {
  setStatus(-1);
  if (!lockTree()) return -1;
  loadTree();
  int result = -1;
  if (tree_) finishPending();
  VObject* removed = tree_ ? tree_->remove(&topic) : nullptr;
  if (removed) {
    std::unique_ptr<Conference> item(static_cast<Conference*>(removed));
    // The topic leaves the tree marked, so that its data goes even when this
    // workstation dies before it removed it.
    result = saveChange(topic.number(), kLogDelete, topic.number());
    if (result != 0) {
      // Nothing is deleted while the stored tree still holds the topic.
      readTree();
    } else {
      // A topic nobody had opened has no users' records: that is no failure.
      int swept = removeConfUserRecs(*item);
      result = swept == dbErrNotFound ? 0 : swept;
      // A removal that failed stays marked, and the next change tries again.
      if (result == 0) markPending(0);
    }
  }
  unlockTree();
  return setStatus(result);
}

V_REGISTER(ConfMgrFunc, "ConfMgrFunc", nullptr, &ConfManager::classRecord());
