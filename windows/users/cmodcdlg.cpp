// The Change Moderator dialog.
#include "windows/users/cmodcdlg.h"

#include <string>

#include "foundation/terrormgr.h"
#include "foundation/tstring.h"
#include "frame/window/ctopview.h"
#include "store/directory/tdirectory.h"
#include "store/directory/tuser.h"
#include "store/manager/confmanager.h"
#include "store/server/server.h"
#include "store/topics/cinfo.h"
#include "store/topics/conference.h"
#include "platform/views/kernel/vsunken.h"
#include "platform/win/winstring.h"
#include "windows/controls/tmultilistbox.h"
#include "windows/controls/typednames.h"
#include "windows/users/detail/entrylines.h"

// Builds a modal form with a prompt, a list of topics and a name line, and hands the topics to the
// person typed there. One constructor builds the controls; the other delegates to it and then runs
// the dialog, so the caller's flag is final once that constructor returns. Pressing OK first
// validates the name against the directory and every topic, and only then starts writing. The
// topics are used through the caller's pointers, which must stay valid for the dialog's lifetime.
V_REGISTER(CModCDlg, "CModCDlg", nullptr, &VDialog::classRecord());

CModCDlg::CModCDlg(CTopView& frame, VWindow* owner, const VString& prompt, const std::vector<Conference*>& topics,
                   int* ok)
    : CModCDlg(frame, owner, prompt, topics, ok, kBuildOnly) {
  runModal();
}

CModCDlg::CModCDlg(CTopView& frame, VWindow* owner, const VString& prompt, const std::vector<Conference*>& topics,
                   int* ok, BuildOnly)
    : VDialog(owner, VString(resString(512)), Units{18, 24, 206, 150}), frame_(frame), topics_(topics), okFlag_(ok) {
  // Cleared before anything else, so that every way out except a complete success leaves 0.
  if (okFlag_) *okFlag_ = 0;
  addLabel("prompt", prompt, vPercent(4.85), vPercent(6.00), vPercent(91.26), vPercent(23.33), kWordBreak | kNoPrefix);
  VFrame place{vPercent(4.85), vPercent(33.33), vPercent(91.26), vPercent(46.00)};
  list_ = std::make_unique<TMultiListBox>(place, this, TMultiListBox::kBorder | TMultiListBox::kSingleSelection);
  addControl("topics", *list_, place.x, place.y, place.width, place.height);
  for (Conference* topic : topics_) list_->addString(topic->name());
  addLabel("nameLabel", VString(resString(511)), vPercent(4.85), vPercent(80.67), vPercent(40.29), vPercent(6.00));
  name_ = addEdit("name", VString(), vPercent(4.85), vPercent(87.33), vPercent(48.54), vPercent(9.33));
  addOkButton(VString(resString(5012)), vPercent(61.65), vPercent(86.00), vPercent(15.53), vPercent(10.67));
  addCancelButton(VString(resString(5011)), vPercent(81.07), vPercent(86.00), vPercent(15.53), vPercent(10.67));
  focusControl("name");
}

CModCDlg::~CModCDlg() = default;

void CModCDlg::paint(VPort& port) {
  for (const char* control : {"prompt", "topics", "name"}) sunkenEdgeAround(port, *this, control);
}

void CModCDlg::ok() {
  VString name = upperText(trimmedText(name_->text()));
  // The name is looked up where the topics live: the server of the first topic's manager, or the
  // frame's server when the list is empty or that topic has no manager.
  Server* server = !topics_.empty() && topics_[0]->manager() ? topics_[0]->manager()->server() : nullptr;
  if (!server) server = frame_.server();
  TDirectory* directory = server ? server->directory() : nullptr;
  // A blank name is never looked up; it leaves entry null and is refused below like an unknown
  // one.
  std::unique_ptr<TUser> entry = directory && name.length() > 0 ? directory->findEntry(name) : nullptr;
  // A refused name stays in the line, selected, for the next try.
  auto refuse = [this] {
    name_->setFocus();
    name_->selectAll();
  };
  if (!entry || isGroup(*entry)) {
    if (gErrorMgr) gErrorMgr->error(2543, name);
    refuse();
    return;
  }
  // The listed topics are those of the user being deleted: naming that user
  // again would leave them moderated by nobody once the user is gone.
  for (Conference* topic : topics_) {
    // This pass finishes before the first write, so a refusal here leaves every topic untouched.
    std::unique_ptr<CInfo> info = topic->getInfo();
    if (info && lstrcmpi(info->name.view(), name.view()) == 0) {
      if (gErrorMgr) gErrorMgr->show(filledText(8234, name));
      refuse();
      return;
    }
  }
  // The user is deleted only when nobody is left without a moderator.
  std::string failed;
  // A failure does not stop the loop. With topics A, B and C where B fails, A and C keep the new
  // moderator, the message names B, and the flag stays 0.
  for (Conference* topic : topics_) {
    std::unique_ptr<CInfo> info = topic->getInfo();
    bool done = info != nullptr;
    if (done) {
      info->name = name;
      // putInfo takes the record over, so info must not be used after this; 0 means success.
      done = topic->putInfo(std::move(info)) == 0;
    }
    // The short circuit adds the person as a member only where the moderator was stored.
    done = done && topic->addMember(*entry) == 0;
    if (!done) failed += (failed.empty() ? "" : ", ") + topic->name().str();
  }
  if (!failed.empty()) {
    if (gErrorMgr) gErrorMgr->show(filledText(8231, VString(failed)));
    end(kCancel);
    return;
  }
  if (okFlag_) *okFlag_ = 1;
  end(kOk);
}
