// ConfTreeBox: the list in which every topic-choosing dialog shows the
// topic tree: in tree order indented by depth or as one list sorted by
// name, filtered by a wildcard on the name, by state bits and by joining,
// each name followed by the attributes its display flags ask for. A line
// keeps its topic's handle, and the topic is looked up in the tree when
// it is wanted, so that a line never outlives its topic object.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/thandle.h"
#include "windows/controls/tmultilistbox.h"

class Conference;
class Tree;
class TreeNode;

class ConfTreeBox : public TMultiListBox {
  V_CLASS(ConfTreeBox);

  enum Display : std::uint16_t {
    kName = 0x01,
    kType = 0x02,
    kMember = 0x04,
    kNewCount = 0x08,
    kNumber = 0x10,
    kJoinedOnly = 0x20,
  };

  ConfTreeBox();
  // Empty until it is given a tree; filter, type mask and order start off.
  ConfTreeBox(const VFrame& frame, VWindow* parent, unsigned style, std::uint16_t displayFlags);
  ~ConfTreeBox() override;

  // The pattern object stays the owner's, who may change its text and set
  // it again; null or an empty text lists every topic. Keeps the scroll
  // position.
  void setFilter(const VString* filter);
  // Keeps the scroll position.
  void setTree(Tree* tree);
  // Only topics with one of the state bits (0: all); keeps the position.
  void setTypeMask(std::uint16_t mask);
  // Sorted by name (true) or in tree order; rebuilds from the top on a
  // change only.
  void setAlphabetical(bool on);
  // Rebuilds from the top on a change when asked.
  void setDisplayFlags(std::uint16_t flags, bool rebuild);
  // Rebuilds keeping the scroll position and repaints.
  void refresh();

  // The topic of the n-th selected line; null past the selected lines or
  // when the topic is no longer in the tree.
  Conference* selectedTopicAt(int n) const;
  // The topic of a line, looked up by its handle; null when gone.
  Conference* topicAt(int line) const;
  // The handle of a line; an empty one out of range.
  CHandle handleAt(int line) const;
  // The handles of the selected lines, in line order.
  std::vector<CHandle> selectedHandles() const;

  std::uint16_t displayFlags() const { return displayFlags_; }
  std::uint16_t typeMask() const { return typeMask_; }
  bool isAlphabetical() const { return alphabetical_; }
  Tree* tree() const { return tree_; }

  // The text of a topic's line at a depth by these flags (the filters
  // aside).
  static VString lineText(Conference& topic, int depth, std::uint16_t flags);

 private:
  struct Remembered;
  void refill(bool fromTop);
  void walk(const TreeNode* node, int depth, Remembered& kept);
  void addTopic(Conference& topic, int depth, Remembered& kept);
  bool passes(Conference& topic) const;

  const VString* filter_ = nullptr;
  std::uint16_t displayFlags_ = kName;
  std::uint16_t typeMask_ = 0;
  bool alphabetical_ = false;
  Tree* tree_ = nullptr;
  std::vector<CHandle> handles_;
};

// The topic of the handle in the tree (the root's item too); null when
// the tree holds none.
Conference* findTopicInTree(const Tree* tree, const CHandle& handle);
