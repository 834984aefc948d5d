// CPostDlg: the PostMaster's options: its mailboxes (at most one of each
// mail system, local system mail first), how often it checks for mail and
// the topic it logs into; it leads to each mailbox's settings and to the
// routing table, and runs the PostMaster at once on request. The mailbox
// list is the dialog's own copy until OK hands it to the conference
// manager; the mailboxes' passwords go to this workstation's secret store
// then, never into the database.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mail/dialogs/mailsystemquery.h"
#include "platform/mailapi/mime/secretstore.h"
#include "platform/views/kernel/vdialog.h"

class CTopView;
class ConfManager;
class Server;
class TMailBox;
class TMultiListBox;
class Tree;
class VOrdCollect;

class CPostDlg : public VDialog {
  V_CLASS(CPostDlg);

  // `secrets`: where the passwords are kept (null: the workstation's own,
  // opened when needed).
  CPostDlg(CTopView& frame, Server* server, ConfManager* manager, Tree* tree, MailSystemQuery installed,
           mailmime::SecretStore* secrets = nullptr);
  CPostDlg(CTopView& frame, Server* server, ConfManager* manager, Tree* tree, MailSystemQuery installed,
           mailmime::SecretStore* secrets, BuildOnly);
  ~CPostDlg() override;

  void paint(VPort&) override {}
  void ok() override;

  // The working list, for the dialog's own commands and tests.
  const VOrdCollect& mailboxes() const { return *mailboxes_; }
  bool isChanged() const { return changed_; }

 private:
  void add();
  void remove();
  void setup();
  void routing();
  void processNow();
  void updateButtons();
  void reportLostConnection();
  mailmime::SecretStore* secrets();
  // Keeps each mailbox's password here and forgets the keys of mailboxes
  // that were removed or renamed.
  void keepPasswords(const std::vector<std::pair<mailmime::SecretKey, std::string>>& kept);

  CTopView& frame_;
  Server* server_;
  ConfManager* manager_;
  Tree* tree_;
  MailSystemQuery installed_;
  mailmime::SecretStore* secrets_;
  std::unique_ptr<mailmime::SecretStore> ownSecrets_;
  std::string database_;
  std::vector<mailmime::SecretKey> originalKeys_;
  std::unique_ptr<VOrdCollect> mailboxes_;
  bool changed_ = false;
  VString storedLog_;
  VString handledLog_;
  std::unique_ptr<TMultiListBox> list_;
  VEditLine* minutes_ = nullptr;
  VEditLine* log_ = nullptr;
};
