// What the frame needs of the mail gateway (the PostMaster).
#pragma once

class CTopView;

class TFrameMail {
 public:
  virtual ~TFrameMail();
  // (Re)starts the PostMaster for the logged-in user; whether it is on.
  virtual bool initPostMaster(CTopView& frame) = 0;
  // Runs the PostMaster over incoming and outgoing mail when it is on and
  // not running already.
  virtual void processMail(int first, int second) = 0;
  virtual bool isPostMasterOn() const = 0;
  // Whether a mailbox object exists (mail can be sent).
  virtual bool hasMailbox() const = 0;
  // The end of a user's work: runs the PostMaster once more when it has
  // its mailboxes and closes them.
  virtual void endOfWork() = 0;
};
