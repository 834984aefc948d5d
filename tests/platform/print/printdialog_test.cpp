// Verifies the print dialog: it opens with all pages chosen and page
// numbers open to the user, or with the selection chosen; the choices of
// range, copies and collation come back; a cancel leaves the slot as it
// was; a kept printer that went away fails with its extended error.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QPrinter>
#include <QRadioButton>
#include <QSpinBox>
#include <memory>

#include "platform/print/tprintdialog.h"
#include "platform/print/vprinter.h"
#include "tests/platform/print/printfixture.h"
#include "tests/support/modal.h"

namespace {

using print_test::PdfPrinterSetting;

// Looks for the common base class, so radio buttons and push buttons are found alike; null if the
// dialog has no button of that name.
QAbstractButton* button(QWidget* dialog, const char* name) { return dialog->findChild<QAbstractButton*>(name); }
QSpinBox* spin(QWidget* dialog, const char* name) { return dialog->findChild<QSpinBox*>(name); }

// What the dialog showed when it opened.
struct Opened {
  // All false to begin with, so a button the dialog lacks counts as neither chosen nor shown.
  bool all = false, pages = false, pagesEnabled = false, selection = false, selectionShown = false;
};

Opened seen(QWidget* dialog) {
  Opened o;
  o.all = button(dialog, "printAll") && button(dialog, "printAll")->isChecked();
  if (QAbstractButton* range = button(dialog, "printRange")) {
    o.pages = range->isChecked();
    // isHidden tells whether the button itself was hidden and, unlike isVisible, does not depend
    // on its parents being on screen.
    o.pagesEnabled = range->isEnabled() && !range->isHidden();
  }
  if (QAbstractButton* sel = button(dialog, "printSelection")) {
    o.selection = sel->isChecked();
    o.selectionShown = !sel->isHidden() && sel->isEnabled();
  }
  return o;
}

// Queued, so the dialog is accepted from its own event loop after the handler has returned and not
// while the handler still uses it.
void pressPrint(QWidget* dialog) { QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection); }

TEST(PrintDialog, OpensWithAllPagesOrTheSelectionChosen) {
  PdfPrinterSetting setting("dialog");
  // owner keeps the printer alive over both rounds and remembers its address, so the comparison
  // below would show a slot that was given another printer.
  VPrinter* slot = new VPrinter("Topic", false);
  std::unique_ptr<VPrinter> owner(slot);
  for (bool selection : {false, true}) {
    Opened o;
    // Set before the TPrintDialog is made, because its constructor runs the dialog and has the
    // answers ready when it returns.
    whenModal([&](QWidget* dialog) {
      o = seen(dialog);
      if (!selection) dialog->grab().save(QStringLiteral(PRINT_SHOT_DIR "/print-dialog.png"), "PNG");
      pressPrint(dialog);
    });
    TPrintDialog dialog(false, selection, "Topic", slot, nullptr);
    ASSERT_TRUE(dialog.succeeded()) << selection;
    EXPECT_EQ(slot, owner.get()) << "the kept printer is used again";
    if (!selection) {
      EXPECT_TRUE(o.all);
      EXPECT_TRUE(o.pagesEnabled) << "page numbers can be chosen";
      EXPECT_FALSE(o.pages);
      EXPECT_FALSE(o.selectionShown);
      EXPECT_FALSE(dialog.pageRange()) << "OK prints every page";
      EXPECT_FALSE(dialog.selectionOnly());
    } else {
      EXPECT_TRUE(o.selection);
      EXPECT_TRUE(dialog.selectionOnly());
    }
    EXPECT_EQ(dialog.copies(), 1);
  }
}

TEST(PrintDialog, TheChosenRangeCopiesAndCollationComeBack) {
  struct Case {
    int from, to, copies;
    bool collate;
  } cases[] = {{2, 3, 1, false}, {1, 5, 2, true}, {4, 4, 3, false}};
  for (const Case& c : cases) {
    PdfPrinterSetting setting("dialog");
    VPrinter* slot = nullptr;
    whenModal([&](QWidget* dialog) {
      button(dialog, "printRange")->click();
      // The end goes in before the start, so the start is never set above its own end, not even
      // for a single page such as 4 to 4.
      spin(dialog, "to")->setValue(c.to);
      spin(dialog, "from")->setValue(c.from);
      spin(dialog, "copies")->setValue(c.copies);
      // Collation is set only where the dialog has a box for it.
      if (auto* collate = dialog->findChild<QCheckBox*>("collate")) collate->setChecked(c.collate);
      pressPrint(dialog);
    });
    TPrintDialog dialog(false, false, "Topic", slot, nullptr);
    // The dialog put a new printer into the empty slot, and it falls to the caller to delete it.
    std::unique_ptr<VPrinter> made(slot);
    ASSERT_TRUE(dialog.succeeded());
    ASSERT_TRUE(slot) << "a printer is made for the empty slot";
    EXPECT_EQ(slot->docName(), "Topic");
    EXPECT_TRUE(dialog.pageRange());
    EXPECT_EQ(dialog.fromPage(), c.from);
    EXPECT_EQ(dialog.toPage(), c.to);
    EXPECT_EQ(dialog.copies(), c.copies) << "the PDF writer makes no copies itself";
    // A single copy has nothing to collate, so the answer matters from two copies on.
    if (c.copies > 1) {
      EXPECT_EQ(dialog.collate(), c.collate);
    }
  }
}

TEST(PrintDialog, CancelAndAPrinterThatWentAway) {
  PdfPrinterSetting setting("dialog");
  VPrinter* slot = nullptr;
  whenModal([](QWidget* dialog) { QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection); });
  TPrintDialog cancelled(true, false, "Topic", slot, nullptr);
  EXPECT_FALSE(cancelled.succeeded());
  // Zero tells a cancel from a failure, as succeeded is false for both.
  EXPECT_EQ(cancelled.errorCode(), 0);
  EXPECT_EQ(slot, nullptr);

  // A printer of the system that went away, and a default printer named
  // but not there.
  VPrinter gone("Topic", false);
  auto lost = std::make_unique<QPrinter>();
  lost->setPrinterName("No such printer");
  gone.setDC(std::move(lost));
  EXPECT_FALSE(gone.isAvailable());
  // The slot is filled this time, so the kept printer is tested and not the default one. No
  // handler is set, as this is to fail before a dialog appears.
  VPrinter* kept = &gone;
  TPrintDialog failed(false, false, "Topic", kept, nullptr);
  EXPECT_FALSE(failed.succeeded());
  EXPECT_EQ(failed.errorCode(), PDERR_PRINTERNOTFOUND);
  // The slot is still empty after the cancel, so the next dialog has to fall back on the default
  // printer, which now names a device that does not exist.
  setting.device("Gone,cups,lpt1:");
  TPrintDialog noDefault(false, false, "Topic", slot, nullptr);
  EXPECT_EQ(noDefault.errorCode(), PDERR_NODEFAULTPRN);
  EXPECT_EQ(slot, nullptr);
}

}  // namespace
