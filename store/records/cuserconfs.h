// CUserConfs: the part of a user's record that holds the user's tree of
// joined topics.
#pragma once

#include <memory>

#include "foundation/tree.h"
#include "store/records/cuserpart.h"

// The tree goes with its items.
inline void freeTreeWithItems(Tree* tree) { Tree::destroyAll(std::unique_ptr<Tree>(tree)); }

class CUserConfs : public CUserHoldingPart<Tree, freeTreeWithItems> {
  V_CLASS(CUserConfs);

  CUserConfs() = default;
  explicit CUserConfs(const TUser& user) : CUserHoldingPart(user) {}
  ~CUserConfs() override;

  Tree* tree() const { return held(); }
  // Replaces the tree; the old one is deleted with its items.
  void setTree(std::unique_ptr<Tree> tree) { hold(std::move(tree)); }
  // Hands the tree (and its items) to the caller; the part holds none.
  std::unique_ptr<Tree> takeTree() { return release(); }
};
