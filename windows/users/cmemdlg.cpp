// The members editor.
#include "windows/users/detail/cmemdlg.h"

#include "foundation/terrormgr.h"
#include "foundation/tstring.h"
#include "frame/window/ctopview.h"
#include "platform/views/core/vcollect.h"
#include "store/directory/tdirectory.h"
#include "store/directory/tuser.h"
#include "store/manager/confmanager.h"
#include "store/records/cuserdata.h"
#include "store/server/server.h"
#include "platform/views/kernel/vsunken.h"
#include "windows/controls/tmultilistbox.h"
#include "windows/users/culstdlg.h"
#include "windows/users/cuserdlg.h"
#include "windows/users/detail/entrylines.h"

// Edits a member list by moving lines between a list of names and a list of members, both filled
// from candidates_. Each line carries its candidate's index as item data, which is how a line
// leads back to its entry, so candidates_ must keep its order and entries while the dialog runs.
// The caller's collection stays untouched until ok() replaces its contents with copies and sets
// the flag.
V_REGISTER(CMemDlg, "CMemDlg", nullptr, &VDialog::classRecord());

CMemDlg::CMemDlg(CTopView& frame, VWindow* owner, const VString& title, VOrdCollect* members, int* ok,
                 const VString& moderator, VOrdCollect* candidates)
    : CMemDlg(frame, owner, title, members, ok, moderator, candidates, kBuildOnly) {
  runModal();
}

CMemDlg::CMemDlg(CTopView& frame, VWindow* owner, const VString& title, VOrdCollect* members, int* ok,
                 const VString& moderator, VOrdCollect* candidates, BuildOnly)
    : VDialog(owner, title, Units{28, 18, 267, 126}),
      frame_(frame),
      memberEntries_(members),
      okFlag_(ok),
      moderator_(moderator),
      candidates_(candidates) {
  // Cleared before anything is shown, so the caller reads 0 unless ok() has run.
  if (okFlag_) *okFlag_ = 0;
  auto list = [this](std::unique_ptr<TMultiListBox>& box, const char* name, double x) {
    VFrame place{vPercent(x), vPercent(12.70), vPercent(34.83), vPercent(84.92)};
    // Both lists sort themselves, so a line's position says nothing about its place in
    // candidates_; only the item data does.
    box = std::make_unique<TMultiListBox>(place, this, TMultiListBox::kHorizontalScroll | TMultiListBox::kSorted);
    box->setHorizontalExtent(TMultiListBox::kExtent);
    box->setSelectionAction(VCallback(std::function<void()>([this] { updateButtons(); })));
    box->setDoubleClickAction(VCallback(std::function<void()>([this] { details(); })));
    addControl(name, *box, place.x, place.y, place.width, place.height);
  };
  addLabel("namesLabel", VString(resString(229)), vPercent(3.75), vPercent(4.76), vPercent(19.48), vPercent(6.35));
  list(names_, "names", 3.00);
  auto button = [this](const char* name, std::uint16_t text, double top, std::function<void()> action) {
    addButton(name, VString(resString(text)), vPercent(40.45), vPercent(top), vPercent(19.85), vPercent(11.11),
              VCallback(std::move(action)));
  };
  addOkButton(VString(resString(5012)), vPercent(40.45), vPercent(12.70), vPercent(19.85), vPercent(11.11));
  addCancelButton(VString(resString(5011)), vPercent(40.45), vPercent(30.95), vPercent(19.85), vPercent(11.11));
  button("add", 226, 49.21, [this] { add(); });
  button("remove", 227, 67.46, [this] { remove(); });
  button("details", 228, 84.92, [this] { details(); });
  addLabel("membersLabel", VString(resString(230)), vPercent(63.67), vPercent(4.76), vPercent(19.48), vPercent(6.35));
  list(members_, "members", 62.92);
  fill();
  updateButtons();
}

CMemDlg::~CMemDlg() = default;

void CMemDlg::paint(VPort& port) {
  for (const char* control : {"namesLabel", "names", "membersLabel", "members"}) sunkenEdgeAround(port, *this, control);
}

void CMemDlg::fill() {
  names_->clear();
  members_->clear();
  if (!candidates_) return;
  for (std::size_t i = 0; i < candidates_->count(); ++i) {
    auto* candidate = static_cast<TUser*>(candidates_->at(i));
    bool member = false;
    // Without a member collection the loop never runs and every candidate lands among the names;
    // otherwise it stops at the first match. With candidates A, B, C and member B, the members
    // list gets B with data 1, and the names list gets A with 0 and C with 2.
    for (std::size_t m = 0; memberEntries_ && m < memberEntries_->count() && !member; ++m) {
      // Compared by isEqual and not by pointer, because the members are objects separate from the
      // candidates.
      member = memberEntries_->at(m)->isEqual(candidate);
    }
    (member ? *members_ : *names_)
        .addItem(static_cast<std::int32_t>(i), entryLine(frame_, *candidate, moderator_, false));
  }
}

TUser* CMemDlg::entryOf(const TMultiListBox& list, int line) const {
  // The index is not checked here, so the line must be an existing one, filled by fill() or
  // carried over by move().
  std::int32_t index = list.itemData(line);
  return candidates_ ? static_cast<TUser*>(candidates_->at(static_cast<std::size_t>(index))) : nullptr;
}

void CMemDlg::updateButtons() {
  bool names = names_->selCount() > 0, members = members_->selCount() > 0;
  enableControl("details", names || members);
  enableControl("add", names);
  enableControl("remove", members);
}

void CMemDlg::move(TMultiListBox& from, TMultiListBox& to, int line) {
  // Data and text are read from the line before it is removed, since removal shifts the lines
  // below it. The index travels along unchanged, so entryOf works in either list.
  to.addItem(from.itemData(line), from.text(line));
  from.removeString(line);
}

// Takes the first selected line again on each pass, because every move shifts the remaining line
// numbers; the loop ends as each move takes one selected line away.
void CMemDlg::add() {
  while (names_->selCount() > 0) move(*names_, *members_, names_->selectedIndexAt(0));
  updateButtons();
}

// Each pass either moves a line or deselects it, so the selection shrinks until the loop ends.
// With three lines selected, one of them the moderator's, two move, one stays and a single message
// follows.
void CMemDlg::remove() {
  bool refused = false;
  // The moderator's line is deselected and stays; the others move.
  while (members_->selCount() > 0) {
    int line = members_->selectedIndexAt(0);
    TUser* entry = entryOf(*members_, line);
    // With an empty moderator name no line is held back.
    if (entry && moderator_.length() > 0 && sameName(entry->name(), moderator_)) {
      members_->setSel(line, false);
      refused = true;
      continue;
    }
    move(*members_, *names_, line);
  }
  if (refused && gErrorMgr) gErrorMgr->error(2517, VString());
  updateButtons();
}

void CMemDlg::details() {
  // When both lists have a selection, the names list wins and the selected members are not shown.
  TMultiListBox& list = names_->selCount() > 0 ? *names_ : *members_;
  ConfManager* manager = frame_.server() ? frame_.server()->manager() : nullptr;
  TDirectory* directory = frame_.server() ? frame_.server()->directory() : nullptr;
  for (int line : list.selectedIndexes()) {
    TUser* entry = entryOf(list, line);
    // Without a server there is no manager, and the command then shows nothing.
    if (!entry || !manager) continue;
    if (isGroup(*entry)) {
      // The group's own members, looked at without the supervisor's buttons.
      std::unique_ptr<TUser> group = directory ? directory->findEntry(entry->name()) : nullptr;
      // The entry is looked up afresh by name, so it may be missing or no longer a group; the cast
      // to TUserGroup below depends on this check.
      if (!group || !isGroup(*group)) continue;
      int ok = 0;
      CULstDlg members(frame_, this, VString(), nullptr, &ok, VString(), CULstDlg::Mode{},
                       static_cast<TUserGroup*>(group.get()));
      continue;
    }
    std::unique_ptr<CUserData> record = manager->getUser(entry->id(), kPartBig | kPartPict | kPartQuick, nullptr);
    // The dialog needs a flag to write to, but nothing here depends on its outcome.
    int ok = 0;
    CUserDlg information(frame_, this, entry->name(), record.get(), &ok, frame_.isSupervisor() == 0);
  }
}

void CMemDlg::ok() {
  // The old entries are deleted, so the collection owns what it holds. That is why it gets copies:
  // sharing the candidates' objects would let a later run delete them while candidates_ still
  // points to them. A null collection skips this and only the flag is set.
  if (memberEntries_) {
    while (memberEntries_->count() > 0) delete memberEntries_->removeAt(0);
    for (int line = 0; line < members_->count(); ++line) {
      if (TUser* entry = entryOf(*members_, line)) memberEntries_->add(copyEntry(*entry).release());
    }
  }
  if (okFlag_) *okFlag_ = 1;
  end(kOk);
}
