// The user list dialog.
#include "windows/users/culstdlg.h"

#include <algorithm>
#include <functional>

#include "foundation/terrormgr.h"
#include "foundation/thandle.h"
#include "foundation/tstring.h"
#include "frame/window/ctopview.h"
#include "platform/views/core/vcollect.h"
#include "platform/views/core/vowned.h"
#include "store/directory/tdirectory.h"
#include "store/directory/tuser.h"
#include "store/manager/confmanager.h"
#include "store/records/cuserdata.h"
#include "store/server/server.h"
#include "platform/views/kernel/vsunken.h"
#include "windows/controls/tmultilistbox.h"
#include "windows/preferences/cprefdlg.h"
#include "windows/users/detail/cmemdlg.h"
#include "windows/users/detail/cnusrdlg.h"
#include "windows/users/cuserdlg.h"
#include "windows/users/detail/entrylines.h"

namespace {

// Shows users and groups in a sorted list and lets the reader open, create, delete, join or edit
// them, as the mode and rights allow. loadEntries gathers the entries, fill gives each line its
// index in entries_, and selectedEntry turns a line back into an entry for the button handlers.
// entries_ only borrows its pointers, either from the caller's collection or from owned_, so
// whatever changes those must reload or trim entries_ and refill the list. Membership edits go
// through the members editor, and for groups on to applyGroupMembers, which logs and writes the
// change.
constexpr int kUserParts = kPartBig | kPartPict | kPartQuick;

Server* homeOf(const CTopView& frame) { return frame.server(); }

// Speaks only when the database status shows a loss; an operation that failed for another reason
// ends without a message.
void reportIfLost(const CTopView& frame) {
  Server* home = homeOf(frame);
  if (home && home->databaseStatus() != 0 && gErrorMgr) gErrorMgr->error(2548, VString());
}

// Every user a group entry stands for, followed through nested groups;
// a user entry stands for itself.
void usersOf(TDirectory& directory, const TUser& entry, std::vector<std::int32_t>& ids,
             std::vector<std::string>& visited) {
  if (!isGroup(entry)) {
    ids.push_back(entry.id().first);
    return;
  }
  // Groups already seen are skipped by name, which ends the recursion when A holds B and B holds
  // A. Only groups are checked: a user reached through two different groups appears in ids twice.
  if (std::find(visited.begin(), visited.end(), entry.name().str()) != visited.end()) return;
  visited.push_back(entry.name().str());
  const auto& group = static_cast<const TUserGroup&>(entry);
  for (std::size_t i = 0; i < group.members().count(); ++i) {
    auto* id = static_cast<const THandle*>(group.members().at(i));
    if (std::unique_ptr<TUser> member = directory.getEntryById(*id, true)) usersOf(directory, *member, ids, visited);
  }
}

}  // namespace

V_REGISTER(CULstDlg, "CULstDlg", nullptr, &VDialog::classRecord());

CULstDlg::CULstDlg(CTopView& frame, VWindow* owner, const VString& title, VOrdCollect* members, int* ok,
                   const VString& moderator, Mode mode, TUserGroup* group)
    : CULstDlg(frame, owner, title, members, ok, moderator, mode, group, kBuildOnly) {
  runModal();
  // The editor opens only after the list has closed, when update has set this flag and ended the
  // dialog.
  if (updateMembers_) runMembersEditor();
}

CULstDlg::CULstDlg(CTopView& frame, VWindow* owner, const VString& title, VOrdCollect* members, int* ok,
                   const VString& moderator, Mode mode, TUserGroup* group, BuildOnly)
    : VDialog(owner, group ? filledText(172, group->name()) : title, Units{28, 18, 172, 145}),
      frame_(frame),
      callerMembers_(mode.members ? members : nullptr),
      okFlag_(ok),
      moderator_(moderator),
      mode_(mode),
      group_(group) {
  if (okFlag_) *okFlag_ = 0;
  addLabel("namesLabel", VString(resString(291)), vPercent(4.65), vPercent(4.14), vPercent(23.26), vPercent(5.52));
  VFrame place{vPercent(4.65), vPercent(11.03), vPercent(54.07), vPercent(84.83)};
  list_ = std::make_unique<TMultiListBox>(
      place, this, TMultiListBox::kSingleSelection | TMultiListBox::kSorted | TMultiListBox::kHorizontalScroll);
  list_->setHorizontalExtent(TMultiListBox::kExtent);
  list_->setSelectionAction(VCallback(std::function<void()>([this] { selectionChanged(); })));
  list_->setDoubleClickAction(VCallback(std::function<void()>([this] { info(); })));
  addControl("list", *list_, place.x, place.y, place.width, place.height);
  auto button = [this](const char* name, std::uint16_t text, double top, double height, std::function<void()> action) {
    addButton(name, VString(resString(text)), vPercent(65.70), vPercent(top), vPercent(29.65), vPercent(height),
              VCallback(std::move(action)));
  };
  addOkButton(VString(resString(5012)), vPercent(65.70), vPercent(3.45), vPercent(29.65), vPercent(9.66), false);
  addCancelButton(VString(resString(5011)), vPercent(65.70), vPercent(17.93), vPercent(29.65), vPercent(9.66));
  button("info", 283, 32.41, 9.66, [this] { info(); });
  button("join", 285, 46.90, 9.66, [this] { join(); });
  button("preferences", 288, 61.38, 8.97, [this] { preferences(); });
  button("delete", 289, 74.48, 8.97, [this] { remove(); });
  button("new", 290, 87.59, 8.97, [this] { newEntry(); });
  // The order matters: chooseButtons searches entries_ for the user's own entry, fill builds the
  // lines from entries_, and selectionChanged comes last to disable the buttons that need a
  // selected entry.
  loadEntries();
  chooseButtons();
  fill();
  selectionChanged();
}

CULstDlg::~CULstDlg() = default;

void CULstDlg::paint(VPort& port) {
  sunkenEdgeAround(port, *this, "namesLabel");
  sunkenEdgeAround(port, *this, "list");
}

void CULstDlg::ok() {
  // In members mode join has already changed the caller's collection in place. The flag is what
  // tells the caller to keep that change; after a cancel it is still 0.
  if (okFlag_) *okFlag_ = 1;
  end(kOk);
}

bool CULstDlg::isOwnEntry(const TUser& entry) const { return frame_.user() && entry.isEqual(frame_.user()); }

void CULstDlg::loadEntries() {
  // entries_ may point into owned_, so both are emptied together. Pointers and list indices
  // obtained earlier are stale after this call, and fill has to follow.
  entries_.clear();
  if (callerMembers_) {
    for (std::size_t i = 0; i < callerMembers_->count(); ++i) {
      // Ids of users or groups gone meanwhile were never made entries.
      if (auto* entry = dynamic_cast<TUser*>(callerMembers_->at(i))) entries_.push_back(entry);
    }
    return;
  }
  owned_.clear();
  if (group_) {
    TDirectory* directory = homeOf(frame_) ? homeOf(frame_)->directory() : nullptr;
    for (std::size_t i = 0; directory && i < group_->members().count(); ++i) {
      auto* id = static_cast<const THandle*>(group_->members().at(i));
      // A member deleted since is left out, never listed as nothing.
      if (std::unique_ptr<TUser> entry = directory->getEntryById(*id, true)) owned_.push_back(std::move(entry));
    }
  } else {
    // removeAt hands each entry over without deleting it, so owned_ becomes the owner and the
    // collection is empty when it goes.
    std::unique_ptr<VOrdCollect> all = frame_.allUserEntries();
    while (all && all->count() > 0) owned_.emplace_back(static_cast<TUser*>(all->removeAt(0)));
  }
  for (const auto& entry : owned_) entries_.push_back(entry.get());
}

// Later blocks override earlier ones: the supervisor part sets a base for the User List and group
// mode, and the members part then shows and relabels the join button whatever came before.
void CULstDlg::chooseButtons() {
  showControl("delete", false);
  showControl("new", false);
  // Both are needed: the opener must offer the extra buttons and the logged-in user must hold the
  // right.
  bool supervisor = mode_.supervisor && frame_.isSupervisor() != 0;
  if (supervisor) {
    enableControl("preferences", true);
    setText("join", VString(resString(287)));
    if (!group_) {
      enableControl("join", false);
      showControl("delete", true);
      showControl("new", true);
    }
  } else {
    showControl("preferences", false);
    showControl("join", false);
  }
  // The close form has a single closing button, for lists with nothing to confirm. The User List
  // and a group's list get it, as does a member list the user may update. Someone who may only
  // join or leave keeps OK and Cancel, because that change waits for confirmation.
  bool closeForm = !mode_.members || mode_.mayUpdate;
  if (mode_.members) {
    showControl("join", true);
    enableControl("join", true);
    if (mode_.mayUpdate) {
      setText("join", VString(resString(287)));
    } else {
      setText("join", VString(resString(mode_.member ? 286 : 285)));
      bool direct = false;
      // Looks for the user's own entry in the list itself; when mode_.member is set without one,
      // the membership comes through a group.
      for (TUser* entry : entries_) direct = direct || isOwnEntry(*entry);
      // A member through a group can leave only by leaving the group.
      if (mode_.member && !direct) {
        enableControl("join", false);
        closeForm = true;
      }
    }
  }
  if (closeForm) {
    setText("cancel", VString(resString(5014)));
    showControl("ok", false);
  }
  setDefaultButton(closeForm ? "cancel" : "ok");
}

void CULstDlg::fill() {
  list_->clear();
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    // The list sorts its lines, so a line number is no index into entries_. With Zoe at index 0
    // and Adam at 1, Adam's line comes first but carries 1 as its data.
    list_->addItem(static_cast<std::int32_t>(i), entryLine(frame_, *entries_[i], moderator_, true));
  }
}

TUser* CULstDlg::selectedEntry() const {
  int line = list_->selectedIndex();
  if (line < 0) return nullptr;
  auto index = static_cast<std::size_t>(list_->itemData(line));
  // The bound also catches negative item data, which the cast turns into a huge index.
  return index < entries_.size() ? entries_[index] : nullptr;
}

// Preferences exist for persons only, while information and deletion apply to groups too; the
// information button changes its text when a group is selected.
void CULstDlg::selectionChanged() {
  TUser* entry = selectedEntry();
  enableControl("info", entry != nullptr);
  enableControl("delete", entry != nullptr);
  enableControl("preferences", entry != nullptr && !isGroup(*entry));
  setText("info", VString(resString(entry && isGroup(*entry) ? 284 : 283)));
}

void CULstDlg::info() {
  TUser* entry = selectedEntry();
  if (!entry) return reportIfLost(frame_);
  Server* home = homeOf(frame_);
  if (isGroup(*entry)) {
    // The group is fetched again by name, since the listed entry may lack its members. It must
    // live until the nested list below has finished, because that list keeps only a pointer to it.
    std::unique_ptr<TUser> group = home && home->directory() ? home->directory()->findEntry(entry->name()) : nullptr;
    if (!group || !isGroup(*group)) return reportIfLost(frame_);
    int ok = 0;
    // Only the supervisor setting is passed down. With members left false and a group given, the
    // nested list opens in group mode.
    Mode nested;
    nested.supervisor = mode_.supervisor;
    CULstDlg groupList(frame_, this, VString(), nullptr, &ok, VString(), nested, static_cast<TUserGroup*>(group.get()));
    return;
  }
  // The user's own information goes through the frame and not through a second copy of the record.
  if (isOwnEntry(*entry)) {
    frame_.userInfo();
    return;
  }
  ConfManager* manager = home ? home->manager() : nullptr;
  std::unique_ptr<CUserData> record = manager ? manager->getUser(entry->id(), kUserParts, nullptr) : nullptr;
  int ok = 0;
  // A missing record is passed on as null: the dialog then reports the error itself and leaves ok
  // at 0. Anyone but a supervisor gets it read-only.
  CUserDlg information(frame_, this, entry->name(), record.get(), &ok, frame_.isSupervisor() == 0);
  if (ok && record) manager->putUser(record.get(), kUserParts);
}

void CULstDlg::preferences() {
  TUser* entry = selectedEntry();
  if (!entry || isGroup(*entry)) return;
  if (isOwnEntry(*entry)) {
    frame_.preferences();
    return;
  }
  ConfManager* manager = homeOf(frame_) ? homeOf(frame_)->manager() : nullptr;
  std::unique_ptr<CUserData> record = manager ? manager->getUser(entry->id(), 0, nullptr) : nullptr;
  // Unlike info, this stops at a missing record, so the dialog and putUser below can rely on
  // having one.
  if (!record) return reportIfLost(frame_);
  int ok = 0;
  CPrefDlg dialog(entry->name(), record.get(), this, &ok);
  if (ok) manager->putUser(record.get(), 0);
}

void CULstDlg::remove() {
  TUser* entry = selectedEntry();
  if (!entry || !frame_.deleteUser(*entry)) return;
  // The pointer leaves entries_ before owned_ destroys the entry it points to. The later indices
  // move down by one, so the lines must be rebuilt.
  entries_.erase(std::find(entries_.begin(), entries_.end(), entry));
  std::erase_if(owned_, [entry](const std::unique_ptr<TUser>& held) { return held.get() == entry; });
  fill();
  selectionChanged();
}

void CULstDlg::newEntry() {
  int ok = 0, madeGroup = 0;
  VString groupName;
  CNUsrDlg dialog(frame_, this, &ok, &madeGroup, groupName);
  if (!ok) return;
  // Reloads everything, which replaces every entry pointer held so far.
  loadEntries();
  fill();
  if (!madeGroup || groupName.length() == 0) return;
  TDirectory* directory = homeOf(frame_) ? homeOf(frame_)->directory() : nullptr;
  // The dialog returns only a name, so the new group is read back before its members can be
  // edited. A new person needs no further step here.
  std::unique_ptr<TUser> made = directory ? directory->findEntry(groupName) : nullptr;
  if (made && isGroup(*made)) editGroup(static_cast<TUserGroup&>(*made), filledText(171, groupName));
}

// One button serves three purposes: editing a group's members, asking for the members editor, or
// joining and leaving a topic.
void CULstDlg::join() {
  if (!mode_.members) {
    if (group_) editGroup(*group_, title());
    return;
  }
  if (mode_.mayUpdate) {
    update();
    return;
  }
  if (!callerMembers_ || !frame_.user()) return;
  if (mode_.member) {
    for (std::size_t i = 0; i < callerMembers_->count(); ++i) {
      auto* entry = dynamic_cast<TUser*>(callerMembers_->at(i));
      if (entry && isOwnEntry(*entry)) {
        // The caller's collection owns its entries, so the one taken out is deleted here. The loop
        // stops at once, as the positions after it have shifted.
        delete callerMembers_->removeAt(i);
        break;
      }
    }
  } else {
    // The new entry passes to the caller's collection, which frees it later.
    callerMembers_->add(new TUser(frame_.user()->id(), frame_.user()->name(), VString()));
  }
  mode_.member = !mode_.member;
  setText("join", VString(resString(mode_.member ? 286 : 285)));
  focusControl("ok");
  // After leaving, entries_ still holds the pointer just deleted; reloading replaces it before the
  // list is filled again.
  loadEntries();
  fill();
}

void CULstDlg::update() {
  updateMembers_ = true;
  // Ending with cancel leaves the caller's flag at 0 until runMembersEditor stores the editor's
  // own answer.
  end(kCancel);
}

void CULstDlg::runMembersEditor() {
  updateMembers_ = false;
  std::unique_ptr<VOrdCollect> all = frame_.allUserEntries();
  int ok = 0;
  CMemDlg editor(frame_, this, title(), callerMembers_, &ok, moderator_, all.get());
  freeWithContents(all.release());
  if (okFlag_) *okFlag_ = ok;
}

// The result borrows its pointers from all, which must outlive it.
std::vector<TUser*> CULstDlg::groupCandidates(CTopView& frame, const TUserGroup& group, const VOrdCollect& all) {
  std::vector<TUser*> candidates;
  TDirectory* directory = frame.server() ? frame.server()->directory() : nullptr;
  for (std::size_t i = 0; i < all.count(); ++i) {
    auto* entry = static_cast<TUser*>(all.at(i));
    if (entry->isEqual(&group)) continue;
    // A group that holds this one, however deep, would make a cycle.
    // The list holds names only: the group is read whole to be asked.
    if (isGroup(*entry) && directory) {
      // If B already holds A, B is left out while A is being edited; otherwise each would contain
      // the other.
      std::unique_ptr<TUser> whole = directory->getEntryById(entry->id(), false);
      if (whole && isGroup(*whole) && directory->isMemberOf(static_cast<const TUserGroup&>(*whole), group.id()))
        continue;
    }
    candidates.push_back(entry);
  }
  return candidates;
}

bool CULstDlg::applyGroupMembers(CTopView& frame, TUserGroup& group, const VOrdCollect& members) {
  Server* home = frame.server();
  TDirectory* directory = home ? home->directory() : nullptr;
  ConfManager* manager = home ? home->manager() : nullptr;
  if (!directory) return false;
  std::vector<std::unique_ptr<TUser>> changed;
  // The index moves on only past a kept member, because a removal pulls the next one into its
  // place. With 1, 2, 3 and only 1 and 3 kept, removing 2 at index 1 brings 3 to index 1, where
  // the next round tests it.
  for (std::size_t i = 0; i < group.members().count();) {
    auto* id = static_cast<const THandle*>(group.members().at(i));
    bool kept = false;
    for (std::size_t m = 0; m < members.count() && !kept; ++m) {
      kept = static_cast<const TUser*>(members.at(m))->id().isEqual(id);
    }
    if (kept) {
      ++i;
      continue;
    }
    if (std::unique_ptr<TUser> gone = directory->getEntryById(*id, true)) changed.push_back(std::move(gone));
    // Passes a fresh handle, because id points at the very element being removed.
    group.removeMember(THandle(id->first, id->second, id->third));
  }
  for (std::size_t m = 0; m < members.count(); ++m) {
    auto* entry = static_cast<const TUser*>(members.at(m));
    // Members that stayed are skipped, so they are neither added twice nor logged. Going from 1, 2
    // to 2, 3 removes 1, adds 3 and leaves 2 alone.
    if (group.contains(entry->id())) continue;
    group.addMember(entry->id());
    // Copied because changed owns its entries, while those in members belong to the caller.
    changed.push_back(copyEntry(*entry));
  }
  if (changed.empty()) return false;
  for (const auto& entry : changed) {
    std::vector<std::int32_t> ids;
    std::vector<std::string> visited;
    // A changed group stands for its users: adding one with three direct users writes three log
    // records. visited starts empty for each entry, so a user found under two changed entries is
    // logged for both.
    usersOf(*directory, *entry, ids, visited);
    for (std::int32_t id : ids) {
      if (manager) manager->logChange(id, kLogGroupChange);
    }
  }
  directory->updateEntry(group);
  return true;
}

// Three collections with different owners: all owns the listed entries, candidates borrows some of
// them, and members owns separate entries fetched for the group's current handles.
void CULstDlg::editGroup(TUserGroup& group, const VString& title) {
  std::unique_ptr<VOrdCollect> all = frame_.allUserEntries();
  if (!all) return;
  auto candidates = std::make_unique<VOrdCollect>();
  for (TUser* entry : groupCandidates(frame_, group, *all)) candidates->add(entry);
  auto members = std::make_unique<VOrdCollect>();
  TDirectory* directory = homeOf(frame_) ? homeOf(frame_)->directory() : nullptr;
  for (std::size_t i = 0; directory && i < group.members().count(); ++i) {
    auto* id = static_cast<const THandle*>(group.members().at(i));
    if (std::unique_ptr<TUser> entry = directory->getEntryById(*id, true)) members->add(entry.release());
  }
  int ok = 0;
  CMemDlg editor(frame_, this, title, members.get(), &ok, VString(), candidates.get());
  // The candidates are the whole list's; only the list is let go here.
  while (candidates->count() > 0) candidates->removeAt(0);
  // Nothing is applied unless the editor was confirmed. The list is refreshed only when the edited
  // group is the one on show; for a group just created through newEntry it is not.
  if (ok && applyGroupMembers(frame_, group, *members) && &group == group_) {
    loadEntries();
    fill();
  }
  freeWithContents(members.release());
  freeWithContents(all.release());
}
