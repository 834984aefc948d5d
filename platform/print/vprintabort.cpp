// The print job's abort box and procedure.
#include "platform/print/vprintabort.h"

#include <string>

#include "platform/print/vprinter.h"
#include "platform/views/kernel/vnotifier.h"
#include "platform/win/winstring.h"

namespace {

VString tableText(unsigned id) {
  std::string s;
  LoadString(id, s);
  return VString(s);
}

}  // namespace

// Static, so printAbortProc can test it without a box or printer at hand.
bool VPrintAbort::aborted_ = false;

VPrintAbort::VPrintAbort(const char* caption, const char* message, VPrinter*, VWindow* parent)
    : VDialog(parent, VString(caption ? caption : ""), Units{64, 51, 147, 66}) {
  addLabel("message", VString(message ? message : ""), vPercent(5), vPercent(8), vPercent(90), vPercent(42),
           kCentred | kWordBreak | kNoPrefix);
  addCancelButton(tableText(5011), vPercent(34), vPercent(60), vPercent(32), vPercent(26), true);
  // The previous box's destructor left this true; uncleared, it would stop the new job at its
  // first page break.
  aborted_ = false;
  show();
  // The owner is disabled while its job prints; the box stays usable.
  enable(true);
  focusControl("cancel");
}

VPrintAbort::~VPrintAbort() { aborted_ = true; }

void VPrintAbort::setMessage(const VString& message) { setText("message", message); }

// Only marks the job: PrintOut::print tests the flag when a page is full, so the current page is
// still drawn.
void VPrintAbort::cancel() {
  setTitle(tableText(500));
  aborted_ = true;
}

int printAbortProc(VPrinter*, int) {
  // cancel() may run during the yield, so the flag is read again afterwards.
  if (!VPrintAbort::aborted()) VNotifier::instance().yield();
  return VPrintAbort::aborted() ? 0 : 1;
}

V_REGISTER(VPrintAbort, "VPrintAbort", nullptr, &VDialog::classRecord());
