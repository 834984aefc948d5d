// The options of the Options menu that the frame runs itself.
#include "foundation/terrormgr.h"
#include "frame/toolbaredit/ctooldlg.h"
#include "frame/window/ctopview.h"
#include "store/manager/confmanager.h"

int CTopView::toolbar() {
  if (!loggedUser_.record() || !toolbar_) return 0;
  pauseTimer();
  int ok = 0;
  { CToolDlg dialog(*this, *loggedUser_.record(), ok, *toolbar_); }
  // The toolbar shows the new buttons already: a record that cannot be
  // stored is said, or they would vanish at the next login unannounced.
  if (ok && putUserWithTree(kPartBig | kPartPict | kPartQuick) != 0) gErrorMgr->error(2515, userName());
  resumeTimer();
  return 1;
}
