// The printer over Qt's printer: a system printer through CUPS or the PDF
// writer.
#include "platform/print/vprinter.h"

#include <QPainter>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/views/kernel/vqstring.h"
#include "platform/win/winprofile.h"
#include "platform/win/winstring.h"

namespace {

// The win.ini device line's three parts; blanks after each comma skipped.
struct DeviceLine {
  std::string device, driver, port;
};

// Cuts at the first two commas: "Office,PDF, /tmp/a.pdf" gives device "Office", driver "PDF" and
// port "/tmp/a.pdf". A line with fewer commas leaves the later parts empty, and whatever follows a
// third comma is dropped.
DeviceLine splitDevice(const std::string& line) {
  DeviceLine parts;
  std::string* fields[] = {&parts.device, &parts.driver, &parts.port};
  std::size_t field = 0, i = 0;
  while (i < line.size() && field < 3) {
    const std::size_t comma = line.find(',', i);
    *fields[field++] = line.substr(i, comma == std::string::npos ? std::string::npos : comma - i);
    if (comma == std::string::npos) break;
    i = comma + 1;
    while (i < line.size() && line[i] == ' ') ++i;
  }
  return parts;
}

// Printers draw at 300 dots per inch unless the printer itself says else.
constexpr int kResolution = 300;

std::unique_ptr<QPrinter> makePrinter(const DeviceLine& line) {
  // Both parts are required even for a system printer, which is then looked up by its device name
  // alone, so a line holding just a device name yields no printer.
  if (line.driver.empty() || line.port.empty()) return nullptr;
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  if (line.driver == "PDF") {
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(vQString(line.port));
    printer->setResolution(kResolution);
    return printer;
  }
  QPrinterInfo info = QPrinterInfo::printerInfo(vQString(line.device));
  if (info.isNull()) return nullptr;
  printer->setPrinterName(info.printerName());
  return printer->isValid() ? std::move(printer) : nullptr;
}

}  // namespace

VPrinter::VPrinter() : docName_(kDefaultDocName) { connectDefault(); }

VPrinter::VPrinter(const char* docName, bool noConnect) : docName_(docName ? docName : kDefaultDocName) {
  if (!noConnect) connectDefault();
}

VPrinter::~VPrinter() { release(); }

std::unique_ptr<QPrinter> VPrinter::defaultPrinter(bool& named) {
  const std::string line = GetProfileString("windows", "Device", "", 80);
  // Set before anything is made, so a null result still tells the caller whether win.ini named a
  // printer. A named printer that cannot be made does not fall back to the system's default.
  named = !line.empty();
  if (named) return makePrinter(splitDevice(line));
  QPrinterInfo info = QPrinterInfo::defaultPrinter();
  if (info.isNull()) return nullptr;
  auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
  return printer->isValid() ? std::move(printer) : nullptr;
}

// On failure the printer connected before, if there is one, stays in place; setDC is reached only
// with a new printer in hand.
int VPrinter::connectDefault() {
  bool named = false;
  std::unique_ptr<QPrinter> printer = defaultPrinter(named);
  if (!printer) {
    if (named) {
      std::string format;
      LoadString(498, format);
      error(wsprintf(256, format, docName_).c_str());
    }
    return 0;
  }
  setDC(std::move(printer));
  return 1;
}

bool VPrinter::isAvailable() const {
  if (!printer_ || !printer_->isValid()) return false;
  if (printer_->outputFormat() == QPrinter::PdfFormat) return !printer_->outputFileName().isEmpty();
  // Asks the system for its current list, because the QPrinter object outlives the removal of the
  // printer it names.
  return QPrinterInfo::availablePrinterNames().contains(printer_->printerName());
}

void VPrinter::getSize(int& width, int& height) const {
  width = printer_ ? printer_->width() : 0;
  height = printer_ ? printer_->height() : 0;
}

int VPrinter::resolutionX() const { return printer_ ? printer_->logicalDpiX() : 0; }
int VPrinter::resolutionY() const { return printer_ ? printer_->logicalDpiY() : 0; }

QPrinter* VPrinter::openDC() {
  if (!printer_) return nullptr;
  // Nested opens only raise the count and join the running document. The name below is handed over
  // at the first open, so setDocName during a job shows up in the next document.
  if (openCount_++ > 0) return printer_.get();
  printer_->setDocName(vQString(docName_));
  auto painter = std::make_unique<QPainter>();
  if (!painter->begin(printer_.get())) {
    // Back to zero, so that the next open tries again and a closeDC after this failure does
    // nothing.
    openCount_ = 0;
    const int result = printer_->printerState() == QPrinter::Aborted ? SP_USERABORT : SP_ERROR;
    if (result != SP_USERABORT) {
      std::string format;
      LoadString(499, format);
      error(wsprintf(256, format, result, docName_).c_str());
    }
    return nullptr;
  }
  painter_ = std::move(painter);
  return printer_.get();
}

void VPrinter::closeDC() {
  // Only the close that brings the count from 1 to 0 ends the document. Closes at zero are
  // ignored, which covers ports still open when release() reset the count.
  if (openCount_ == 0 || --openCount_ > 0) return;
  if (painter_) painter_->end();
  painter_.reset();
  pageEnded_ = false;
}

// Only notes the page end; aboutToDraw does the ejecting. Two calls with no drawing between them
// therefore eject one page, and closeDC discards a page end still pending.
void VPrinter::newPage() {
  if (printer_ && painter_) pageEnded_ = true;
}

void VPrinter::aboutToDraw() {
  if (!pageEnded_ || !painter_) return;
  pageEnded_ = false;
  painter_->save();
  printer_->newPage();
  painter_->restore();
}

void VPrinter::release() {
  // The painter goes before the printer it paints on: destroying a QPainter ends its painting,
  // which needs a living device.
  painter_.reset();
  pageEnded_ = false;
  openCount_ = 0;
  printer_.reset();
}

void VPrinter::setDocName(const std::string& name) { docName_ = name; }

void VPrinter::setDC(std::unique_ptr<QPrinter> printer) {
  // Handed the printer it already holds, the argument must let go without deleting, or printer_
  // would be left dangling. Any other printer, null included, first ends the running job through
  // release().
  if (printer.get() == printer_.get()) {
    (void)printer.release();
    return;
  }
  release();
  printer_ = std::move(printer);
}

QPaintDevice* VPrinter::beginPaint() { return openDC(); }

void VPrinter::endPaint() { closeDC(); }

const QPaintDevice* VPrinter::device() const { return printer_.get(); }

QPainter* VPrinter::sharedPainter() { return painter_.get(); }

V_REGISTER(VPrinter, "VPrinter", vCreate<VPrinter>, &VDisplay::classRecord());
