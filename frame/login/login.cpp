// The login and the network user name.
#include "frame/login/tlogin.h"

#include <string>

#include "foundation/terrormgr.h"
#include "foundation/tree.h"
#include "foundation/tstring.h"
#include "frame/menus/tframemenus.h"
#include "frame/window/ctopview.h"
#include "platform/views/kernel/vmenu.h"
#include "platform/win/winmsgbox.h"
#include "platform/win/winnet.h"
#include "platform/win/winstring.h"
#include "store/directory/tdirectory.h"
#include "store/directory/tuser.h"
#include "store/manager/confmanager.h"
#include "store/records/cuserconfs.h"
#include "store/records/cuserdata.h"
#include "store/records/cuserquick.h"
#include "store/server/server.h"
#include "store/topics/conference.h"

namespace {

// Takes the text out as a plain string because AnsiUpper works on one. Name and password both go
// through here before each login attempt, so "ann" and "ANN" reach the directory as the same name.
VString upper(const VString& text) {
  std::string s = text.str();
  return VString(AnsiUpper(s));
}

// The string table entry serves as the wsprintf format, so the text for this id must hold exactly
// one string placeholder for the argument.
VString filled(std::uint16_t id, const VString& text) { return VString(wsprintf(1024, resString(id), text.str())); }

}  // namespace

// Null means the network knows no user, and the callers choose the fallback: the supervisor's
// set-up takes string 483, while login leaves the name empty and so goes straight to the dialog.
std::unique_ptr<VString> TLogin::networkUserName() {
  std::string name = WNetGetUser();
  if (name.empty()) return nullptr;
  return std::make_unique<VString>(AnsiUpper(name));
}

int TLogin::relogin() {
  // As the shutdown does: an unsent comment is offered for saving or
  // sending first, and a window that stays open keeps the user.
  if (frame_.client() && frame_.client()->askChildren() != 0) return 0;
  // With 0 for the network name the login starts with an empty name, so the dialog comes first. By
  // the time it fails the old session has been ended, so there is no user to go back to and the
  // frame closes.
  if (login(0, 0)) return 1;
  frame_.closeRequest();
  return 0;
}

int TLogin::login(int networkName, int startMode) {
  CTopView& f = frame_;
  // A record here means a user is still logged in. That session is taken down first, including the
  // supervisor menu, which is built again near the end only if the new user is a supervisor.
  if (f.loggedUser_.record()) {
    f.hide();
    f.endSession(true);
    f.loadedTopics().forget();
    if (f.commandMenus_) f.commandMenus_->removeSupervisor(*f.menus());
  }
  inLogin_ = true;

  if (f.servers_.list().empty()) return 0;
  // A single server is chosen without asking. With several, one must have been made current before
  // this call, or the login returns 0.
  if (f.servers_.list().size() == 1) f.servers_.setCurrent(f.servers_.list().front().get());
  if (!f.servers_.current()) return 0;
  Server& server = *f.servers_.current();
  VWindow* owner = static_cast<VWindow*>(&f);
  if (server.databaseStatus() != 0) {
    gErrorMgr->error(2548, VString());
    return 0;
  }
  ConfManager* manager = server.manager();
  TDirectory* directory = server.directory();
  if (!manager || !directory) return 0;

  // A fresh database: the supervisor is set up first.
  if (server.supervisorId().view() == CTopView::kPlaceholderSupervisor) {
    // The id is replaced before the options open, and the placeholder is put back if they are
    // cancelled, so the next login comes through this set-up again.
    std::unique_ptr<VString> network = networkUserName();
    server.setSupervisorId(network ? *network : VString(resString(483)));
    server.setCompanyName(VString());
    MessageBox(owner, resString(310), resString(322), MB_ICONINFORMATION | MB_OK);
    if (!f.supervisorOptions()) {
      server.setSupervisorId(VString(CTopView::kPlaceholderSupervisor));
      return 0;
    }
    if (std::unique_ptr<TUser> supervisor = directory->getUser(server.supervisorId())) manager->addUser(*supervisor);
  }

  VString name, password;
  if (networkName) {
    if (std::unique_ptr<VString> network = networkUserName()) name = *network;
  }
  std::unique_ptr<TUser> user;
  std::unique_ptr<CUserData> record;
  bool first = true;
  // Each pass tries the name in hand, then asks for another if no record came of it. With an empty
  // name the first pass only shows the dialog, and the second tries what was typed.
  while (!record) {
    if (!name.isEmpty()) {
      name = upper(name);
      password = upper(password);
      bool created = false;
      // Only the name is looked up here. The typed password is judged further down by the
      // manager's getUser, whose status tells a wrong one.
      user = directory->checkLogin(name, VString());
      if (!user && server.databaseStatus() == 0 && manager->allowUserCreation()) {
        MessageBeep(MB_ICONHAND);
        if (MessageBox(owner, filled(517, name).str(), resString(151), MB_ICONQUESTION | MB_YESNO) != IDYES) {
          return 0;
        }
        // Remembers that the entry was obtained in this pass after the user agreed to a new
        // account, so that a later failure removes that entry and leaves one found by checkLogin
        // alone.
        user = directory->getUser(name);
        created = user != nullptr;
      }
      auto dropUser = [&] {
        // The entry has to be removed before the reset, since the call still needs the user
        // object.
        if (created) directory->removeEntry(user.get());
        user.reset();
      };
      if (!user) {
        gErrorMgr->error(2520, name);
      } else {
        user->setPassword(password);
        record = manager->getUser(user->id(), kPartBig | kPartConfs | kPartQuick, &password);
        // Read at once, because the second getUser below goes to the same manager and may change
        // its status.
        int code = manager->status();
        if (record) {
          // Logged in.
        } else if (code == kMgrWrongPassword) {
          if (!first) gErrorMgr->error(2530, VString());
          // Not found may also mean that one of the requested parts is missing. Asking again with
          // no parts and no password tells the two apart: only when that also gives nothing is the
          // account treated as new.
          user.reset();
        } else if (code == dbErrNotFound && !manager->getUser(user->id(), 0, nullptr)) {
          // No record at all: a new account's, when the supervisor lets
          // accounts be made.
          if (manager->allowUserCreation()) record = manager->addUser(*user);
          if (!record) {
            dropUser();
            gErrorMgr->error(2520, name);
          }
        } else {
          // The record is there but could not be read whole (locked,
          // damaged, a part missing): nothing is made in its place.
          dropUser();
          if (server.databaseStatus() != 0) gErrorMgr->error(2548, VString());
          else gErrorMgr->show(filledText(2565, name));
        }
      }
    }
    // The dialog follows every attempt that logged nobody in, the first
    // one's too (which stays silent about a wrong password).
    if (!record) {
      // The name is kept for the dialog, but the password must be typed again.
      password.reset();
      TFrameDialogs* dialogs = f.neighbours().dialogs;
      bool ok = dialogs && dialogs->login(owner, name, password);
      if (!ok) return 0;
    }
    first = false;
  }

  // Asked before the session is handed to the frame, so a cancel can still return 0 with nobody
  // logged in and the record's flag still set.
  if (record->getAskPenName()) {
    if (!f.neighbours().dialogs) return 0;
    std::unique_ptr<VString> pen =
        f.neighbours().dialogs->ask(record->getPenName(), user->name(), owner, VString(resString(516)));
    if (!pen) return 0;
    if (CUserQuick* quick = record->quickPart()) quick->setPenName(*pen);
    record->setAskPenName(false);
  }
  // Ownership passes to the frame here, and the two locals are empty afterwards, so the code below
  // works through the reference. No later step makes the login fail.
  f.loggedUser_.set(std::move(user), std::move(record));
  CUserData& data = *f.loggedUser_.record();

  static_cast<CTopViewSub&>(f).createToolbar();
  if (f.neighbours().dialogs) f.stickers_ = f.neighbours().dialogs->stickers(f, data);
  // The layout follows the creation of the toolbar and stickers so that it can take them into
  // account.
  f.resized(f.clientWidth(), f.clientHeight());
  TLoadedTopics& topics = f.topics_;

  CUserConfs* confs = data.confsPart();
  if (confs && confs->tree()) {
    // The tree moves from the user's record to the loaded topics. The walks below start at the
    // root's children and give the items the home server's manager, or null when there is no home
    // server.
    topics.setTree(confs->takeTree());
    if (TreeNode* root = topics.tree()->rootNode()) {
      for (std::size_t i = 0; i < root->children.count(); ++i) {
        Server* home = f.servers_.home();
        ConfManager* homeManager = home ? home->manager() : nullptr;
        topics.tree()->walkUntil(root->childAt(i),
                                 [&](VObject* item) { return f.setConferenceManager(item, homeManager); });
      }
    }
  } else {
    f.validateStatus(false);
  }

  if (startMode == CTopView::kStartMaximised) {
    f.showMaximized();
  } else if (startMode == CTopView::kStartMinimised) {
    f.showMinimized();
  } else if (data.getFrameMaximized()) {
    f.showMaximized();
  } else {
    const CUserData::Rect& rect = data.frameRect();
    // A saved rectangle without a positive width is ignored, and the frame keeps the geometry it
    // has.
    if (rect.width > 0) f.setGeometry(rect.left, rect.top, rect.width, rect.height);
    f.showNormal();
  }

  // The topics directly under the root are the servers' root topics: the
  // user is a member of each, and each opens in its window.
  if (topics.tree() && topics.tree()->rootNode()) {
    TreeNode* root = topics.tree()->rootNode();
    for (std::size_t i = 0; i < root->children.count(); ++i) {
      auto* topic = static_cast<Conference*>(root->childAt(i)->item);
      if (!topic) continue;
      // The flag keeps a topic that is already joined from getting the user as a member a second
      // time.
      if (!(topic->status & kConfJoined)) {
        topic->addMember(*f.user());
        topic->status |= kConfJoined;
      }
      if (f.neighbours().topicWindows) f.openTopic(topic, -1, false);
    }
  }
  if (f.isSupervisor()) static_cast<CTopViewSub&>(f).buildSupervisorMenu();
  // The login's poll announces new comments once, at its end.
  if (!f.checkUpdates()) f.showUpdateState();
  TFrameMail* mail = f.neighbours().mail;
  // Mail is processed only once the post master has been initialised.
  if (mail && mail->initPostMaster(f)) mail->processMail(1, 0);
  if (data.getShowNextUpdate()) f.openNextUpdated(true);
  inLogin_ = false;
  f.updateCaption();
  // Started last, when the session, topics and windows are in place, so no timer work meets a
  // half-finished login.
  f.startTimer();
  return 1;
}

int CTopView::login(int networkName, int startMode) { return login_->login(networkName, startMode); }
int CTopView::relogin() { return login_->relogin(); }
bool CTopView::isInLogin() const { return login_->isInLogin(); }
std::unique_ptr<VString> CTopViewSub::networkUserName() { return TLogin::networkUserName(); }
