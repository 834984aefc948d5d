// What the topic list tests share: topics that keep their state in
// memory, numbered by their handles, and a tree of them built from an
// outline; the tree deletes its topics.
#pragma once

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/tree.h"
#include "store/topics/confshell.h"
#include "windows/controls/tmultilistbox.h"

namespace lists_test {

class TestTopic : public ConfShell {
 public:
  TestTopic(const std::string& name, int number, std::int16_t type, std::uint16_t state = 0, std::int16_t unread = 0)
      : last_(unread) {
    setName(VString(name));
    handle_ = CHandle(number, 1, 1, 1);
    kind = type;
    status = state;
    unreadCount = unread;
  }
  std::int32_t lastAppendNumber() override { return last_; }
  void setLast(std::int32_t last) { last_ = last; }

 private:
  std::int32_t last_;
};

// One line of an outline: the topic's depth below the root and the topic.
struct Node {
  int depth;
  TestTopic* topic;
};

// The root ("Root", number 1, type 0) and the outline's topics under it.
inline std::unique_ptr<Tree> makeTree(std::initializer_list<Node> outline) {
  auto tree = std::make_unique<Tree>(new TestTopic("Root", 1, 0));
  std::vector<VObject*> parents{tree->rootNode()->item};
  for (const Node& n : outline) {
    parents.resize(static_cast<std::size_t>(n.depth) + 1);
    tree->add(parents.back(), n.topic);
    parents.push_back(n.topic);
  }
  return tree;
}

// Deletes the tree with its topics when the test ends.
struct OwnedTree {
  explicit OwnedTree(std::unique_ptr<Tree> made) : tree(std::move(made)) {}
  ~OwnedTree() {
    if (tree) Tree::destroyAll(std::move(tree));
  }
  Tree* get() const { return tree.get(); }
  TestTopic* topic(const std::string& name) const {
    std::unique_ptr<VOrdCollect> all = tree->allItems();
    for (VObject* item : *all) {
      auto* t = static_cast<TestTopic*>(item);
      if (t->name().str() == name) return t;
    }
    return nullptr;
  }
  std::unique_ptr<Tree> tree;
};

// The lines of a list, as the user reads them.
inline std::vector<std::string> lines(const TMultiListBox& box) {
  std::vector<std::string> out;
  for (int i = 0; i < box.count(); ++i) out.push_back(box.text(i).str());
  return out;
}

}  // namespace lists_test
