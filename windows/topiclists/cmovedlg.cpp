// The Move dialog.
#include "windows/topiclists/detail/cmovedlg.h"

#include "foundation/terrormgr.h"
#include "foundation/tree.h"
#include "foundation/tstring.h"
#include "frame/window/ctopview.h"
#include "platform/win/winstring.h"
#include "store/manager/confmanager.h"
#include "store/topics/conference.h"
#include "windows/topiclists/conftreebox.h"

namespace {

// Lets the user pick a new parent for a topic and then carries out the move. Possible parents are
// marked by a status bit on the topics themselves, and the inherited list shows only topics with
// that bit. After OK the base class collects the handles and accept() looks both topics up again
// and asks the manager to move one below the other.
VString moveTitle(const Conference& topic) { return VString(wsprintf(512, resString(138), topic.name().str())); }

// Touches just the one status bit. Items are cast without a check, so the tree must hold
// Conference objects.
void mark(VObject* item, bool on) {
  auto* topic = static_cast<Conference*>(item);
  topic->status = static_cast<std::uint16_t>(on ? topic->status | kConfMarked : topic->status & ~kConfMarked);
}

}  // namespace

V_REGISTER(CMoveDlg, "CMoveDlg", nullptr, &CConfDlg::classRecord());

CMoveDlg::CMoveDlg(VWindow* parent, Tree* tree, VString& filter, const Conference& topic, ConfManager& manager,
                   CTopView* frame)
    : CMoveDlg(parent, tree, filter, topic, manager, frame, kBuildOnly) {
  runModal();
}

// The base is built without its modal loop. Otherwise the loop would run before this class exists
// and OK would reach the base's accept().
CMoveDlg::CMoveDlg(VWindow* parent, Tree* tree, VString& filter, const Conference& topic, ConfManager& manager,
                   CTopView* frame, BuildOnly)
    : CConfDlg(parent, moveTitle(topic), tree, filter, CMoveChoice::chosen, kBuildOnly),
      tree_(tree),
      topic_(topic.handle()),
      name_(topic.name()),
      manager_(manager),
      frame_(frame) {
  if (tree) markPossibleParents(*tree, topic);
  // Setting the mask rebuilds the list, so the marks must be in place before it.
  list().setTypeMask(kConfMarked);
}

CMoveDlg::~CMoveDlg() = default;

// Marks everything, then takes back the topic's subtree and its present parent: a topic cannot go
// below itself, and moving to the same parent changes nothing. With A over B over C, and D apart,
// moving B leaves D.
void CMoveDlg::markPossibleParents(Tree& tree, const Conference& topic) {
  Conference* inTree = findTopicInTree(&tree, topic.handle());
  if (std::unique_ptr<VOrdCollect> all = tree.allItems()) {
    for (VObject* item : *all) mark(item, true);
  }
  if (!inTree) return;
  if (std::unique_ptr<VOrdCollect> below = tree.subtree(inTree)) {
    for (VObject* item : *below) mark(item, false);
  }
  if (VObject* parent = tree.parentItem(inTree)) mark(parent, false);
}

void CMoveDlg::accept() {
  Conference* topic = findTopicInTree(tree_, topic_);
  // Only the first chosen handle counts. If either topic is no longer in the tree, nothing is
  // moved and the dialog just ends.
  Conference* parent = chosen_.empty() ? nullptr : findTopicInTree(tree_, chosen_.front());
  if (topic && parent) {
    if (frame_) frame_->VWindow::setTitle(VString(resString(330)));
    VNotifier::instance().beginWait();
    // Any failure of the manager, not only a refused lock, leaves the
    // topic where it was.
    if (manager_.moveConf(*topic, *parent) != 0) {
      if (gErrorMgr) gErrorMgr->error(2511, name_);
    } else if (frame_) {
      frame_->checkUpdates();
    }
    VNotifier::instance().endWait();
    if (frame_) frame_->endWait();
  }
  end(kOk);
}
