// TPrintDialog: the Print dialog (or, for set-up, the same dialog choosing
// the printer alone) over the printer in the caller's slot. On success the
// slot holds the chosen printer, a new one when it was empty; the results
// tell what the user chose for the job.
#pragma once

#include <string>

#include "platform/views/core/vobject.h"

class VPrinter;
class VWindow;

// The extended errors of a dialog that could not run.
enum : int { PDERR_NODEFAULTPRN = 0x1008, PDERR_PRINTERNOTFOUND = 0x100B };

class TPrintDialog : public VObject {
  V_CLASS(TPrintDialog);

  // `selection`: the Selection choice is offered and chosen; without it
  // all pages are chosen and page numbers can be. `setup`: the printer's
  // choice only. Runs the dialog modally.
  TPrintDialog(bool setup, bool selection, const std::string& docName, VPrinter*& slot, VWindow* owner);
  ~TPrintDialog() override;

  bool succeeded() const { return succeeded_; }
  // 0 when the user cancelled.
  int errorCode() const { return error_; }
  bool pageRange() const { return pageRange_; }
  bool selectionOnly() const { return selectionOnly_; }
  bool collate() const { return collate_; }
  int fromPage() const { return fromPage_; }
  int toPage() const { return toPage_; }
  // The copies the program makes: 1 when the printer makes them itself.
  int copies() const { return copies_; }

  static constexpr int kHighestPage = 65534;

 private:
  bool succeeded_ = false;
  int error_ = 0;
  bool pageRange_ = false, selectionOnly_ = false, collate_ = false;
  int fromPage_ = 1, toPage_ = 1, copies_ = 1;
};
