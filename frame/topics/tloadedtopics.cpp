#include "frame/topics/tloadedtopics.h"

#include <algorithm>
#include <functional>

#include "foundation/tree.h"
#include "platform/views/core/vcollect.h"
#include "platform/win/winstring.h"
#include "store/topics/conference.h"

TLoadedTopics::TLoadedTopics() = default;

TLoadedTopics::~TLoadedTopics() { destroy(); }

void TLoadedTopics::setTree(std::unique_ptr<Tree> tree) {
  if (tree_ && tree_ != tree) Tree::destroyAll(std::move(tree_));
  tree_ = std::move(tree);
  fill();
}

std::unique_ptr<Tree> TLoadedTopics::lendTree() { return std::move(tree_); }

void TLoadedTopics::takeBack(std::unique_ptr<Tree> tree) { tree_ = std::move(tree); }

void TLoadedTopics::fill() {
  list_.clear();
  indexed_ = false;
  if (!tree_ || !tree_->rootNode()) return;
  std::unique_ptr<VOrdCollect> all = tree_->allItems();
  if (!all) return;
  const VObject* root = tree_->rootNode()->item;
  for (std::size_t i = 0; i < all->count(); ++i) {
    if (all->at(i) != root) list_.push_back(static_cast<Conference*>(all->at(i)));
  }
}

void TLoadedTopics::destroy() {
  list_.clear();
  indexed_ = false;
  if (tree_) Tree::destroyAll(std::move(tree_));
}

TLoadedTopics::HandleKey TLoadedTopics::keyOf(const CHandle& handle) {
  return {handle.itemNumber, handle.first, handle.second, handle.third};
}

Conference* TLoadedTopics::find(const CHandle& handle) const {
  if (!indexed_) {
    byHandle_.clear();
    // The first of equal handles, as the list's order finds it.
    for (Conference* topic : list_) byHandle_.emplace(keyOf(topic->handle()), topic);
    indexed_ = true;
  }
  // A loaded topic keeps its handle (the poll renames and moves topics but
  // never gives one another handle), so a topic not under it is not loaded:
  // every poll looks up each topic made elsewhere before it is added.
  auto it = byHandle_.find(keyOf(handle));
  return it != byHandle_.end() ? it->second : nullptr;
}

Conference* TLoadedTopics::findByName(const VString& name) const {
  for (Conference* topic : list_) {
    if (lstrcmpi(topic->name().view(), name.view()) == 0) return topic;
  }
  return nullptr;
}

bool TLoadedTopics::contains(const Conference* topic) const {
  return std::find(list_.begin(), list_.end(), topic) != list_.end();
}

std::unique_ptr<VOrdCollect> TLoadedTopics::visibleChildren(const Conference* topic, bool joinedOnly) const {
  if (!tree_ || !topic) return nullptr;
  auto visible = std::make_unique<VOrdCollect>();
  std::function<void(const VObject*)> collect = [&](const VObject* parent) {
    std::unique_ptr<VOrdCollect> children = tree_->children(parent);
    if (!children) return;
    for (std::size_t i = 0; i < children->count(); ++i) {
      auto* child = static_cast<Conference*>(children->at(i));
      if (joinedOnly && !(child->status & kConfJoined)) collect(child);
      else visible->add(child);
    }
  };
  collect(topic);
  if (visible->count() == 0) return nullptr;
  return visible;
}

Conference* TLoadedTopics::nextUpdated(const Conference* topic) {
  auto at = std::find(list_.begin(), list_.end(), topic);
  std::ptrdiff_t i = topic && at != list_.end() ? at - list_.begin() : -1;
  if (i <= 0) {
    // Topics on hold go to the end, behind every topic not on hold.
    std::stable_partition(list_.begin(), list_.end(), [](const Conference* c) { return !(c->status & kConfHeld); });
    if (topic) {
      at = std::find(list_.begin(), list_.end(), topic);
      i = at != list_.end() ? at - list_.begin() : -1;
    }
  }
  for (std::size_t k = static_cast<std::size_t>(i + 1); k < list_.size(); ++k) {
    if (list_[k]->status & kConfUnread) return list_[k];
  }
  for (std::ptrdiff_t k = 0; k < i; ++k) {
    if (list_[static_cast<std::size_t>(k)]->status & kConfUnread) return list_[static_cast<std::size_t>(k)];
  }
  return nullptr;
}

bool TLoadedTopics::anyUnread() const {
  return std::any_of(list_.begin(), list_.end(), [](const Conference* c) { return (c->status & kConfUnread) != 0; });
}

Conference* TLoadedTopics::add(const Conference* parent, std::unique_ptr<Conference> topic) {
  if (!tree_ || !parent || !topic) return nullptr;
  auto* parentLoaded = static_cast<Conference*>(tree_->find(parent));
  if (!parentLoaded || tree_->add(parentLoaded, topic.get()) != 0) return nullptr;
  Conference* added = topic.release();
  list_.push_back(added);
  // At the end of the list it comes after any topic of an equal handle.
  if (indexed_) byHandle_.emplace(keyOf(added->handle()), added);
  return added;
}

void TLoadedTopics::drop(Conference* topic) {
  std::erase(list_, topic);
  // Another topic of the same handle further on takes its place.
  if (auto it = byHandle_.find(keyOf(topic->handle())); indexed_ && it != byHandle_.end() && it->second == topic) {
    byHandle_.erase(it);
    auto next =
        std::find_if(list_.begin(), list_.end(), [&](Conference* c) { return c->handle().isEqual(&topic->handle()); });
    if (next != list_.end()) byHandle_.emplace(keyOf(topic->handle()), *next);
  }
  if (tree_) delete tree_->remove(topic);
}
