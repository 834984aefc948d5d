// PrintOut: a printer on the default printer that prints a plain text (or
// a file's text) page after page in a fixed-pitch font, under a progress
// box that counts the pages and can cancel the job.
#pragma once

#include <memory>
#include <string_view>

#include "platform/print/vprinter.h"

class VFont;
class VPort;
class VWindow;

class PrintOut : public VPrinter {
  V_CLASS(PrintOut);

  enum Mode : int { kText = 0, kFile = 1 };
  static constexpr int kMaxLine = 511;

  // Without a font, "Courier" at 12 points, the object's own.
  PrintOut(const char* docName, VWindow* parent, VFont* font);
  PrintOut();
  ~PrintOut() override;

  // Prints the text, or with kFile the contents of the file it names, in
  // the font given (else the object's). 1 when the job ran; 0 without a
  // printer or when the document does not start.
  int print(std::string_view text, const VFont* font, int mode);

  // The last job's layout, in the printer's pixels.
  struct Layout {
    int lineHeight = 0, linesPerPage = 0, leftMargin = 0, topMargin = 0, pages = 0;
  };
  const Layout& lastLayout() const { return layout_; }

 private:
  std::unique_ptr<VPort> port_;
  VFont* font_ = nullptr;
  std::unique_ptr<VFont> ownFont_;
  VWindow* parent_ = nullptr;
  Layout layout_;
};
