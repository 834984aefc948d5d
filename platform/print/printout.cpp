// Plain-text printing.
#include "platform/print/printout.h"

#include <fstream>
#include <iterator>
#include <string>

#include "platform/print/vprintabort.h"
#include "platform/views/pictures/vdrawtools.h"
#include "platform/views/pictures/vport.h"
#include "platform/win/winstring.h"

namespace {

// Fonts are sized in pixels of a 96 dots-per-inch screen: 12 points are 16.
constexpr int kScreenDpi = 96;
constexpr int kCourierPixels = 16;
// Texts of the progress box.
constexpr unsigned kPrintingText = 333;
constexpr unsigned kPageText = 8401;

std::string loaded(unsigned id) {
  std::string s;
  LoadString(id, s);
  return s;
}

// The job's printer font, made anew at each page: the model's face and
// style at its size on the printer.
std::unique_ptr<VFont> printerFont(const VFont& model, int yRes) {
  const int pixels = model.pixelHeight > 0 ? model.pixelHeight : kCourierPixels;
  auto font =
      std::make_unique<VFont>(model.face, pixels * yRes / kScreenDpi, model.bold, model.italic, model.underline);
  font->strikeOut = model.strikeOut;
  return font;
}

}  // namespace

PrintOut::PrintOut() : PrintOut(nullptr, nullptr, nullptr) {}

PrintOut::PrintOut(const char* docName, VWindow* parent, VFont* font)
    : VPrinter(docName, false), port_(std::make_unique<VPort>(this)), font_(font), parent_(parent) {
  if (!font_) {
    ownFont_ = std::make_unique<VFont>("Courier", kCourierPixels);
    font_ = ownFont_.get();
  }
}

PrintOut::~PrintOut() {
  port_.reset();
  ownFont_.reset();
  release();
}

int PrintOut::print(std::string_view given, const VFont* font, int mode) {
  layout_ = {};
  if (!port_ || !hasDC() || !port_->open()) return 0;
  std::string contents;
  if (mode == kFile) {
    // A file that cannot be opened prints nothing; the document still
    // starts and ends.
    std::ifstream file{std::string(given), std::ios::binary};
    if (file) contents.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    given = contents;
  }

  int page = 1;
  const std::string pageText = loaded(kPageText);
  auto progress = [&] { return wsprintf(64, pageText, page); };
  auto box = std::make_unique<VPrintAbort>(loaded(kPrintingText).c_str(), progress().c_str(), this, parent_);

  const VFont& model = font ? *font : *font_;
  const int xRes = resolutionX(), yRes = resolutionY();
  std::unique_ptr<VFont> jobFont = printerFont(model, yRes);
  port_->font(jobFont.get());
  VTextMetrics metrics;
  port_->textMetrics(metrics);
  layout_.lineHeight = metrics.height > 0 ? metrics.height : 1;
  layout_.linesPerPage = static_cast<int>(yRes * 9.75 / layout_.lineHeight);
  layout_.leftMargin = static_cast<int>(xRes * 0.1);
  layout_.topMargin = yRes / 2;
  layout_.pages = 1;
  int y = layout_.topMargin, lineOnPage = 0;

  std::string_view rest = given;
  while (!rest.empty()) {
    // A line ends at the first carriage return or line feed, and is never
    // longer than kMaxLine (nor cut inside a character).
    std::size_t end = rest.find_first_of("\r\n");
    if (end == std::string_view::npos) end = rest.size();
    std::string_view line = cutUtf8(rest.substr(0, end), kMaxLine);
    if (lineOnPage < layout_.linesPerPage) {
      ++lineOnPage;
    } else {
      // A cancelled job makes no more pages.
      if (!printAbortProc(this, 0)) break;
      port_->font(nullptr);
      newPage();
      ++page;
      ++layout_.pages;
      box->setMessage(VString(progress()));
      jobFont = printerFont(model, yRes);
      port_->font(jobFont.get());
      y = layout_.topMargin;
      lineOnPage = 1;
    }
    port_->drawText(layout_.leftMargin, y, line);
    y += layout_.lineHeight;
    rest.remove_prefix(line.size());
    // The run of line ends after it: the first line feed ends this line,
    // each further one is an empty line.
    bool firstFeed = true;
    while (!rest.empty() && (rest.front() == '\r' || rest.front() == '\n')) {
      if (rest.front() == '\n') {
        if (!firstFeed) {
          y += layout_.lineHeight;
          ++lineOnPage;
        }
        firstFeed = false;
      }
      rest.remove_prefix(1);
    }
  }

  port_->font(nullptr);
  jobFont.reset();
  port_->close();
  box.reset();
  return 1;
}

V_REGISTER(PrintOut, "PrintOut", vCreate<PrintOut>, &VPrinter::classRecord());
