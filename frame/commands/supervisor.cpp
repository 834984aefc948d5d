// The supervisor's commands that the frame runs itself.
#include "frame/neighbours/tframedialogs.h"
#include "frame/neighbours/tframemail.h"
#include "frame/window/ctopview.h"
#include "store/manager/confmanager.h"
#include "store/server/server.h"

int CTopView::deleteExpiredAppends() {
  // The Supervisor menu offers it to the supervisor alone; a key or a
  // script of anyone else is refused the same way.
  Server* server = servers_.current() ? servers_.current() : servers_.home();
  ConfManager* manager = server ? server->manager() : nullptr;
  if (!mayModerate(&CTopView::deleteExpiredAppends) || !manager || !neighbours_.dialogs) {
    beep();
    return 0;
  }
  neighbours_.dialogs->deleteExpired(this, *manager);
  return 1;
}

int CTopView::supervisorOptions() {
  Server* server = servers_.current() ? servers_.current() : servers_.home();
  ConfManager* manager = server ? server->manager() : nullptr;
  // Only the supervisor, or the first run's login that sets one up.
  if (!neighbours_.dialogs || !manager || (!isInLogin() && !mayModerate(&CTopView::supervisorOptions))) {
    beep();
    return 0;
  }
  pauseTimer();
  std::unique_ptr<VString> before = manager->postMasterId();
  bool confirmed = neighbours_.dialogs->supervisorOptions(this, *server, *manager);
  if (confirmed && loggedUser_.user()) {
    std::unique_ptr<VString> after = manager->postMasterId();
    bool changed = (before ? before->view() : std::string_view()) != (after ? after->view() : std::string_view());
    if (changed && neighbours_.mail) neighbours_.mail->initPostMaster(*this);
  }
  resumeTimer();
  return confirmed ? 1 : 0;
}
