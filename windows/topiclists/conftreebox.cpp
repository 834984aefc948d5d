// The topic tree list: rebuilt whole on every change of its settings,
// keeping the focus line and, unless rebuilt from the top, the first
// visible line on their topics.
#include "windows/topiclists/conftreebox.h"

#include <optional>

#include "foundation/tree.h"
#include "platform/views/kernel/vnotifier.h"
#include "platform/win/winstring.h"
#include "foundation/tstring.h"
#include "store/search/tsrchablestr.h"
#include "store/topics/conference.h"

namespace {

// Fills a list box with the topics of a tree, either indented by depth or flat and sorted. Each
// change of tree, filter, mask, order or shown parts leads to refill(), which empties the list and
// sends the topics through addTopic(), where passes() decides and lineText() writes the line.
// handles_ runs parallel to the lines and must change together with them. Topics are kept as
// handles and searched in the tree on demand.
std::string resText(std::uint16_t id) { return resString(id); }

}  // namespace

// What a rebuild brings back: the focus line's topic and whether it was
// selected, and the first visible line's topic and index.
struct ConfTreeBox::Remembered {
  // Set while the topic is still to be found; addTopic() resets it on meeting the topic, so a
  // value left after the fill means it did not turn up.
  std::optional<CHandle> caret;
  bool caretSelected = false;
  std::optional<CHandle> top;
  int topIndex = 0;
};

V_REGISTER(ConfTreeBox, "ConfTreeBox", vCreate<ConfTreeBox>, &TMultiListBox::classRecord());

ConfTreeBox::ConfTreeBox() = default;

ConfTreeBox::ConfTreeBox(const VFrame& frame, VWindow* parent, unsigned style, std::uint16_t displayFlags)
    : TMultiListBox(frame, parent, style), displayFlags_(displayFlags) {}

ConfTreeBox::~ConfTreeBox() = default;

void ConfTreeBox::setFilter(const VString* filter) {
  // The pointer is kept, not the text. The string must outlive its use here, and a change made
  // inside it shows after the next refill.
  filter_ = filter;
  refill(false);
}

void ConfTreeBox::setTree(Tree* tree) {
  tree_ = tree;
  refill(false);
}

void ConfTreeBox::setTypeMask(std::uint16_t mask) {
  // Zero switches this test off; otherwise a topic passes if it has at least one of the mask's
  // bits.
  typeMask_ = mask;
  refill(false);
}

void ConfTreeBox::setAlphabetical(bool on) {
  if (on == alphabetical_) return;
  alphabetical_ = on;
  refill(true);
}

void ConfTreeBox::setDisplayFlags(std::uint16_t flags, bool rebuild) {
  if (flags == displayFlags_) return;
  displayFlags_ = flags;
  // Without a rebuild the present lines keep their old text until the next refill.
  if (rebuild) refill(true);
}

void ConfTreeBox::refresh() {
  refill(false);
  update();
}

void ConfTreeBox::refill(bool fromTop) {
  VNotifier::instance().beginWait();
  Remembered kept;
  // Read before clear(), which takes the lines and their indexes away. Of the selection, just the
  // focus line's state is carried over.
  int caret = caretIndex();
  if (caret >= 0 && caret < count()) {
    kept.caret = handleAt(caret);
    kept.caretSelected = isSelected(caret);
  }
  if (!fromTop) {
    kept.topIndex = topIndex();
    if (kept.topIndex >= 0 && kept.topIndex < count()) kept.top = handleAt(kept.topIndex);
  }
  clear();
  handles_.clear();
  const TreeNode* root = tree_ ? tree_->rootNode() : nullptr;
  // The subtrees of the root's children are gathered into one collection and sorted together, so
  // lines come out at depth 0 without indentation.
  if (root && alphabetical_) {
    VOrdCollect all;
    std::unique_ptr<VOrdCollect> children = Tree::childItems(root);
    for (std::size_t i = 0; children && i < children->count(); ++i) {
      std::unique_ptr<VOrdCollect> below = tree_->subtree(children->at(i));
      for (std::size_t j = 0; below && j < below->count(); ++j) all.add(below->at(j));
    }
    all.sort();
    for (VObject* item : all) addTopic(*static_cast<Conference*>(item), 0, kept);
  } else if (root) {
    walk(root, 0, kept);
  }
  if (!fromTop) {
    // The old index may lie past the end of a list that became shorter, so it is limited to the
    // last line.
    if (count() > 0) setTopIndex(std::min(kept.topIndex, count() - 1));
  } else {
    // The focus topic was not met, so the focus goes to the same line number if that still exists.
    if (kept.caret && caret < count()) setCaretIndex(caret);
    // The focus line may lie further down; a new order starts at the top.
    if (count() > 0) setTopIndex(0);
  }
  VNotifier::instance().endWait();
}

// Depth grows even below a topic that is not shown, so the indentation gives the true place in the
// tree: a grandchild of the root's child, at depth 2, gets 8 blanks.
void ConfTreeBox::walk(const TreeNode* node, int depth, Remembered& kept) {
  for (std::size_t i = 0; i < node->children.count(); ++i) {
    const TreeNode* child = node->childAt(i);
    if (child->item) addTopic(*static_cast<Conference*>(child->item), depth, kept);
    // A topic filtered out still leads to its children.
    walk(child, depth + 1, kept);
  }
}

// The tests are joined by and; an empty filter, a zero mask or a missing kJoinedOnly flag skips
// its own test.
bool ConfTreeBox::passes(Conference& topic) const {
  if (filter_ && !filter_->isEmpty() && !TWildcardString::matches(*filter_, topic.name(), false)) return false;
  if (typeMask_ && !(topic.status & typeMask_)) return false;
  if ((displayFlags_ & kJoinedOnly) && !(topic.status & kConfJoined)) return false;
  return true;
}

void ConfTreeBox::addTopic(Conference& topic, int depth, Remembered& kept) {
  if (passes(topic)) {
    insertItem(topic.number(), lineText(topic, depth, displayFlags_), -1);
    // Must follow each insertion at the end, or handleAt() would give the wrong topic for a line.
    handles_.push_back(topic.handle());
  }
  // The line just added or, for a topic that was filtered out, the last one before it. The focus
  // then moves to that neighbour; with no line yet this is -1 and no focus is set.
  int last = count() - 1;
  if (kept.caret && kept.caret->isEqual(&topic.handle())) {
    if (last >= 0) {
      setCaretIndex(last);
      if (kept.caretSelected) setSel(last, true);
    }
    kept.caret.reset();
  } else if (kept.top && kept.top->isEqual(&topic.handle())) {
    kept.topIndex = std::max(last, 0);
    kept.top.reset();
  }
}

// Builds number, name and bracketed marks as the flags ask. At depth 1, number 12 and name "Sales"
// give four blanks and "12: Sales".
VString ConfTreeBox::lineText(Conference& topic, int depth, std::uint16_t flags) {
  std::string line(static_cast<std::size_t>(4 * depth), ' ');
  if (flags & kNumber) line += wsprintf(64, "%ld: ", static_cast<long>(topic.number()));
  if (flags & kName) line += topic.name().str();
  std::string marks;
  auto mark = [&marks](const std::string& what) {
    if (!marks.empty()) marks += ", ";
    marks += what;
  };
  bool joined = topic.status & kConfJoined;
  // The type may need the information record: read only when shown or
  // when it decides the membership marks.
  bool needType = (flags & kType) || (joined && (flags & (kMember | kNewCount)));
  int type = needType ? topic.priority() : -1;
  // The four types map to consecutive texts, so type 2 takes text 423. Other values, including the
  // -1 for a type not read, add nothing.
  if ((flags & kType) && type >= 0 && type <= 3) marks += resText(static_cast<std::uint16_t>(421 + type));
  // Type 0 gets no membership marks, even if joined.
  if (joined && type != 0) {
    if (flags & kMember) mark(resText(334));
    if ((flags & kNewCount) && topic.unreadCount > 0) {
      mark(wsprintf(32, "%d ", static_cast<int>(topic.unreadCount)) + resText(topic.unreadCount == 1 ? 323 : 324));
      // Stands inside the count's branch, so marks is not empty here and the comma can be added
      // directly.
      if (topic.status & kConfHeld) marks += ", " + resText(347);
    }
  }
  if (!marks.empty()) line += "  [" + marks + "]";
  return VString(line);
}

// A line out of range gives an empty handle instead of an error. The negative test comes before
// the cast, which would turn -1 into a huge index.
CHandle ConfTreeBox::handleAt(int line) const {
  if (line < 0 || static_cast<std::size_t>(line) >= handles_.size()) return CHandle();
  return handles_[static_cast<std::size_t>(line)];
}

Conference* ConfTreeBox::topicAt(int line) const {
  if (line < 0 || static_cast<std::size_t>(line) >= handles_.size()) return nullptr;
  // Searched by handle on each call, so a topic object replaced in the tree is still found and a
  // removed one gives null. The cost grows with the tree.
  return findTopicInTree(tree_, handles_[static_cast<std::size_t>(line)]);
}

Conference* ConfTreeBox::selectedTopicAt(int n) const { return topicAt(selectedIndexAt(n)); }

std::vector<CHandle> ConfTreeBox::selectedHandles() const {
  std::vector<CHandle> out;
  for (int line : selectedIndexes()) out.push_back(handleAt(line));
  return out;
}

Conference* findTopicInTree(const Tree* tree, const CHandle& handle) {
  if (!tree || !tree->rootNode()) return nullptr;
  Conference* found = nullptr;
  tree->walkUntil(tree->rootNode(), [&](VObject* item) {
    auto* topic = static_cast<Conference*>(item);
    if (topic && topic->handle().isEqual(&handle)) found = topic;
    // A non-zero result ends the walk at the first match. Nodes without an item are passed over by
    // the null test above.
    return found ? 1 : 0;
  });
  return found;
}
