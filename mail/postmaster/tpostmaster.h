// TPostMaster: the mail gateway as the frame sees it. It starts the
// PostMaster for the logged-in user (its mailboxes opened), runs it over
// incoming mail (each mailbox's unread mail made comments) and outgoing
// mail (the update queue's comments mailed to their topics' e-mail
// members), words every failure and writes it into the PostMaster's log
// topic, and keeps the two mailbox objects that say which mail systems
// this machine has.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <string>

#include "frame/neighbours/tframemail.h"
#include "platform/mailapi/mime/secretstore.h"
#include "mail/mailbox/tmbmapi.h"
#include "mail/mailbox/tmbvim.h"
#include "mail/postmaster/tmailconversion.h"

class TPostMaster : public TFrameMail, public TPostMasterRun {
 public:
  TPostMaster();
  ~TPostMaster() override;
  TPostMaster(const TPostMaster&) = delete;
  TPostMaster& operator=(const TPostMaster&) = delete;

  // TFrameMail.
  bool initPostMaster(CTopView& frame) override;
  // One run: `showProgress` with the progress box and Stop, `restart` to
  // start the PostMaster again after it. 0 when the PostMaster is off, a
  // run is going on or a step of the incoming part failed.
  void processMail(int showProgress, int restart) override;
  int run(bool showProgress, bool restart);
  bool isPostMasterOn() const override { return on_; }
  bool hasMailbox() const override { return mapi_ || vim_; }
  bool isRunning() const override { return running_; }
  int sendAsMail(CTopView& frame, const VString& subject, std::unique_ptr<VOrdCollect> items) override;
  void endOfWork() override;
  int postMasterOptions(CTopView& frame) override;

  // TPostMasterRun.
  VOrdCollect* mailSystems() const override { return systems_.get(); }
  void mailError(int code, TMailBox* mailbox, bool log, const VString& detail) override;
  void logOnce(const VString& text) override;

  // Stores the text items as a comment of the PostMaster's log topic, the
  // items its own; whether it was stored.
  bool postToLog(std::unique_ptr<VOrdCollect> items);
  // Whether the mail system of the kind works on this machine.
  bool hasMailSystem(int kind) const;
  int checkMinutes() const { return minutes_; }

 private:
  void closeMailboxes();
  // Asks for each mailbox's password this workstation does not keep, once
  // a session, and keeps what is typed.
  void askMissingPasswords(CTopView& frame, mailmime::SecretStore& secrets, const std::string& database);
  // The failures written for the mailbox are forgotten once it works.
  void forgetReported(const TMailBox* mailbox);
  // A POP3 mailbox's list of the mail read so far lives in the database:
  // handed to its session when it opens, kept after each run over it.
  void handSeenList(TMailBox& box);
  void keepSeenList(TMailBox& box);

  CTopView* frame_ = nullptr;
  std::unique_ptr<TMBMAPI> mapi_;
  std::unique_ptr<TMBVIM> vim_;
  std::unique_ptr<VOrdCollect> systems_;
  std::unique_ptr<TMailConversion> conversion_;
  bool on_ = false;
  bool running_ = false;
  int minutes_ = 0;
  // When the records of old mail were last pruned.
  std::uint32_t lastPrune_ = 0;
  // The failures written into the log so far, by mailbox.
  std::set<std::pair<const TMailBox*, std::string>> reported_;
  // The notes written into the log while the PostMaster runs.
  std::set<std::string> noted_;
  // The mailboxes whose password was asked for in this session.
  std::set<std::string> asked_;
};
