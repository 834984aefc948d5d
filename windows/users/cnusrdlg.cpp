// The new user or group dialog.
#include "windows/users/detail/cnusrdlg.h"

#include <memory>

#include "foundation/terrormgr.h"
#include "foundation/tstring.h"
#include "frame/window/ctopview.h"
#include "platform/views/kernel/vradiobutton.h"
#include "platform/win/winstring.h"
#include "store/directory/tdirectory.h"
#include "store/directory/tuser.h"
#include "store/manager/confmanager.h"
#include "store/records/cuserdata.h"
#include "store/server/server.h"
#include "platform/views/kernel/vsunken.h"
#include "windows/controls/typednames.h"
#include "windows/users/cuserdlg.h"

// Creates a directory entry for a new person or a new group, as chosen with two radio buttons. For
// a person it also creates the user record and opens the information dialog on it; for a group it
// reports the name back, so that the opener can go on to edit the members. The results travel
// through the caller's two flags and string, which must outlive the dialog. A refused name leaves
// the dialog open with the flags at 0.
V_REGISTER(CNUsrDlg, "CNUsrDlg", nullptr, &VDialog::classRecord());

CNUsrDlg::CNUsrDlg(CTopView& frame, VWindow* owner, int* ok, int* madeGroup, VString& groupName)
    : CNUsrDlg(frame, owner, ok, madeGroup, groupName, kBuildOnly) {
  runModal();
}

CNUsrDlg::CNUsrDlg(CTopView& frame, VWindow* owner, int* ok, int* madeGroup, VString& groupName, BuildOnly)
    : VDialog(owner, VString(resString(170)), Units{41, 17, 138, 86}),
      frame_(frame),
      okFlag_(ok),
      madeGroup_(madeGroup),
      groupName_(groupName) {
  if (okFlag_) *okFlag_ = 0;
  if (madeGroup_) *madeGroup_ = 0;
  addGroupBox("typeGroup", VString(resString(232)), vPercent(4.35), vPercent(5.81), vPercent(45.65), vPercent(45.35));
  // The radio buttons are placed in percent of the group box, not of the dialog, so the box is
  // first worked out in client units. With a client height of 300 the box starts near 17 and is
  // about 136 high, which puts the second button near 17 + 79 = 96.
  int w = clientWidth(), h = clientHeight();
  int gx = vDialogUnits(vPercent(4.35), w), gy = vDialogUnits(vPercent(5.81), h);
  int gw = vDialogUnits(vPercent(45.65), w), gh = vDialogUnits(vPercent(45.35), h);
  struct Radio {
    const char* name;
    std::uint16_t text;
    double top;
    // Points at the member that will own the button, so one loop can fill both.
    std::unique_ptr<VRadioButton>* into;
  };
  for (Radio r : {Radio{"individual", 233, 26.32, &individual_}, Radio{"group", 234, 57.89, &group_}}) {
    VFrame place{gx + vDialogUnits(vPercent(11.11), gw), gy + vDialogUnits(vPercent(r.top), gh),
                 vDialogUnits(vPercent(80.95), gw), vDialogUnits(vPercent(31.58), gh)};
    *r.into = std::make_unique<VRadioButton>(place, this, VString(resString(r.text)), 1, r.text == 233);
    addControl(r.name, **r.into, place.x, place.y, place.width, place.height);
  }
  addOkButton(VString(resString(5012)), vPercent(63.04), vPercent(10.47), vPercent(28.99), vPercent(16.28));
  addCancelButton(VString(resString(5011)), vPercent(63.04), vPercent(34.88), vPercent(28.99), vPercent(16.28));
  addGroupBox("nameFrame", VString(), vPercent(4.35), vPercent(59.30), vPercent(90.58), vPercent(34.88));
  addLabel("nameLabel", VString(resString(231)), vPercent(6.52), vPercent(61.63), vPercent(32.61), vPercent(10.47));
  name_ = addEdit("name", VString(), vPercent(7.25), vPercent(76.74), vPercent(84.06), vPercent(13.95));
  focusControl("name");
}

CNUsrDlg::~CNUsrDlg() = default;

void CNUsrDlg::paint(VPort& port) {
  sunkenEdgeAround(port, *this, "nameFrame");
  sunkenEdgeAround(port, *this, "typeGroup");
}

// A null entry from the directory can also mean that the database is gone. The status is asked
// first, so that the user is not told the name is at fault when the connection is.
void CNUsrDlg::refuse(const VString& name) {
  Server* home = frame_.server();
  if (home && home->databaseStatus() != 0) {
    if (gErrorMgr) gErrorMgr->error(2548, VString());
  } else if (gErrorMgr) {
    gErrorMgr->error(2545, name);
  }
  focusControl("name");
}

void CNUsrDlg::refuseLength() {
  std::string message = wsprintf(256, resString(kNameTooLong), std::to_string(TDirFuncCtree::kMaxName));
  if (gErrorMgr) gErrorMgr->error(7501, VString(message));
  focusControl("name");
}

void CNUsrDlg::ok() {
  Server* home = frame_.server();
  TDirectory* directory = home ? home->directory() : nullptr;
  // This return and the one for a blank name are silent: the dialog stays open and the flag stays
  // 0.
  if (!directory) return;
  // Blanks alone are no name; a name is stored as it is looked up.
  VString name = upperText(trimmedText(name_->text()));
  if (name.length() == 0) return;
  // The directory refuses a longer name just as it refuses a taken one;
  // the user has to hear which it was.
  if (name.length() > TDirFuncCtree::kMaxName) return refuseLength();
  if (isChecked("group")) {
    std::unique_ptr<TUserGroup> group = directory->getGroup(name);
    if (!group) return refuse(name);
    // Set only once the group exists; a group gets no user record, so this branch is done after
    // noting the name.
    if (madeGroup_) *madeGroup_ = 1;
    groupName_ = name;
  } else {
    std::unique_ptr<TUser> user = directory->getUser(name);
    if (!user) return refuse(name);
    ConfManager* manager = home->manager();
    // A person needs both a directory entry and a user record. When the record cannot be made, the
    // entry just created is taken out again, which leaves the name free for another try.
    std::unique_ptr<CUserData> record = manager ? manager->addUser(*user) : nullptr;
    if (!record) {
      directory->removeEntry(user.get());
      if (gErrorMgr) gErrorMgr->error(2520, name);
      return;
    }
    int confirmed = 0;
    // The constructor runs the dialog, so confirmed is settled on the next line. Cancelling there
    // only skips storing the edits; the new user remains and this dialog still reports success.
    CUserDlg information(frame_, this, name, record.get(), &confirmed, false);
    if (confirmed) manager->putUser(record.get(), kPartBig | kPartPict | kPartQuick);
  }
  if (okFlag_) *okFlag_ = 1;
  end(kOk);
}
