// Printing a range of the document onto a printer's port, one page a call.
#include "editor/teditor.h"
#include "platform/views/text/vportmeasure.h"

int TEditor::printRange(VPort& printer, int pageWidth, int pageHeight, std::unique_ptr<TEditPosition>& start,
                        const TEditPosition* end, bool printing) {
  // Paints of the window meanwhile show only its background, and the page
  // is printed on white.
  blankColour_ = defaultFormat_.background;
  defaultFormat_.background = TEditTextFormat::kDefaultBackground;
  blank_ = true;

  VPort* const windowPort = drawPort_;
  VTextMeasure* const windowMeasure = measure_;
  const int windowWidth = clientWidth_, windowScroll = hscroll_;
  VPortMeasure printerMeasure(printer);
  printer.opaque(true);
  drawPort_ = &printer;
  measure_ = &printerMeasure;
  clientWidth_ = pageWidth;
  hscroll_ = 0;
  printDpi_ = printerMeasure.dpiX();
  current_ = nullptr;
  const bool opened = !printer.isOpen() && printer.open();

  TEditPosition from = start ? *start : TEditPosition(0, 0, 0);
  TEditPosition to;
  if (end) to = *end;
  else endPosition(to);
  int topHeight, widest = 0;
  bool endReached = false;
  int y = drawLines(from, &to, 0, pageHeight, topHeight, widest, endReached, true, printing);
  start.reset();
  if (!endReached) start = std::make_unique<TEditPosition>(from);

  if (opened) printer.close();
  // The printer's port lets go of the editor's tools before they change.
  printer.font(nullptr);
  printer.brush(nullptr);
  printer.pen(nullptr);
  drawPort_ = windowPort;
  measure_ = windowMeasure;
  clientWidth_ = windowWidth;
  hscroll_ = windowScroll;
  printDpi_ = 0;
  defaultFormat_.background = blankColour_;
  blank_ = false;
  applyFormat(&defaultFormat_, true);
  return y;
}
