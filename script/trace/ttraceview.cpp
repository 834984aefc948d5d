// The trace window.
#include "script/trace/ttraceview.h"

TTraceView::TTraceView(VMdiAppView* frame) : VMdiView(frame, "Trace - (Untitled)") {
  text_ = std::make_unique<ControlTTY>(this);
  // The empty deleter leaves text_ the sole owner of the editor. Resetting live_, the only strong
  // reference kept here, expires what output() handed out while the editor itself lives on.
  live_ = std::shared_ptr<TTraceOutput>(text_.get(), [](TTraceOutput*) {});
  if (VMdiClient* client = frame ? frame->client() : nullptr) {
    int width = client->clientWidth(), height = client->clientHeight();
    setGeometry(width / 2, height / 2, width / 2, height / 2);
    show();
    client->activate(this);
  }
}

TTraceView::~TTraceView() { live_.reset(); }

int TTraceView::closeQuery() {
  live_.reset();
  return 0;
}
