// TTreeImages: the archived records of the topics in the manager's tree,
// kept from one write of the tree record to the next, so that writing the
// whole tree again archives only the topics that changed. The record's
// bytes stay exactly those of archiving the whole tree afresh.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/tree.h"

class Conference;
class VClass;

class TTreeImages : public TreeNodeWriter {
 public:
  TTreeImages();
  ~TTreeImages() override;
  TTreeImages(const TTreeImages&) = delete;
  TTreeImages& operator=(const TTreeImages&) = delete;

  // Readies one write of the tree, made this tree's node writer; kept
  // records are used only when every item is a topic of the root's class
  // and none is there twice.
  void begin(Tree& tree);
  // Ends the write begun, the tree left without a node writer; records of
  // topics it did not write are dropped once they would outnumber the tree.
  void end(Tree& tree);
  bool putNode(VArchiver& archive, const TreeNode& node) override;

  // How many topics the last write archived afresh, the root among them.
  std::size_t archived() const { return archived_; }

 private:
  // A topic's record with what Conference::putTo writes of it.
  struct Image {
    const VClass* klass = nullptr;
    std::int32_t first = 0, second = 0, third = 0, number = 0;
    std::string name;
    std::uint16_t status = 0;
    std::int16_t unreadCount = 0, order = 0, kind = 0;
    std::string record;
    std::uint32_t write = 0;  // the last write that used it

    bool holds(const Conference& topic) const;
    void take(const Conference& topic, std::string_view written);
  };
  // The bytes the archive wrote since `at`.
  static std::string_view since(const VArchiver& archive, std::size_t at);
  static void put(VArchiver& archive, const std::string& bytes);

  std::unordered_map<std::int32_t, Image> images_;  // by topic number
  std::string emptyChildren_;                       // a leaf's children list
  bool usable_ = false;
  // Whether a kept record with a name was found equal to the same topic
  // archived afresh in this write: until then nothing kept is used.
  bool checked_ = false;
  bool emptyChecked_ = false;
  std::uint32_t write_ = 0;
  std::size_t nodes_ = 0;
  std::size_t archived_ = 0;
  std::vector<const VObject*> items_;  // begin's, kept for their room
  std::vector<const TreeNode*> pending_;
};
