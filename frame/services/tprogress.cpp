/*
 * Holds the dialogs' box between open and close; without one, set reports no stop.
 */
#include "frame/services/tprogress.h"

#include "frame/neighbours/tframedialogs.h"

TProgress::TProgress() = default;

TProgress::~TProgress() = default;

void TProgress::open(TFrameDialogs* dialogs, VWindow* owner, const VString& text, bool* stop, bool withPercent) {
  // The old box is destroyed before the next is made, so two never coexist.
  box_.reset();
  if (dialogs) box_ = dialogs->progressBox(owner, text, stop, withPercent);
}

void TProgress::close() {
  box_.reset();
  jobs_ = 0;
}

int TProgress::set(int percent, const VString* text) {
  if (!box_) return 0;
  box_->setPercent(percent);
  if (text) box_->setText(*text);
  return box_->stopped() ? 1 : 0;
}
