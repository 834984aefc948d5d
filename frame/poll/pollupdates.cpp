// The frame's forwards to its update poll (TPoll).
#include "frame/poll/tpoll.h"
#include "frame/window/ctopview.h"

// isPolling and pollCaption answer false while the frame has no poll; the forwards below use poll_
// unchecked and so need the poll to exist.
bool CTopView::isPolling() const { return poll_ && poll_->isPolling(); }
bool CTopView::pollCaption() const { return poll_ && poll_->caption(); }
int CTopView::checkUpdates() { return poll_->poll(); }

int CTopViewSub::togglePollCaption() {
  poll_->toggleCaption();
  return 1;
}

int CTopViewSub::pollUpdates() { return poll_->poll(); }

int CTopViewSub::databaseMessage(const ConfLog& record, Server& server) { return poll_->apply(record, server); }
