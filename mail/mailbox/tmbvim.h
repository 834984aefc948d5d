// TMBVIM: the mailbox of a VIM mail system ("Internet mail" here), which
// sends interactively through SMI. VIM and SMI statuses become the mail
// result codes, with the system's own words for a failure.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "mail/mailbox/tmailbox.h"
#include "platform/mailapi/vimcalls.h"

class TMBVIM : public TMailBox {
  V_CLASS(TMBVIM);

  TMBVIM();
  ~TMBVIM() override;

  VString& resolveName(VString& name) override;
  int markRead(TMailMessage* message) override;
  int deleteMessage(TMailMessage* message) override;
  int fillMessage(TMailMessage* message) override;
  int getUnread(VOrdCollect* messages) override;
  int closeSession() override;
  bool isOpen() const override { return session_ != 0; }
  int openSession(VWindow* owner, bool interactive) override;
  bool isAvailable() const override;
  int sendMessage(VWindow* owner, TMailMessage* message, bool interactive) override;

  // VIM and SMI statuses as mail result codes; a VIM failure's words go to
  // statusText.
  int mapVimStatus(int status);
  static int mapSmiStatus(int status);

  // VIM is shared by every VIM mailbox while one holds it; SMI is loaded
  // for an interactive send.
  static int loadLibrary();
  static void freeLibrary();
  static int libraryUsers();
  int loadSmi();
  void freeSmi();

  // The address mail from this mailbox comes from: the login name when it
  // is an address, else the data path's mailto: item.
  std::string ownAddress() const override;

 private:
  VimHandle container_ = 0;
  VimHandle session_ = 0;
  std::shared_ptr<SmiLibrary> smi_;
  bool holdsLibrary_ = false;
};
