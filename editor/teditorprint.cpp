// Printing a range of the document onto a printer's port, one page a call,
// laid out in a layout of the page's own: the window's layout, fonts and
// scroll stay as they were.
#include "editor/teditor.h"
#include "platform/views/text/vportmeasure.h"

int TEditor::printRange(VPort& printer, int pageWidth, int pageHeight, std::unique_ptr<TEditPosition>& start,
                        const TEditPosition* end, bool printing) {
  // The page is printed on white where the window shows the default
  // background.
  TEditTextFormat paper;
  paper.copyFrom(&defaultFormat_);
  paper.background = TEditTextFormat::kDefaultBackground;
  VPortMeasure printerMeasure(printer);
  printer.opaque(true);
  TEditLayout page(printer, printerMeasure, paper, printerMeasure.dpiX());
  page.width = pageWidth;
  // Paints of the window meanwhile show only its background.
  blank_ = true;
  const bool opened = !printer.isOpen() && printer.open();

  TEditPosition from = start ? *start : TEditPosition(0, 0, 0);
  TEditPosition to;
  if (end) to = *end;
  else endPosition(to);
  int topHeight, widest = 0;
  bool endReached = false;
  int y = layoutEngine_.drawLines(page, printing ? 0 : -topLineOffset_, from, &to, 0, pageHeight, topHeight, widest,
                                  endReached, true, printing);
  start.reset();
  if (!endReached) start = std::make_unique<TEditPosition>(from);

  if (opened) printer.close();
  blank_ = false;
  return y;
}
