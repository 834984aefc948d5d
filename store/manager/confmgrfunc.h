// ConfMgrFunc: the conference manager's operations that need no knowledge
// of the store's files — the topic tree and its changes under the tree
// lock — written on primitives its storage binding provides.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>

#include "foundation/database/tdbqueue.h"
#include "foundation/thandle.h"
#include "foundation/tree.h"
#include "store/manager/confmanager.h"

class ConfMgrFunc : public ConfManager {
  V_CLASS(ConfMgrFunc);

  explicit ConfMgrFunc(Server* server = nullptr) : ConfManager(server) {}
  ~ConfMgrFunc() override;

  // --- the topic tree ---------------------------------------------------------
  std::int32_t sumAppendNumbers() override;
  std::unique_ptr<Conference> getConfByNumber(std::int32_t topic) override;
  std::unique_ptr<Conference> getConf(const CHandle& handle) override;
  int renameConf(Conference& topic, const VString& name) override;
  std::unique_ptr<Tree> accessibleTree(const TUser& user) override;
  int moveConf(const Conference& topic, const Conference& parent) override;
  int removeMemberEverywhere(const THandle& member) override;
  std::unique_ptr<Conference> createConf(const VString& name, const Conference* parent, const VString& text) override;
  std::unique_ptr<Conference> getParentConf(const Conference& topic) override;
  std::unique_ptr<VOrdCollect> getChildConfs(const Conference& topic) override;
  std::unique_ptr<Conference> openConfByName(const VString& name) override;
  int deleteConf(const Conference& topic) override;
  std::unique_ptr<Tree> detachTree() override;
  std::unique_ptr<Conference> getRootConf() override;

  // The handle of the first topic whose name equals `name` ignoring case.
  std::unique_ptr<CHandle> findConfByName(const VString& name);
  // Brings the tree in memory up to the stored one.
  void loadTree();
  // The tree held, or null (after loadTree).
  Tree* tree() const { return tree_.get(); }
  std::int32_t treeSequence() const { return treeSequence_; }

  // --- primitives of the storage binding -------------------------------------
  // Takes the tree lock (the record lock of the stored sequence number);
  // false when it cannot be had.
  virtual bool lockTree() = 0;
  virtual int unlockTree() = 0;
  virtual std::int32_t getSequence() = 0;
  // Replaces the tree held by the stored one.
  virtual int readTree() = 0;
  // Brings the tree held up to the stored version `version` by the one
  // change that made it, when that change is known; false when the whole
  // tree must be read again.
  virtual bool followChange(std::int32_t version) = 0;
  virtual int saveTree(bool create) = 0;
  // Writes the tree held, its next version, the change's log entry and the
  // topic whose data is left to make or remove (0: none) in one commit, so
  // that every workstation that sees the tree can also learn of the change.
  // Nothing of it is written when any part fails.
  virtual int saveChange(std::int32_t topic, std::int16_t type, std::int32_t pending) = 0;
  // Marks the topic whose data is about to be made (0: none).
  virtual int markPending(std::int32_t topic) = 0;
  // Removes what a workstation that died while making or removing a topic
  // left of it, when the topic is not in the tree held; clears the mark.
  virtual void finishPending() = 0;
  // A conference object over an existing topic (null handle: an empty one).
  virtual std::unique_ptr<Conference> newConfObject(const CHandle* handle, const VString& name) = 0;
  // A conference object that creates the new topic's records.
  virtual std::unique_ptr<Conference> createConfObject(const CHandle& handle, const VString& name,
                                                       const VString& text) = 0;
  virtual std::unique_ptr<Conference> cloneConf(const Conference& topic) = 0;
  // The topic's stored data and every user's record of it.
  virtual int removeConfUserRecs(Conference& topic) = 0;

 protected:
  // Takes the tree over (with its topics); the manager forgets it on
  // detachTree (accessibleTree hands out copies).
  void setTree(std::unique_ptr<Tree> tree, std::int32_t sequence);
  void dropTree();
  // The item of the tree equal to `topic`.
  Conference* findItem(const Conference& topic) const;
  // The tree's node of the topic with that handle, or null.
  TreeNode* nodeOf(const CHandle& handle) const;
  // Adds the topic under the node, keeping the look-up by handle current.
  void addUnder(TreeNode* parent, Conference* topic);

  std::unique_ptr<Tree> tree_;
  std::int32_t treeSequence_ = 0;
  std::unique_ptr<TDbQueue> updateQueue_;
  std::int32_t confUserFile_ = 0;
  std::int32_t dictFile_ = 0;

 private:
  // Removes the nodes the user may not open, children first.
  void prune(Tree& tree, TreeNode* node, const TUser& user);

  // The tree's nodes by their topics' handles, made again at the first
  // look-up after the tree changed shape: a poll looks topics up several
  // times, and walking a large tree for each was most of its time. A
  // topic in the tree keeps its handle.
  using HandleKey = std::array<std::int32_t, 4>;
  mutable std::map<HandleKey, TreeNode*> nodes_;
  mutable std::uint64_t indexedShape_ = 0;
};
