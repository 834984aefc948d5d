// The kept records of the tree's topics.
#include "store/manager/ttreeimages.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/views/core/varchiver.h"
#include "store/topics/conference.h"

TTreeImages::TTreeImages() = default;
TTreeImages::~TTreeImages() = default;

bool TTreeImages::Image::holds(const Conference& topic) const {
  const CHandle& handle = topic.handle();
  return klass == topic.isA() && number == handle.itemNumber && first == handle.first && second == handle.second &&
         third == handle.third && status == topic.status && unreadCount == topic.unreadCount && order == topic.order &&
         kind == topic.kind && name == topic.name().view();
}

void TTreeImages::Image::take(const Conference& topic, std::string_view written) {
  const CHandle& handle = topic.handle();
  klass = topic.isA();
  first = handle.first;
  second = handle.second;
  third = handle.third;
  number = handle.itemNumber;
  name.assign(topic.name().view());
  status = topic.status;
  unreadCount = topic.unreadCount;
  order = topic.order;
  kind = topic.kind;
  record.assign(written);
}

std::string_view TTreeImages::since(const VArchiver& archive, std::size_t at) {
  const auto& bytes = archive.buffer();
  return {reinterpret_cast<const char*>(bytes.data()) + at, archive.position() - at};
}

void TTreeImages::put(VArchiver& archive, const std::string& bytes) { archive.write(bytes.data(), bytes.size()); }

void TTreeImages::begin(Tree& tree) {
  tree.setNodeWriter(this);
  ++write_;
  checked_ = emptyChecked_ = usable_ = false;
  archived_ = nodes_ = 0;
  const TreeNode* root = tree.rootNode();
  if (!root) return;
  // A kept record holds the class numbers the root's body gave its classes,
  // and no reference back to an object written before: only a tree of
  // topics of one class, each there once, gives every topic below the root
  // the same bytes wherever it stands.
  const VClass* klass = root->item ? root->item->isA() : nullptr;
  bool alike = klass && root->item->isKindOf(Conference::classRecord());
  items_.clear();
  pending_.assign(1, root);
  while (!pending_.empty()) {
    const TreeNode* node = pending_.back();
    pending_.pop_back();
    alike = alike && node->item && node->item->isA() == klass;
    items_.push_back(node->item);
    for (std::size_t i = 0; i < node->children.count(); ++i) pending_.push_back(node->childAt(i));
  }
  nodes_ = items_.size();
  std::sort(items_.begin(), items_.end());
  usable_ = alike && std::adjacent_find(items_.begin(), items_.end()) == items_.end();
  // The root is always archived as it is written, and so is every topic
  // when nothing kept may be used.
  archived_ = usable_ ? 1 : nodes_;
}

void TTreeImages::end(Tree& tree) {
  tree.setNodeWriter(nullptr);
  if (images_.size() > nodes_ + nodes_ / 2 + 16) {
    std::erase_if(images_, [&](const auto& entry) { return entry.second.write != write_; });
  }
  usable_ = false;
}

bool TTreeImages::putNode(VArchiver& archive, const TreeNode& node) {
  // The root's body names the classes of everything below it.
  if (!usable_ || !node.parent) return false;
  const auto& topic = *static_cast<const Conference*>(node.item);
  auto found = images_.try_emplace(topic.number());
  Image* image = &found.first->second;
  bool kept = !found.second && image->holds(topic);
  if (kept && checked_) {
    put(archive, image->record);
  } else {
    std::size_t at = archive.position();
    archive.putObject(node.item);
    std::string_view written = since(archive, at);
    ++archived_;
    if (kept && !checked_ && !topic.name().view().empty()) {
      // The same topic archived afresh shows whether the surroundings of
      // the kept records (what the strings' changer makes of a name, the
      // class numbers) hold.
      checked_ = true;
      if (written != image->record) {
        images_.clear();
        image = &images_.try_emplace(topic.number()).first->second;
      }
    }
    image->take(topic, written);
  }
  image->write = write_;
  if (node.children.count() > 0) {
    archive.putObject(&node.children);
  } else if (emptyChecked_) {
    put(archive, emptyChildren_);
  } else {
    std::size_t at = archive.position();
    archive.putObject(&node.children);
    emptyChildren_.assign(since(archive, at));
    emptyChecked_ = true;
  }
  return true;
}
