// The conversation's abstract base.
#include "windows/conversation/cdataview.h"

// Hands the window to the picture through the host, if there is one, and registers the abstract
// base.
CDataView::CDataView() = default;
CDataView::~CDataView() = default;

void CDataView::minimize() {
  if (host_) host_->setLayout(CTopicHost::kPictureOnly);
}

V_REGISTER(CDataView, "CDataView", nullptr, &TWindow::classRecord(), &VView::classRecord());
