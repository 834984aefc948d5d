// CInitView: the program's picture with one line of text on it. At
// start-up a frameless window in the middle of the screen saying that the
// program starts, then naming the company once the database is open; as
// the About box a small modal dialog with the picture, the company of the
// current server and OK.
#pragma once

#include "foundation/pictures/tbitmap.h"
#include "platform/views/kernel/vdialog.h"
#include "platform/views/pictures/vdrawtools.h"

class Server;

class CInitView : public VDialog {
  V_CLASS(CInitView);

  // The About box runs modally until OK, Enter or the close box; the
  // start-up window is shown and the call returns.
  CInitView(VWindow* owner, Server* server, bool about);
  // Either form built and not shown.
  CInitView(VWindow* owner, Server* server, bool about, BuildOnly);
  ~CInitView() override;

  // The line of text becomes the server's company name.
  void showServer(Server* server);
  bool isAbout() const { return about_; }

  void paint(VPort& port) override;
  // The close box ends the About box; the start-up window has none.
  void close() override;

 private:
  bool about_;
  TBitMap logo_;
  int offsetX_, offsetY_;
  VFont textFont_;
};
