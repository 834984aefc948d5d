// The updates list.
#include "windows/topiclists/detail/cupdtdlg.h"

#include "foundation/terrormgr.h"
#include "foundation/tstring.h"
#include "frame/window/ctopview.h"
#include "platform/views/kernel/vkeys.h"
#include "store/topics/confdata.h"
#include "store/topics/conference.h"
#include "platform/views/kernel/vsunken.h"
#include "windows/topiclists/conftreebox.h"

namespace {

// Lists the topics whose status carries kConfUnread and lets the user open or drop them. The
// constructor fills a ConfTreeBox from the frame's tree, and the list's selection callback then
// keeps the buttons in step. Both ways of opening put handles, not topic pointers, into the
// caller's chosen_ and end the dialog. Dropping works on the frame's loaded topics and their
// stored records instead, then filters the list again while the dialog stays up.
VString resText(std::uint16_t id) { return VString(resString(id)); }

constexpr std::uint16_t kNewsOnly = kConfUnread;

}  // namespace

V_REGISTER(CUpdtDlg, "CUpdtDlg", nullptr, &VDialog::classRecord());

// The other constructor builds all controls first, so the modal loop starts on a finished dialog.
CUpdtDlg::CUpdtDlg(CTopView& frame, Chosen& chosen) : CUpdtDlg(frame, chosen, kBuildOnly) { runModal(); }

CUpdtDlg::CUpdtDlg(CTopView& frame, Chosen& chosen, BuildOnly)
    : VDialog(&frame, resText(162), Units{41, 24, 200, 161}), frame_(frame), chosen_(chosen) {
  // Cleared at the start, so every way out except the two that open topics leaves the caller a
  // null result.
  chosen_.reset();
  VFrame place{vPercent(3.50), vPercent(4.97), vPercent(92.50), vPercent(69.57)};
  list_ = std::make_unique<ConfTreeBox>(place, this, TMultiListBox::kHorizontalScroll,
                                        ConfTreeBox::kName | ConfTreeBox::kNewCount);
  addControl("topics", *list_, place.x, place.y, place.width, place.height);
  struct Button {
    const char* name;
    std::uint16_t text;
    double x;
    void (CUpdtDlg::*action)();
  };
  for (const Button& b :
       {Button{"open", 5015, 6.50, &CUpdtDlg::openSelected}, Button{"openAll", 293, 29.00, &CUpdtDlg::openAll},
        Button{"drop", 294, 51.50, &CUpdtDlg::drop}, Button{"close", 5014, 74.00, &CUpdtDlg::closeButton}}) {
    addButton(b.name, resText(b.text), vPercent(b.x), vPercent(83.23), vPercent(19.00), vPercent(8.70),
              VCallback(this, b.action), b.action == &CUpdtDlg::openSelected);
  }
  addKey(VK_DELETE, VCallback(std::function<void()>([this] { press("drop"); })));
  list_->setSelectionAction(VCallback(this, &CUpdtDlg::updateButtons));
  list_->setDoubleClickAction(VCallback(this, &CUpdtDlg::openSelected));
  // Order and mask go in while the list still has no tree, so setTree fills it with the final
  // settings.
  list_->setAlphabetical(true);
  list_->setTypeMask(kNewsOnly);
  list_->setTree(frame.topicTree());
  if (list_->count() > 0) {
    list_->setSel(0, true);
    list_->setCaretIndex(0);
  }
  updateButtons();
  focusControl("topics");
}

CUpdtDlg::~CUpdtDlg() = default;

void CUpdtDlg::updateButtons() {
  bool any = list_->selCount() > 0;
  for (const char* name : {"open", "openAll", "drop"}) enableControl(name, any);
}

void CUpdtDlg::paint(VPort& port) { sunkenEdgeAround(port, *this, "topics"); }

void CUpdtDlg::openSelected() {
  std::vector<CHandle> handles = list_->selectedHandles();
  if (handles.empty()) return;
  chosen_ = std::make_unique<std::vector<CHandle>>(std::move(handles));
  end(kOk);
}

void CUpdtDlg::openAll() {
  if (list_->count() == 0) return;
  auto all = std::make_unique<std::vector<CHandle>>();
  for (int i = 0; i < list_->count(); ++i) all->push_back(list_->handleAt(i));
  chosen_ = std::move(all);
  end(kOk);
}

void CUpdtDlg::drop() {
  // selectedHandles returns its own vector, so the loop does not depend on the list's selection
  // staying as it was.
  for (const CHandle& handle : list_->selectedHandles()) {
    Conference* topic = frame_.findLoadedConf(handle);
    if (!topic) continue;
    std::unique_ptr<ConfData> record = frame_.getConfUserRec(handle, true);
    if (!record) continue;
    // Moving lastRead to the topic's last append number makes everything up to it count as read;
    // the held mark goes from the record here and from the topic's status below.
    record->lastRead = topic->lastAppendNumber();
    record->holdFlags = static_cast<std::uint16_t>(record->holdFlags & ~ConfData::kHeld);
    // Marked read only once the store has it: else the next poll would
    // list the topic again, and the user believed it dropped.
    if (frame_.putConfUserRec(*record) != 0) {
      if (gErrorMgr) gErrorMgr->error(2515, topic->name());
      continue;
    }
    topic->unreadCount = 0;
    topic->status = static_cast<std::uint16_t>(topic->status & ~(kConfUnread | kConfHeld));
    frame_.conferenceChanged(topic);
  }
  // The mask is the same as before; setting it again filters the list afresh, so topics that just
  // lost kConfUnread drop out and those whose record was not stored remain.
  list_->setTypeMask(kNewsOnly);
  updateButtons();
  frame_.showUpdateState();
}

void CUpdtDlg::closeButton() { end(kOk); }
