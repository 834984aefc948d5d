// The supervisor's commands that the frame runs itself.
#include "frame/neighbours/tframedialogs.h"
#include "frame/window/ctopview.h"
#include "store/server/server.h"

int CTopView::deleteExpiredAppends() {
  // The Supervisor menu offers it to the supervisor alone; a key or a
  // script of anyone else is refused the same way.
  Server* server = currentServer_ ? currentServer_ : homeServer_;
  ConfManager* manager = server ? server->manager() : nullptr;
  if (!mayModerate(&CTopView::deleteExpiredAppends) || !manager || !neighbours_.dialogs) {
    beep();
    return 0;
  }
  neighbours_.dialogs->deleteExpired(this, *manager);
  return 1;
}
