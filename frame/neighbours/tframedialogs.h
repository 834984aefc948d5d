// What the frame needs of the dialogs and small windows of the folders
// above it: the login and input boxes, the supervisor options, the start-up
// box, the progress box and the Stickers window. The program hands the
// frame an object that makes the real ones; tests hand it doubles.
#pragma once

#include <memory>

#include "platform/views/core/vstring.h"

class CTopView;
class CUserData;
class ConfManager;
class Server;
class VWindow;

// The start-up box on the screen while the program starts.
class TStartupView {
 public:
  virtual ~TStartupView();
  // Shows the opened server's name line.
  virtual void showServer(Server& server) = 0;
};

// A modeless progress box with a Stop button that sets the caller's flag.
class TProgressBox {
 public:
  virtual ~TProgressBox();
  virtual void setPercent(int percent) = 0;
  // Shows the text; lets waiting messages through once.
  virtual void setText(const VString& text) = 0;
  // Whether Stop was pressed.
  virtual bool stopped() = 0;
  // Brings the box to the front.
  virtual void activate() = 0;
};

// The modeless Stickers window.
class TStickersWindow {
 public:
  virtual ~TStickersWindow();
  virtual void show(bool on) = 0;
  // Takes or gives back the window's input while an object's modal dialog
  // runs.
  virtual void enable(bool on) = 0;
};

class TFrameDialogs {
 public:
  virtual ~TFrameDialogs();
  // The login dialog with the name and password as its first texts; on OK
  // the trimmed answers are written back and the result is true.
  virtual bool login(VWindow* owner, VString& name, VString& password) = 0;
  // The one-line input box; the answer, or null when cancelled.
  virtual std::unique_ptr<VString> ask(const VString& initial, const VString& title, VWindow* owner,
                                       const VString& prompt) = 0;
  // The supervisor options of the server; whether they were confirmed.
  virtual bool supervisorOptions(VWindow* owner, Server& server, ConfManager& manager) = 0;
  // The modeless start-up box over the owner.
  virtual std::unique_ptr<TStartupView> startupView(VWindow* owner) = 0;
  // A modeless progress box; `stop` (may be null) is set by its Stop
  // button.
  virtual std::unique_ptr<TProgressBox> progressBox(VWindow* owner, const VString& text, bool* stop,
                                                    bool withPercent) = 0;
  // The start-up box as the About box of the server, modal until closed.
  virtual void about(VWindow* owner, Server* server) = 0;
  // The expiry run over every topic of the manager: asks first, shows the
  // outcome.
  virtual void deleteExpired(VWindow* owner, ConfManager& manager) = 0;
  // The Stickers window of the user; null when it cannot be made.
  virtual std::unique_ptr<TStickersWindow> stickers(CTopView& frame, CUserData& user) = 0;
};
