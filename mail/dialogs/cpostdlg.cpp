// The PostMaster options dialog.
#include "mail/dialogs/cpostdlg.h"

#include <cstdlib>

#include "foundation/terrormgr.h"
#include "foundation/tstring.h"
#include "frame/neighbours/tframemail.h"
#include "frame/window/ctopview.h"
#include "mail/dialogs/croutdlg.h"
#include "mail/dialogs/mailboxsecrets.h"
#include "mail/dialogs/tmlbxdlg.h"
#include "mail/mailbox/tmbmapi.h"
#include "mail/mailbox/tmbvim.h"
#include "platform/views/core/vcollect.h"
#include "platform/win/winmsgbox.h"
#include "platform/win/winstring.h"
#include "store/manager/confmanager.h"
#include "store/server/server.h"
#include "store/topics/conference.h"
#include "windows/controls/tmultilistbox.h"
#include "windows/controls/typednames.h"

V_REGISTER(CPostDlg, "CPostDlg", nullptr, &VDialog::classRecord());

namespace {

bool isMapi(const VObject* mailbox) { return mailbox->isKindOf(TMBMAPI::classRecord()); }
std::uint16_t lineText(const VObject* mailbox) { return isMapi(mailbox) ? 532 : 533; }

// The list choice of a mail system to add: 0 MAPI, 1 VIM, -1 cancelled.
class CSystemChoice : public VDialog {
 public:
  // Unlike CPostDlg's public run, this constructor only builds; add() calls runModal() and then
  // reads result() and choice.
  explicit CSystemChoice(VWindow* owner) : VDialog(owner, VString(resString(566)), Units{0, 0, 140, 80}) {
    centre();
    VFrame place{vPercent(6.00), vPercent(8.00), vPercent(88.00), vPercent(58.00)};
    list_ = std::make_unique<TMultiListBox>(place, this, TMultiListBox::kBorder | TMultiListBox::kSingleSelection);
    list_->insertString(VString(resString(532)), -1);
    list_->insertString(VString(resString(533)), -1);
    list_->setCurSel(0);
    list_->setDoubleClickAction(VCallback(std::function<void()>([this] { ok(); })));
    addControl("systems", *list_, place.x, place.y, place.width, place.height);
    addOkButton(VString(resString(5012)), vPercent(10.00), vPercent(74.00), vPercent(35.00), vPercent(18.00));
    addCancelButton(VString(resString(5011)), vPercent(55.00), vPercent(74.00), vPercent(35.00), vPercent(18.00));
    focusControl("systems");
  }
  void ok() override {
    choice = list_->curSel();
    end(kOk);
  }
  // Stays -1 unless ok() runs; after that it is the line index, which follows the order of the two
  // insertString() calls.
  int choice = -1;

 private:
  std::unique_ptr<TMultiListBox> list_;
};

}  // namespace

CPostDlg::CPostDlg(CTopView& frame, Server* server, ConfManager* manager, Tree* tree, MailSystemQuery installed,
                   mailmime::SecretStore* secrets)
    : CPostDlg(frame, server, manager, tree, std::move(installed), secrets, kBuildOnly) {
  runModal();
}

CPostDlg::CPostDlg(CTopView& frame, Server* server, ConfManager* manager, Tree* tree, MailSystemQuery installed,
                   mailmime::SecretStore* secrets, BuildOnly)
    : VDialog(&frame, VString(resString(561)), Units{0, 0, 308, 115}),
      frame_(frame),
      server_(server),
      manager_(manager),
      tree_(tree),
      installed_(std::move(installed)),
      secrets_(secrets) {
  centre();
  // Must come before the password look-up and the keys below, which both use it; without a server
  // it keeps its default.
  if (server_) database_ = mailDatabaseKey(*server_);
  if (manager_) mailboxes_ = manager_->mailSystems();
  // From here until ok() gives it away the list is never null, so a missing manager or a null
  // answer simply shows no lines.
  if (!mailboxes_) mailboxes_ = std::make_unique<VOrdCollect>();
  // this-> is needed because the parameter secrets hides the method. The count is tested first, so
  // with no mailboxes no store is opened here.
  if (mailboxes_->count() > 0 && this->secrets()) {
    lookUpPasswords(*this->secrets(), database_, *mailboxes_);
  }
  // The keys as they were before editing; keepPasswords() compares them with the final ones to
  // find entries that no longer belong to a mailbox.
  for (std::size_t i = 0; i < mailboxes_->count(); ++i) {
    originalKeys_.push_back(mailboxSecretKey(database_, *static_cast<TMailBox*>(mailboxes_->at(i))));
  }
  if (manager_) {
    std::unique_ptr<VString> log = manager_->postMasterLog();
    if (log) storedLog_ = *log;
  }

  struct Box {
    int x, y, width, height;
  };
  // Reads back where the group box was placed, so the box must be added before its children are
  // laid out.
  auto group = [&](const char* name) {
    Box b{};
    controlRect(name, b.x, b.y, b.width, b.height);
    return b;
  };
  // Percentages here are of the group box, not of the dialog: each offset is a share of its width
  // or height added to its corner.
  auto in = [](const Box& g, double x, double y, double w, double h) {
    return VFrame{g.x + vDialogUnits(vPercent(x), g.width), g.y + vDialogUnits(vPercent(y), g.height),
                  vDialogUnits(vPercent(w), g.width), vDialogUnits(vPercent(h), g.height)};
  };
  auto button = [this, &in](const Box& g, const char* name, std::uint16_t text, double x, double y, double w, double h,
                            std::function<void()> action) {
    VFrame p = in(g, x, y, w, h);
    addButton(name, VString(resString(text)), p.x, p.y, p.width, p.height, VCallback(std::move(action)));
  };

  addGroupBox("systemsGroup", VString(resString(538)), vPercent(2.27), vPercent(6.09), vPercent(45.78),
              vPercent(63.48));
  Box systems = group("systemsGroup");
  VFrame place = in(systems, 4.26, 20.83, 57.45, 52.78);
  list_ = std::make_unique<TMultiListBox>(place, this, TMultiListBox::kBorder | TMultiListBox::kSingleSelection);
  list_->setDoubleClickAction(VCallback(std::function<void()>([this] { setup(); })));
  addControl("systems", *list_, place.x, place.y, place.width, place.height);
  button(systems, "add", 562, 66.67, 15.28, 29.08, 18.06, [this] { add(); });
  button(systems, "remove", 563, 66.67, 41.67, 29.08, 18.06, [this] { remove(); });
  button(systems, "setup", 539, 66.67, 68.06, 29.08, 18.06, [this] { setup(); });

  addGroupBox("notification", VString(resString(564)), vPercent(51.62), vPercent(6.09), vPercent(45.78),
              vPercent(85.22));
  Box note = group("notification");
  auto label = [&](const char* name, std::uint16_t text, double x, double y, double w, double h) {
    VFrame p = in(note, x, y, w, h);
    addLabel(name, VString(resString(text)), p.x, p.y, p.width, p.height);
  };
  auto edit = [&](const char* name, const VString& text, double x, double y, double w, double h) {
    VFrame p = in(note, x, y, w, h);
    return addEdit(name, text, p.x, p.y, p.width, p.height);
  };
  label("minutesLabel", 542, 3.55, 13.40, 92.91, 10.31);
  minutes_ =
      edit("minutes", VString(std::to_string(manager_ ? manager_->mailCheckMinutes() : 0)), 19.15, 26.80, 14.18, 12.37);
  label("minutesUnit", 543, 34.75, 27.84, 36.88, 10.31);
  label("logLabel", 548, 3.55, 45.36, 92.91, 10.31);
  log_ = edit("log", storedLog_, 2.84, 56.70, 94.33, 12.37);
  button(note, "processNow", 565, 10.64, 78.35, 35.46, 14.43, [this] { processNow(); });
  button(note, "routing", 568, 54.61, 78.35, 35.46, 14.43, [this] { routing(); });

  addOkButton(VString(resString(5012)), vPercent(8.12), vPercent(80.00), vPercent(14.61), vPercent(12.17));
  addCancelButton(VString(resString(5011)), vPercent(25.97), vPercent(80.00), vPercent(14.61), vPercent(12.17));

  // Line n of the list stands for mailbox n; setup() and remove() use the line as an index into
  // the collection, so add() and remove() change both together.
  for (std::size_t i = 0; i < mailboxes_->count(); ++i) {
    list_->insertString(VString(resString(lineText(mailboxes_->at(i)))), -1);
  }
  if (list_->count() > 0) list_->setCurSel(0);
  // A run needs the PostMaster going on this workstation.
  TFrameMail* mail = frame_.neighbours().mail;
  enableControl("processNow", mail && mail->isPostMasterOn());
  updateButtons();
  focusControl("systems");
}

// The mailboxes belong to the dialog until ok() moves the list to the manager, after which the
// pointer is null and nothing is deleted here.
CPostDlg::~CPostDlg() {
  if (mailboxes_) mailboxes_->deleteAll();
}

// Opens a store only when none was passed in and one is first needed; ownSecrets_ keeps it alive.
// If open() gives null, so does this, and the next call tries again, so callers have to check.
mailmime::SecretStore* CPostDlg::secrets() {
  if (!secrets_) {
    ownSecrets_ = mailmime::SecretStore::open();
    secrets_ = ownSecrets_.get();
  }
  return secrets_;
}

void CPostDlg::updateButtons() {
  bool any = list_->count() > 0;
  enableControl("setup", any);
  enableControl("remove", any);
}

void CPostDlg::add() {
  CSystemChoice choice(this);
  choice.runModal();
  if (choice.result() != kOk || choice.choice < 0) return;
  bool mapi = choice.choice == 0;
  for (std::size_t i = 0; i < mailboxes_->count(); ++i) {
    // One mailbox of each kind at most: a second MAPI or VIM is turned down without a message.
    if (isMapi(mailboxes_->at(i)) == mapi) return;
  }
  if (mapi) {
    // MAPI goes to the front and VIM to the end, in the collection and in the list alike: with VIM
    // at 0, adding MAPI gives MAPI 0 and VIM 1.
    mailboxes_->insertAt(0, new TMBMAPI);
    list_->insertString(VString(resString(532)), 0);
    list_->setCurSel(0);
  } else {
    mailboxes_->add(new TMBVIM);
    list_->insertString(VString(resString(533)), -1);
    list_->setCurSel(list_->count() - 1);
  }
  changed_ = true;
  updateButtons();
}

void CPostDlg::remove() {
  int line = list_->curSel();
  if (line < 0 || static_cast<std::size_t>(line) >= mailboxes_->count()) return;
  VObject* mailbox = mailboxes_->at(static_cast<std::size_t>(line));
  mailboxes_->removeAt(static_cast<std::size_t>(line));
  delete mailbox;
  list_->removeString(line);
  // Keeps the same line or falls back to the last: of two lines, removing 0 selects 0, while
  // removing 1 leaves a count of 1 and selects 0.
  if (list_->count() > 0) list_->setCurSel(line < list_->count() ? line : list_->count() - 1);
  changed_ = true;
  updateButtons();
}

void CPostDlg::setup() {
  int line = list_->curSel();
  if (line < 0 || static_cast<std::size_t>(line) >= mailboxes_->count()) return;
  auto* mailbox = static_cast<TMailBox*>(mailboxes_->at(static_cast<std::size_t>(line)));
  // The settings box gets the mailbox itself, not a copy, and the address of changed_; ok() stores
  // the list only if that flag is set.
  TMlBxDlg settings(this, mailbox, mailSystemInstalled(installed_, isMapi(mailbox) ? 0 : 1), &changed_);
  focusControl("systems");
}

void CPostDlg::routing() {
  CRoutDlg dialog(frame_, manager_, tree_);
  // Checked at once, not only in ok(), since the routing box was given the manager and may have
  // used the connection.
  reportLostConnection();
}

void CPostDlg::processNow() {
  if (TFrameMail* mail = frame_.neighbours().mail) mail->processMail(1, 1);
}

void CPostDlg::reportLostConnection() {
  if (server_ && server_->databaseStatus() != 0 && gErrorMgr) gErrorMgr->error(2548, VString());
}

void CPostDlg::keepPasswords(const std::vector<std::pair<mailmime::SecretKey, std::string>>& kept) {
  mailmime::SecretStore* store = secrets();
  if (!store) return;
  // Compares without the database, since the old and new keys here are made with the same
  // database_.
  auto same = [](const mailmime::SecretKey& a, const mailmime::SecretKey& b) {
    return a.kind == b.kind && a.loginName == b.loginName && a.dataPath == b.dataPath;
  };
  for (const auto& [key, password] : kept) {
    // An empty password removes the entry rather than storing an empty one.
    if (password.empty()) {
      store->forget(key);
    } else {
      store->store(key, password);
    }
  }
  // Removes entries whose key is gone. If a login name changes from post to post2, the loop above
  // handles post2, and post, found in no kept key, is forgotten here.
  for (const mailmime::SecretKey& old : originalKeys_) {
    bool stays = false;
    for (const auto& entry : kept) stays = stays || same(entry.first, old);
    if (!stays) store->forget(old);
  }
}

void CPostDlg::ok() {
  // Without a manager there is nowhere to store anything, so the fields aren't checked; the
  // minutes field starts at 0 then and would be refused below.
  if (!manager_) {
    end(kOk);
    return;
  }
  VString log = trimmedText(log_->text());
  if (log.length() == 0) {
    log_->setText(storedLog_);
    if (gErrorMgr) gErrorMgr->error(2563, VString());
    log_->setFocus();
    return;
  }
  // A refused minutes value keeps the dialog open after the log topic was
  // stored; the next OK does not offer to create it again.
  if (log_->isModified() && log.str() != handledLog_.str()) {
    // The name is stored before the question below, so answering No leaves it set without a topic
    // of that name.
    manager_->setPostMasterLog(log);
    storedLog_ = log;
    handledLog_ = log;
    if (!manager_->openConfByName(log)) {
      std::string question = wsprintf(1024, resString(559), log.str());
      if (MessageBox(this, question, resString(322), MB_YESNO | MB_ICONQUESTION) == IDYES) {
        std::unique_ptr<Conference> root = manager_->getRootConf();
        if (root) frame_.createTopic(log, root.get(), manager_, true);
      }
    }
  }
  const VString typed = minutes_->text();
  // atoi() reads the leading number and gives 0 if there is none: 15x counts as 15, while an empty
  // field (0), abc (0) and -5 are refused.
  int minutes = std::atoi(typed.gets());
  if (minutes <= 0) {
    if (gErrorMgr) gErrorMgr->error(2508, VString());
    minutes_->setFocus();
    return;
  }
  if (minutes_->isModified()) manager_->setMailCheckMinutes(minutes);
  if (changed_) {
    // The manager takes the list and its mailboxes; the passwords are kept
    // here only once the list without them was stored.
    std::vector<std::pair<mailmime::SecretKey, std::string>> kept;
    // Copies keys and passwords while the mailboxes are still here; setMailSystems() is then given
    // the list itself.
    for (std::size_t i = 0; i < mailboxes_->count(); ++i) {
      auto* mailbox = static_cast<TMailBox*>(mailboxes_->at(i));
      kept.emplace_back(mailboxSecretKey(database_, *mailbox), mailbox->password.str());
    }
    int result = manager_->setMailSystems(std::move(mailboxes_));
    // On failure the password store is left as it was, and the dialog still closes after the
    // message.
    if (result != 0) {
      if (gErrorMgr) gErrorMgr->error(2561, static_cast<long>(result));
    } else {
      keepPasswords(kept);
    }
  }
  reportLostConnection();
  end(kOk);
}
