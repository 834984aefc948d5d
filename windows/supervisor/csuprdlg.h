// CSuprDlg: the settings of a database that only the supervisor changes:
// the company name and the supervisor's ID (kept by the server), the
// PostMaster's ID and three switches (kept by the conference manager).
// OK writes what was changed at once.
#pragma once

#include "platform/views/kernel/vdialog.h"

class ConfManager;
class Server;

class CSuprDlg : public VDialog {
  V_CLASS(CSuprDlg);

  // Runs modally; the outcome is the dialog's result.
  CSuprDlg(VWindow* owner, Server* server, ConfManager* manager);
  // The dialog built, with the current values, and not run.
  CSuprDlg(VWindow* owner, Server* server, ConfManager* manager, BuildOnly);
  ~CSuprDlg() override;

  void paint(VPort& port) override;
  // Refuses an empty company name, an empty supervisor's ID or one too
  // long to store (the stored value comes back and a beep sounds); else
  // writes the changed names and IDs and the three switches and ends.
  void ok() override;

 private:
  // The message of a lost database, when the server reports one.
  void reportLostDatabase();

  Server* server_;
  ConfManager* manager_;
  VEditLine* company_ = nullptr;
  VEditLine* supervisor_ = nullptr;
  VEditLine* postMaster_ = nullptr;
};
