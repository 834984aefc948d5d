// The print dialog over Qt's.
#include "platform/print/tprintdialog.h"

#include <QPrintDialog>
#include <QPrinter>
#include <memory>

#include "platform/print/vprinter.h"
#include "platform/views/kernel/vclassic_qt.h"
#include "platform/views/kernel/vqstring.h"
#include "platform/views/kernel/vwindow.h"

TPrintDialog::TPrintDialog(bool setup, bool selection, const std::string& docName, VPrinter*& slot, VWindow* owner) {
  // A kept printer that can no longer be opened fails the dialog, as the
  // settings of a printer that went away do.
  if (slot && !slot->isAvailable()) {
    error_ = PDERR_PRINTERNOTFOUND;
    return;
  }
  std::unique_ptr<QPrinter> fresh;
  QPrinter* printer = slot ? slot->dc() : nullptr;
  if (!printer) {
    // The default printer is offered first, as the system's dialog does.
    // A default printer named but not there fails the dialog; with none
    // named, the printer's first choice is the system's.
    bool named = false;
    fresh = VPrinter::defaultPrinter(named);
    if (!fresh && named) {
      error_ = PDERR_NODEFAULTPRN;
      return;
    }
    if (!fresh) fresh = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer = fresh.get();
  }
  printer->setDocName(vQString(docName));
  QPrintDialog dialog(printer, owner ? owner->widget() : nullptr);
  QAbstractPrintDialog::PrintDialogOptions options =
      QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize;
  if (!setup) {
    options |= QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintCollateCopies;
    if (selection) options |= QAbstractPrintDialog::PrintSelection;
    dialog.setMinMax(1, kHighestPage);
    dialog.setFromTo(0, 0);
    dialog.setPrintRange(selection ? QAbstractPrintDialog::Selection : QAbstractPrintDialog::AllPages);
  }
  dialog.setOptions(options);
  // The program's classic look, as its own dialogs have.
  dialog.setPalette(vClassicPalette(dialog.palette()));
  dialog.setFont(vDialogFont(nullptr));
  vClassicStyle(&dialog);
  if (dialog.exec() != QDialog::Accepted || !printer->isValid()) {
    error_ = dialog.result() == QDialog::Accepted ? PDERR_PRINTERNOTFOUND : 0;
    return;
  }
  succeeded_ = true;
  pageRange_ = printer->printRange() == QPrinter::PageRange;
  selectionOnly_ = printer->printRange() == QPrinter::Selection;
  fromPage_ = pageRange_ ? printer->fromPage() : 1;
  toPage_ = pageRange_ ? printer->toPage() : 1;
  collate_ = printer->collateCopies();
  copies_ = printer->supportsMultipleCopies() ? 1 : printer->copyCount();
  if (fresh) {
    if (!slot) slot = new VPrinter(docName.c_str(), true);
    slot->setDC(std::move(fresh));
  }
}

TPrintDialog::~TPrintDialog() = default;

V_REGISTER(TPrintDialog, "TPrintDialog", nullptr, &VObject::classRecord());
