// The topics the logged-in user's tree holds: the tree itself (its root
// is the topmost topic; the user's record lends it out while it is
// written) and the list of every topic in it but the root, in the tree's
// order, which the frame and its windows look topics up in. The tree owns
// the topics; the list only points at them. And the name pattern the
// topic lists last showed them by.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/views/core/vstring.h"

class CHandle;
class Conference;
class Tree;
class VOrdCollect;

class TLoadedTopics {
 public:
  TLoadedTopics();
  ~TLoadedTopics();
  TLoadedTopics(const TLoadedTopics&) = delete;
  TLoadedTopics& operator=(const TLoadedTopics&) = delete;

  Tree* tree() const { return tree_.get(); }
  const std::vector<Conference*>& list() const { return list_; }

  // A tree of the user's from now on; the list follows it.
  void setTree(std::unique_ptr<Tree> tree);
  // The tree for a while (the record writes it); the list stays.
  std::unique_ptr<Tree> lendTree();
  void takeBack(std::unique_ptr<Tree> tree);
  // The list made again from the tree.
  void fill();
  // The list emptied; the tree stays.
  void forget() {
    list_.clear();
    indexed_ = false;
  }
  // The tree and its topics destroyed, the list emptied.
  void destroy();

  Conference* find(const CHandle& handle) const;
  // By name, in the case rules of the user interface.
  Conference* findByName(const VString& name) const;
  bool contains(const Conference* topic) const;
  // The topic's children; with `joinedOnly` a child not joined gives its
  // own visible children instead. Null when there are none.
  std::unique_ptr<VOrdCollect> visibleChildren(const Conference* topic, bool joinedOnly) const;
  // The next topic with new comments after the given one (null: from the
  // start), wrapping around; topics on hold go to the end of the list
  // whenever the search starts from the front. Null when there is none.
  Conference* nextUpdated(const Conference* topic);
  bool anyUnread() const;

  // "*" until the user types another in a topic list.
  VString& filter() { return filter_; }
  const VString& filter() const { return filter_; }

  // Puts the topic under its loaded parent in the tree and at the end of
  // the list: the topic, now the tree's, or null when the parent is not
  // loaded or the tree refused it.
  Conference* add(const Conference* parent, std::unique_ptr<Conference> topic);
  // Takes the topic out of the list and the tree and deletes it.
  void drop(Conference* topic);

 private:
  using HandleKey = std::array<std::int32_t, 4>;
  static HandleKey keyOf(const CHandle& handle);

  std::unique_ptr<Tree> tree_;
  std::vector<Conference*> list_;
  // The list's topics by handle, made at the first look-up after the list
  // was made and kept as topics are added and dropped: at login and in
  // every poll each topic is looked up, and walking the list for each was
  // quadratic in the topics.
  mutable std::map<HandleKey, Conference*> byHandle_;
  mutable bool indexed_ = false;
  VString filter_{"*"};
};
