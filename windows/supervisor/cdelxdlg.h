// CDelXDlg: deletes the expired comments of every topic of the database.
// After a confirmation it walks the topic tree, has each topic delete the
// comments older than its own expiry period, shows how far it got, lets
// the user stop between topics, and reports how many topics were done,
// stopped short or failed.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/tree.h"
#include "frame/tstatusbar.h"
#include "platform/views/kernel/vdialog.h"

class ConfManager;
class Conference;

class CDelXDlg : public VDialog {
  V_CLASS(CDelXDlg);

  // Asks, runs and shows the outcome until OK. Nothing is shown or
  // deleted unless the user answers Yes.
  CDelXDlg(VWindow* owner, ConfManager* manager);
  // The dialog built, hidden, and nothing asked or run.
  CDelXDlg(VWindow* owner, ConfManager* manager, BuildOnly);
  ~CDelXDlg() override;

  // The question before the run: true for Yes.
  bool confirm();
  // Shows the dialog and deletes the expired comments topic by topic.
  void deleteExpired();

  std::int32_t topics() const { return topics_; }
  std::int32_t processed() const { return processed_; }
  std::int32_t failed() const { return failed_; }
  bool stopped() const { return stop_ != 0; }
  bool isWorking() const { return working_; }
  TStatusBox* percentBox() const { return percentBox_.get(); }

  // During the run: asks whether to stop after the topic in hand. After
  // it, Cancel is off and Escape or the close box end as OK does.
  void cancel() override;

 private:
  void deleteFrom(Conference& topic, std::uint32_t reference);
  void showOutcome();

  ConfManager* manager_;
  std::unique_ptr<TStatusBox> percentBox_;
  std::int32_t topics_ = 0;
  std::int32_t processed_ = 0;
  std::int32_t failed_ = 0;
  std::int16_t stop_ = 0;
  bool working_ = false;
};
