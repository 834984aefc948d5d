// CClosDlg: what to do with a comment written in a topic window and not
// sent, as the window is about to close: close without it, send it, save
// it for later, or keep the window open.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/pictures/ticon.h"
#include "platform/views/kernel/vdialog.h"

class CClosDlg : public VDialog {
  V_CLASS(CClosDlg);

  enum Answer : std::int16_t { kKeepOpen = 0, kClose = 1, kSend = 2, kSave = 3 };

  // Beeps, asks and leaves the answer (kKeepOpen for Cancel or the close
  // box).
  CClosDlg(VWindow* parent, const VString& text, std::int16_t& answer);
  // The dialog built and not run; the answer is kKeepOpen until a button.
  CClosDlg(VWindow* parent, const VString& text, std::int16_t& answer, BuildOnly);
  ~CClosDlg() override;

  // The question for a topic: its name (empty when the topic is gone) and
  // the rest of the sentence.
  static VString message(const VString& topicName);

  void paint(VPort& port) override;

 private:
  void choose(std::int16_t answer);

  std::int16_t& answer_;
  TIcon icon_;
};
