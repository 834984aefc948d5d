// TMBMAPI: the mailbox of a Simple MAPI mail system ("Local system mail"
// here). Its results are the Simple MAPI results unchanged; its data path
// is not used.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "mail/mailbox/tmailbox.h"
#include "platform/mailapi/simplemapi.h"

class TMBMAPI : public TMailBox {
  V_CLASS(TMBMAPI);

  TMBMAPI();
  ~TMBMAPI() override;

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
  void endRun() override;

  // The library, shared by every MAPI mailbox while one holds it: 0 when
  // loaded, 2 when it cannot be.
  static int loadLibrary();
  static void freeLibrary();
  static int libraryUsers();

 private:
  std::uintptr_t window() const;

  LHANDLE session_ = 0;
  bool holdsLibrary_ = false;
};
