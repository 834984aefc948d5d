// The frame's Print and Print Setup: the print dialog over the frame's
// printer, and the conversation of the active topic (or its selection)
// printed with a header and a footer on every page.
#include <memory>
#include <string>

#include "foundation/terrormgr.h"
#include "foundation/tstring.h"
#include "foundation/ttime.h"
#include "foundation/pictures/tport.h"
#include "frame/neighbours/ttopicwindow.h"
#include "frame/printing/topicpages.h"
#include "frame/printing/tframeprinter.h"
#include "frame/window/ctopview.h"
#include "platform/print/vprintabort.h"
#include "platform/views/pictures/vdrawtools.h"
#include "platform/win/winstring.h"
#include "store/topics/conference.h"

namespace {

constexpr std::uint16_t kProductText = 322, kPageText = 332, kPrintingText = 333, kTopicText = 337;

// The cast cuts the fraction off: 0.75 inch is 225 at 300 dots per inch, and 112 at 150.
int scaled(double inches, int dpi) { return static_cast<int>(inches * dpi); }

// A font of the points on a printer of the dots per inch.
VFont printerFont(int points, int dpi, bool bold) { return VFont("Arial", points * dpi / 72, bold); }

void textSize(TPort& port, const std::string& text, int& width, int& height) {
  port.textExtent(text.c_str(), static_cast<int>(text.size()), width, height);
}

}  // namespace

// Everything is in printer dots from the page's corner. For 2400 by 3150 dots at 300 per inch the
// body starts at 225, 300 and is 1950 by 2625, so it ends at 2925, above the footer rule at 2970
// and the footer from 2985 to 3150.
TopicPageLayout TopicPageLayout::of(int w, int h, int x, int y) {
  TopicPageLayout page;
  const int margin = scaled(0.75, x);
  page.header = {margin, 0, w - scaled(1.5, x), scaled(0.8, y)};
  page.headerRuleY = scaled(0.85, y);
  page.ruleLeft = margin;
  page.ruleRight = w - margin;
  page.body = {margin, scaled(1.0, y), w - scaled(1.5, x), h - scaled(1.75, y)};
  page.footerRuleY = h - scaled(0.6, y);
  page.footer = {margin, h - scaled(0.55, y), w - scaled(1.55, x), scaled(0.55, y)};
  return page;
}

TFramePrinter::TFramePrinter(CTopView& frame) : frame_(frame) {}

TFramePrinter::~TFramePrinter() = default;

// Returns a dialog that succeeded, or null. A failure with error code 0 ends without a message and
// keeps the printer; after other failures that are not cured by the second try the kept printer is
// given up.
std::unique_ptr<TPrintDialog> TFramePrinter::makePrinter(bool setupOnly, bool selection) {
  const std::string docName = resString(kProductText);
  auto run = [&] {
    // printer_ gives up ownership while the dialog works with slot and afterwards takes over
    // whatever slot holds, so two owners do not overlap.
    VPrinter* slot = printer_.release();
    auto dialog = std::make_unique<TPrintDialog>(setupOnly, selection, docName, slot, &frame_);
    printer_.reset(slot);
    return dialog;
  };
  std::unique_ptr<TPrintDialog> dialog = run();
  if (!dialog->succeeded() && dialog->errorCode() == 0) return nullptr;
  if (!dialog->succeeded() && printer_) {
    // The kept printer went away: once more on the default printer.
    printer_.reset();
    dialog.reset();
    gErrorMgr->error(2533, VString());
    dialog = run();
  }
  if (dialog->succeeded()) return dialog;
  if (dialog->errorCode() != 0) gErrorMgr->error(2534, static_cast<long>(dialog->errorCode()));
  printer_.reset();
  return nullptr;
}

int TFramePrinter::printSetup() {
  makePrinter(true, false);
  return 1;
}

int TFramePrinter::print() {
  TFramePrinting* printing = frame_.neighbours().printing;
  std::unique_ptr<TPrintDocument> document = printing ? printing->document(frame_.currentEditor()) : nullptr;
  if (!document) {
    frame_.beep();
    return 0;
  }
  // Each return from here on has to resume the timer.
  frame_.pauseTimer();
  std::unique_ptr<TPrintDialog> dialog = makePrinter(false, document->hasSelection());
  if (!dialog || !printer_) {
    frame_.resumeTimer();
    return 0;
  }
  TTopicWindow* window = frame_.activeTopicWindow();
  Conference* topic = window ? window->getConference() : nullptr;
  const std::string topicName = topic ? topic->name().str() : std::string();
  printer_->setDocName(std::string(resString(kProductText)) + ":  " + topicName);
  TPort port(printer_.get());
  if (!port.open()) {
    frame_.resumeTimer();
    return 0;
  }
  // Disabled only once the port is open, so the returns above need not enable the frame again.
  frame_.enable(false);
  const std::string title = std::string(resString(kTopicText)) + ":  " + topicName;
  const std::string progress = std::string(resString(kPrintingText)) + " \"" + topicName + "\"...";
  TTime now;
  const std::string date = now.shortDateString()->str() + ", " + now.timeString(TTime::kNoSeconds)->str();

  int w, h;
  printer_->getSize(w, h);
  const int xRes = printer_->resolutionX(), yRes = printer_->resolutionY();
  const TopicPageLayout page = TopicPageLayout::of(w, h, xRes, yRes);
  port.setDeviceRect(page.body.x, page.body.y, page.body.width, page.body.height);
  VFont titleFont = printerFont(12, yRes, true), smallFont = printerFont(10, yRes, false);
  port.opaque(false);

  // Collated copies print the whole document again and again; the others
  // print each page that many times before the next.
  const int outer = dialog->collate() ? dialog->copies() : 1;
  // Three copies of pages A and B come out as A B A B A B when collated, else as A A A B B B.
  const int inner = dialog->collate() ? 1 : dialog->copies();
  if (dialog->selectionOnly()) document->useSelection();
  const int firstPage = dialog->pageRange() ? dialog->fromPage() : 1;
  // 0 means no upper limit; the test at the end of the page loop relies on it.
  const int lastPage = dialog->pageRange() ? dialog->toPage() : 0;
  dialog.reset();

  auto box = std::make_unique<VPrintAbort>(resString(kProductText), progress.c_str(), printer_.get(), &frame_);
  const std::string pageFormat = std::string(resString(kPageText)) + " %d";
  for (int copy = 0; copy < outer && !VPrintAbort::aborted(); ++copy) {
    document->rewind();
    // Pages before the range are laid out, not drawn.
    if (firstPage > 1) port.clipNothing(true);
    bool done = false;
    for (int i = 1; !done && !VPrintAbort::aborted(); ++i) {
      const bool drawn = i >= firstPage;
      // A page before the range still runs once, because printPage works out where the next page
      // starts.
      for (int c = 0; c < (drawn ? inner : 1); ++c) {
        int tw, th;
        if (drawn) {
          port.font(&titleFont);
          textSize(port, title, tw, th);
          // Title and date both end at the header's lower edge, each raised by its own text
          // height, so the two font sizes line up at the bottom.
          port.drawText(title.c_str(), page.header.x, page.header.y + page.header.height - th, -1);
          port.font(&smallFont);
          textSize(port, date, tw, th);
          port.drawText(date.c_str(), page.header.x + page.header.width - tw, page.header.y + page.header.height - th,
                        -1);
          port.line(page.ruleLeft, page.headerRuleY, page.ruleRight, page.headerRuleY);
        }
        port.font(nullptr);
        // The document draws in logical units inside the body rectangle. Mapping is off again
        // before the footer, whose coordinates count from the whole page.
        port.mapping(true);
        document->printPage(port, page.body.width, page.body.height);
        port.mapping(false);
        if (drawn) {
          port.font(&smallFont);
          port.line(page.ruleLeft, page.footerRuleY, page.ruleRight, page.footerRuleY);
          // The number is the page's place in the printed text, so a range from 3 starts with 3.
          const std::string footer = wsprintf(64, pageFormat, i);
          textSize(port, footer, tw, th);
          port.drawText(footer.c_str(), page.footer.x + (page.footer.width - tw) / 2,
                        page.footer.y + (page.footer.height - th) / 2, -1);
          // Only drawn pages are ended here, so those before the range leave no blank sheets.
          printer_->newPage();
          printAbortProc(printer_.get(), 0);
        }
      }
      if (i % 5 == 0) document->releaseHiddenBlocks(false);
      // For a range up to 3, i + 1 is 4 after page 3 and the copy ends. nextPage is called first,
      // as it also moves the page start.
      done = !document->nextPage() || (lastPage > 0 && i + 1 > lastPage);
      // Clipping is lifted as soon as the next page is in the range: for a range from 3, after
      // page 2.
      if (!done && i + 1 >= firstPage) port.clipNothing(false);
    }
  }
  // Takes the local fonts out of the port before it closes.
  port.font(nullptr);
  port.close();
  document->releaseHiddenBlocks(true);
  // Enabled before the box goes, since Windows does not activate a disabled owner when its dialog
  // closes.
  frame_.enable(true);
  frame_.resumeTimer();
  box.reset();
  return 1;
}

std::unique_ptr<TPrintDialog> CTopView::makePrinter(bool setupOnly, bool selection) {
  return printing_->makePrinter(setupOnly, selection);
}
VPrinter* CTopView::printer() const { return printing_->printer(); }
int CTopView::print() { return printing_->print(); }
int CTopView::printSetup() { return printing_->printSetup(); }
