// The login: the server, the first run's supervisor, the user's account and
// password, the pen name, and the user's environment restored from the
// user's records; logging in again; the network user name.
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

VString upper(const VString& text) {
  std::string s = text.str();
  return VString(AnsiUpper(s));
}

VString filled(std::uint16_t id, const VString& text) { return VString(wsprintf(1024, resString(id), text.str())); }

}  // namespace

std::unique_ptr<VString> CTopViewSub::networkUserName() {
  std::string name = WNetGetUser();
  if (name.empty()) return nullptr;
  return std::make_unique<VString>(AnsiUpper(name));
}

int CTopView::relogin() {
  // As the shutdown does: an unsent comment is offered for saving or
  // sending first, and a window that stays open keeps the user.
  if (client() && client()->askChildren() != 0) return 0;
  if (login(0, 0)) return 1;
  closeRequest();
  return 0;
}

int CTopView::login(int networkName, int startMode) {
  if (userRecord_) {
    hide();
    endSession(true);
    topics_.forget();
    if (commandMenus_) commandMenus_->removeSupervisor(*menus());
  }
  inLogin_ = true;

  if (servers_.empty()) return 0;
  if (servers_.size() == 1) currentServer_ = servers_.front().get();
  if (!currentServer_) return 0;
  Server& server = *currentServer_;
  if (server.databaseStatus() != 0) {
    gErrorMgr->error(2548, VString());
    return 0;
  }
  ConfManager* manager = server.manager();
  TDirectory* directory = server.directory();
  if (!manager || !directory) return 0;

  // A fresh database: the supervisor is set up first.
  if (server.supervisorId().view() == kPlaceholderSupervisor) {
    std::unique_ptr<VString> network = CTopViewSub::networkUserName();
    server.setSupervisorId(network ? *network : VString(resString(483)));
    server.setCompanyName(VString());
    MessageBox(static_cast<VWindow*>(this), resString(310), resString(322), MB_ICONINFORMATION | MB_OK);
    if (!supervisorOptions()) {
      server.setSupervisorId(VString(kPlaceholderSupervisor));
      return 0;
    }
    if (std::unique_ptr<TUser> supervisor = directory->getUser(server.supervisorId())) manager->addUser(*supervisor);
  }

  VString name, password;
  if (networkName) {
    if (std::unique_ptr<VString> network = CTopViewSub::networkUserName()) name = *network;
  }
  std::unique_ptr<TUser> user;
  std::unique_ptr<CUserData> record;
  bool first = true;
  while (!record) {
    if (!name.isEmpty()) {
      name = upper(name);
      password = upper(password);
      bool created = false;
      user = directory->checkLogin(name, VString());
      if (!user && server.databaseStatus() == 0 && manager->allowUserCreation()) {
        MessageBeep(MB_ICONHAND);
        if (MessageBox(static_cast<VWindow*>(this), filled(517, name).str(), resString(151),
                       MB_ICONQUESTION | MB_YESNO) != IDYES) {
          return 0;
        }
        user = directory->getUser(name);
        created = user != nullptr;
      }
      auto dropUser = [&] {
        if (created) directory->removeEntry(user.get());
        user.reset();
      };
      if (!user) {
        gErrorMgr->error(2520, name);
      } else {
        user->setPassword(password);
        record = manager->getUser(user->id(), kPartBig | kPartConfs | kPartQuick, &password);
        int code = manager->status();
        if (record) {
          // Logged in.
        } else if (code == kMgrWrongPassword) {
          if (!first) gErrorMgr->error(2530, VString());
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
      password.reset();
      bool ok = neighbours_.dialogs && neighbours_.dialogs->login(static_cast<VWindow*>(this), name, password);
      if (!ok) return 0;
    }
    first = false;
  }

  if (record->getAskPenName()) {
    if (!neighbours_.dialogs) return 0;
    std::unique_ptr<VString> pen = neighbours_.dialogs->ask(record->getPenName(), user->name(),
                                                            static_cast<VWindow*>(this), VString(resString(516)));
    if (!pen) return 0;
    if (CUserQuick* quick = record->quickPart()) quick->setPenName(*pen);
    record->setAskPenName(false);
  }
  user_ = std::move(user);
  userRecord_ = std::move(record);
  CUserData& data = *userRecord_;

  static_cast<CTopViewSub*>(this)->createToolbar();
  if (neighbours_.dialogs) stickers_ = neighbours_.dialogs->stickers(*this, data);
  resized(clientWidth(), clientHeight());

  CUserConfs* confs = data.confsPart();
  if (confs && confs->tree()) {
    topics_.setTree(confs->takeTree());
    if (TreeNode* root = topics_.tree()->rootNode()) {
      for (std::size_t i = 0; i < root->children.count(); ++i) {
        Server* owner = homeServer_;
        ConfManager* ownerManager = owner ? owner->manager() : nullptr;
        topics_.tree()->walkUntil(root->childAt(i),
                                  [&](VObject* item) { return setConferenceManager(item, ownerManager); });
      }
    }
  } else {
    validateStatus(false);
  }

  if (startMode == kStartMaximised) {
    showMaximized();
  } else if (startMode == kStartMinimised) {
    showMinimized();
  } else if (data.getFrameMaximized()) {
    showMaximized();
  } else {
    const CUserData::Rect& rect = data.frameRect();
    if (rect.width > 0) setGeometry(rect.left, rect.top, rect.width, rect.height);
    showNormal();
  }

  // The topics directly under the root are the servers' root topics: the
  // user is a member of each, and each opens in its window.
  if (topics_.tree() && topics_.tree()->rootNode()) {
    TreeNode* root = topics_.tree()->rootNode();
    for (std::size_t i = 0; i < root->children.count(); ++i) {
      auto* topic = static_cast<Conference*>(root->childAt(i)->item);
      if (!topic) continue;
      if (!(topic->status & kConfJoined)) {
        topic->addMember(*user_);
        topic->status |= kConfJoined;
      }
      if (neighbours_.topicWindows) openTopic(topic, -1, false);
    }
  }
  if (isSupervisor()) static_cast<CTopViewSub*>(this)->buildSupervisorMenu();
  // The login's poll announces new comments once, at its end.
  if (!checkUpdates()) showUpdateState();
  if (neighbours_.mail && neighbours_.mail->initPostMaster(*this)) neighbours_.mail->processMail(1, 0);
  if (data.getShowNextUpdate()) openNextUpdated(true);
  inLogin_ = false;
  updateCaption();
  startTimer();
  return 1;
}
