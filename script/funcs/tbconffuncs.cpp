// The conference commands.
#include "script/funcs/tbconffuncs.h"

#include "foundation/terrormgr.h"
#include "store/topics/conference.h"

template <CTopView::Command C>
void TBConfFuncs::frameCommand(TArgList&) {
  callFrame(C);
}

namespace {

constexpr std::uint8_t kNone = kwStatement;

}  // namespace

#define KF_COMMAND(name, method) \
  { name, keywordHandler(&TBConfFuncs::frameCommand<&CTopView::method>), 0, 0, 0x0, kNone }

// Sorted by name in byte order: the lookup is a binary search.
const TKeywordEntry TBConfFuncs::commands[38] = {
    KF_COMMAND("ACTIVITYLOG", activityLog),
    {"CHECKMAIL", keywordHandler(&TBConfFuncs::doCheckMail), 0, 0, 0x0, kNone},
    KF_COMMAND("CLOSE", closeTopic),
    KF_COMMAND("CLOSEALL", closeAll),
    KF_COMMAND("COPY", copy),
    KF_COMMAND("CUT", cut),
    KF_COMMAND("DELETE", deleteTopic),
    KF_COMMAND("DELETEEXPIREDAPPENDS", deleteExpiredAppends),
    {"EXIT", keywordHandler(&TBConfFuncs::doExit), 0, 0, 0x0, kNone},
    KF_COMMAND("FONT", font),
    KF_COMMAND("HELP", help),
    KF_COMMAND("HELPCONTEXT", helpContext),
    KF_COMMAND("HOLDTOPIC", holdTopic),
    KF_COMMAND("INFO", info),
    KF_COMMAND("INSERTOBJECT", insertObject),
    KF_COMMAND("MEMBERS", members),
    KF_COMMAND("NEW", newTopic),
    KF_COMMAND("NEWAPPEND", newAppend),
    KF_COMMAND("NEXTUPDATE", nextUpdate),
    KF_COMMAND("OPEN", open),
    {"OPENTOPIC", keywordHandler(&TBConfFuncs::doOpenTopic), 1, 1, 0x0, kwNumeric},
    KF_COMMAND("PASTE", paste),
    KF_COMMAND("PREFERENCES", preferences),
    KF_COMMAND("PRINT", print),
    KF_COMMAND("RELEASETOPIC", releaseTopic),
    KF_COMMAND("RENAME", rename),
    KF_COMMAND("SEARCH", search),
    KF_COMMAND("SEND", send),
    KF_COMMAND("SENDCLOSE", sendClose),
    KF_COMMAND("SENDMAIL", sendMail),
    KF_COMMAND("SUPERVISOROPTIONS", supervisorOptions),
    KF_COMMAND("TOOLBAR", toolbar),
    KF_COMMAND("UPDATES", updates),
    KF_COMMAND("USERINFO", userInfo),
    KF_COMMAND("USERLIST", userList),
    KF_COMMAND("VALIDATESTATUS", validateStatusCommand),
    KF_COMMAND("VIEWGALLERY", viewGallery),
    KF_COMMAND("VIEWPANELS", viewPanels),
};

#undef KF_COMMAND

TBConfFuncs::TBConfFuncs(TScriptHost* host, CTopView* owner) : TBasicFuncs(host), owner_(owner) { addCommands(); }

TBConfFuncs::TBConfFuncs() : TBConfFuncs(nullptr) {}

TBConfFuncs::~TBConfFuncs() = default;

void TBConfFuncs::addCommands() { addTable(commands, static_cast<int>(std::size(commands))); }

int TBConfFuncs::callFrame(CTopView::Command command) { return owner_ ? owner_->runCommand(command) : 0; }

int TBConfFuncs::showTopic(Conference& topic) { return owner_ ? owner_->openTopic(&topic, -1, true) : 0; }

void TBConfFuncs::checkMail() {
  if (!owner_) return;
  // The PostMaster runs where the mail gateway is there; elsewhere the
  // command refuses as an unavailable one does.
  if (TFrameMail* mail = owner_->neighbours().mail) {
    mail->processMail(0, 1);
  } else {
    owner_->beep();
  }
}

void TBConfFuncs::doCheckMail(TArgList&) { checkMail(); }

void TBConfFuncs::doExit(TArgList&) {
  // Once the frame agreed to close, the user is signed off: the rest of
  // the script would act on a frame that has ended its work.
  if (owner_ && callFrame(&CTopView::exit) == 0) setEnd();
}

void TBConfFuncs::doOpenTopic(TArgList& arguments) {
  if (!owner_) return;
  const std::string& name = arguments.string(1).text;
  CTopView::FoundConference found = owner_->findConferenceByName(VString(name));
  if (!found) {
    // No script error: the script goes on.
    if (gErrorMgr) gErrorMgr->error(2546, VString(name));
    return;
  }
  numericResult_ = showTopic(*found.topic);
}

V_REGISTER(TBConfFuncs, "TBConfFuncs", vCreate<TBConfFuncs>, &TBasicFuncs::classRecord());
