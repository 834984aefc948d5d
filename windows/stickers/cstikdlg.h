// CStikDlg: the "Stickers" window, small, modeless and resizable, with a
// panel of ready-made pictures that the user drags into a comment or onto
// the toolbar. The frame makes it once for the logged-in user, shows and
// hides it and deletes it at sign-off; the user's record keeps whether it
// shows and where it stands.
#pragma once

#include <memory>

#include "frame/toolbar/ttoolbar.h"
#include "platform/views/core/vcollect.h"
#include "platform/views/kernel/vdialog.h"
#include "platform/views/pictures/vdrawtools.h"

class CUserData;

class CStikDlg : public VDialog {
  V_CLASS(CStikDlg);

  enum : int { kCloseHeight = 16, kMinimumWidth = 58, kMinimumHeight = 63 };

  // Owned by the owner window (the main frame); shown when the record says
  // so. The record stays the caller's.
  CStikDlg(VWindow* owner, CUserData* user);
  ~CStikDlg() override;

  // The range of stickers a text names: its first two words as numbers.
  // False when it names none.
  static bool range(const VString& text, int& first, int& last);

  TToolbar* panel() const { return panel_.get(); }
  int stickerCount() const { return static_cast<int>(buttons_.count()); }

  void moved(int x, int y) override;
  void paint(VPort& port) override;
  // Closing hides the window and notes it in the record.
  void close() override;
  void resized(int width, int height) override;

 private:
  void storeRect();

  CUserData* user_;
  VFont font_;
  VOrdCollect buttons_;
  std::unique_ptr<TToolbar> panel_;
};
