// TMBVIM: the mailbox of a VIM mail system ("Internet mail" here), which
// sends interactively through SMI. VIM and SMI statuses become the mail
// result codes, with the system's own words for a failure.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mail/mailbox/tmailbox.h"
#include "platform/mailapi/vimcalls.h"

class TAttachmentFiles;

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
  // Ends a run of reading: the connection closes, and a mark the server
  // refused or did not answer is the failure (its message stays unread and
  // comes again with the next run).
  int endReading();
  bool isOpen() const override { return session_ != 0; }
  int openSession(VWindow* owner, bool interactive) override;
  bool isAvailable() const override;
  int sendMessage(VWindow* owner, TMailMessage* message, bool interactive) override;
  void endRun() override;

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

  // POP3's list of the messages read so far (their UIDLs), which this
  // session keeps only while it is open: handed in after it opens, asked
  // for after a run. False when the mail system keeps none.
  bool setSeenList(const std::vector<std::string>& seen);
  bool seenList(std::vector<std::string>& seen);

 private:
  // What the last send did to each recipient, into the message.
  void keepRecipientResults(TMailMessage& message, bool sent);

  VimHandle container_ = 0;
  VimHandle session_ = 0;
  std::shared_ptr<SmiLibrary> smi_;
  // The files received mail's objects pass through, for the run.
  std::unique_ptr<TAttachmentFiles> received_;
  bool holdsLibrary_ = false;
};
