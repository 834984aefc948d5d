// The topic window's members, information and renaming.
#include "windows/users/topicmembers.h"

#include <memory>
#include <vector>

#include "foundation/terrormgr.h"
#include "foundation/thandle.h"
#include "foundation/tstring.h"
#include "frame/services/ttopicref.h"
#include "frame/window/ctopview.h"
#include "platform/views/core/vcollect.h"
#include "platform/views/core/vowned.h"
#include "store/directory/tdirectory.h"
#include "store/directory/tuser.h"
#include "store/manager/confmanager.h"
#include "store/server/server.h"
#include "store/topics/cinfo.h"
#include "store/topics/conference.h"
#include "windows/prompts/cinput.h"
#include "windows/topicinfo/cinfodlg.h"
#include "windows/users/culstdlg.h"
#include "windows/users/detail/entrylines.h"

namespace {

// The caption says the frame writes to the store meanwhile.
class Updating {
 public:
  // The caption is a member because setTitle gets its address; it lives until the destructor has
  // reset the title. The wait begun here is ended there too, on every way out of the scope.
  explicit Updating(CTopView& frame) : frame_(frame), text_(resString(327)) {
    VNotifier::instance().beginWait();
    frame_.setTitle(&text_);
  }
  ~Updating() {
    frame_.setTitle(nullptr);
    frame_.endWait();
  }
  // A copy would end the same wait a second time when destroyed.
  Updating(const Updating&) = delete;
  Updating& operator=(const Updating&) = delete;

 private:
  CTopView& frame_;
  VString text_;
};

bool listsId(const std::vector<THandle>& ids, const THandle& id) {
  for (const THandle& held : ids) {
    if (held.isEqual(&id)) return true;
  }
  return false;
}

}  // namespace

// The supervisor passes before the topic's information is read; for others, missing information or
// no logged-in user means no.
bool mayModerateTopic(CTopView& frame, Conference& topic) {
  if (frame.isSupervisor()) return true;
  std::unique_ptr<CInfo> info = topic.getInfo();
  return info && frame.user() && sameName(frame.userName(), info->name);
}

// Loads the member entries, lets CULstDlg edit that list in memory, and after OK writes only the
// differences from the ids noted at the start. The early return comes before pauseTimer, so each
// pause has its resume.
int editTopicMembers(CTopView& frame, Conference& topic, bool mayModerate, VWindow* owner) {
  std::unique_ptr<CInfo> info = topic.getInfo();
  Server* home = frame.server();
  TDirectory* directory = home ? home->directory() : nullptr;
  if (!info || !directory || !frame.user()) return 0;
  frame.pauseTimer();
  auto members = std::make_unique<VOrdCollect>();
  std::vector<THandle> oldIds;
  bool member = false;
  {
    VWaitCursor hourglass;
    std::unique_ptr<VOrdCollect> ids = topic.listMembers();
    std::vector<std::unique_ptr<TUser>> groups;
    for (std::size_t i = 0; ids && i < ids->count(); ++i) {
      auto* id = static_cast<THandle*>(ids->at(i));
      // The id is noted before its entry is looked up. A member whose entry is gone is therefore
      // in oldIds but not in the list, and OK removes it from the topic.
      oldIds.emplace_back(id->first, id->second, id->third);
      // A member whose entry is gone is left out, never listed as nothing.
      std::unique_ptr<TUser> entry = directory->getEntryById(*id, true);
      if (!entry) continue;
      // Groups are collected only until the user is found listed directly; they are copied because
      // the entry itself goes into the member list.
      if (!member) {
        if (entry->isEqual(frame.user())) member = true;
        else if (isGroup(*entry)) groups.push_back(copyEntry(*entry));
      }
      members->add(entry.release());
    }
    // Not listed directly, the user may still belong through a group: each one is read again by
    // its id, and the first that holds the user ends the search.
    for (std::size_t i = 0; !member && i < groups.size(); ++i) {
      std::unique_ptr<TUser> group = directory->getEntryById(groups[i]->id(), false);
      member =
          group && isGroup(*group) && directory->isMemberOf(static_cast<const TUserGroup&>(*group), frame.user()->id());
    }
    if (ids) freeWithContents(ids.release());
  }
  CULstDlg::Mode mode;
  mode.members = true;
  mode.mayUpdate = mayModerate;
  mode.member = member;
  int ok = 0;
  CULstDlg list(frame, owner, filledText(160, topic.name()), members.get(), &ok, info->name, mode, nullptr);
  if (ok) {
    Updating updating(frame);
    // With old members A, B, C and a list now holding B, C, D, this loop removes A and the next
    // adds D; B and C are not touched in the store.
    for (const THandle& id : oldIds) {
      bool kept = false;
      for (std::size_t i = 0; i < members->count() && !kept; ++i)
        kept = static_cast<TUser*>(members->at(i))->id().isEqual(&id);
      if (!kept) topic.removeMember(id);
    }
    for (std::size_t i = 0; i < members->count(); ++i) {
      auto* entry = static_cast<TUser*>(members->at(i));
      if (!listsId(oldIds, entry->id())) topic.addMember(*entry);
    }
    frame.checkUpdates();
  }
  // The list holds raw pointers released from their unique_ptrs, so its contents must be freed
  // along with it, whether or not OK was chosen.
  freeWithContents(members.release());
  frame.resumeTimer();
  return 1;
}

std::function<Conference*()> topicMembersAction(CTopView& frame, Conference& topic, bool mayModerate, VWindow* owner) {
  // The topic is held through a TTopicRef, not by address, since it may vanish while the dialog is
  // open. The frame and the owner are held by address and must outlive the returned function.
  return [&frame, ref = TTopicRef(frame, &topic), mayModerate, owner]() -> Conference* {
    if (Conference* now = ref.get()) editTopicMembers(frame, *now, mayModerate, owner);
    // The list polls after OK: the topic may have gone with it.
    return ref.get();
  };
}

bool showTopicInfo(CTopView& frame, Conference& topic, VWindow* owner, bool newTopic) {
  Server* home = frame.server();
  if (home && home->databaseStatus() != 0) return false;
  // The right is worked out once and serves both the dialog and its Members button.
  bool right = mayModerateTopic(frame, topic);
  int ok = 0;
  CInfoDlg dialog(frame, &topic, owner, right, &ok, newTopic, topicMembersAction(frame, topic, right, owner));
  if (!ok) return false;
  Updating updating(frame);
  if (right) frame.checkUpdates();
  else frame.refreshTopicViews(false);
  return true;
}

int renameTopic(CTopView& frame, Conference& held, VWindow* owner) {
  TTopicRef ref(frame, &held);
  // Copied now, because the error for a vanished topic still needs the name when the object can no
  // longer be asked.
  const VString oldName = held.name();
  // Changes to 137 once a name was found taken, and stays so for later rounds.
  std::uint16_t prompt = 136;
  VString name = oldName;
  Conference* topic = nullptr;
  ConfManager* manager = nullptr;
  for (;;) {
    std::unique_ptr<VString> answer = CInput::ask(&name, resString(154), owner, "%s", resString(prompt));
    if (!answer) return 0;
    // Kept before the checks, so a refused answer is what the next question is given.
    name = *answer;
    if (answer->length() == 0) continue;
    if (TString::holdsControl(answer->view())) {
      if (gErrorMgr) gErrorMgr->show(VString(resString(8233)));
      continue;
    }
    // Whatever ran while the question was open may have taken the topic.
    topic = ref.get();
    if (!topic) {
      if (gErrorMgr) gErrorMgr->error(2546, oldName);
      return 0;
    }
    // The topic's own manager goes first, then the frame's server's; with neither, the rename ends
    // without a message.
    manager = topic->manager() ? topic->manager() : (frame.server() ? frame.server()->manager() : nullptr);
    if (!manager) return 0;
    if (std::unique_ptr<Conference> taken = manager->openConfByName(*answer)) {
      prompt = 137;
      continue;
    }
    break;
  }
  // Declared outside the block so that the caption and the wait are already restored when a
  // refusal is shown.
  int code = 0;
  {
    Updating updating(frame);
    code = manager->renameConf(*topic, name);
    if (code == 0) frame.checkUpdates();
  }
  // The store may refuse where no name is taken (a name it cannot hold, a
  // lost file): the user learns that nothing changed.
  if (code != 0 && gErrorMgr) gErrorMgr->show(filledText(8232, name));
  return code == 0 ? 1 : 0;
}
