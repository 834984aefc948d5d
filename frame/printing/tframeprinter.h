// The frame's Print and Print Setup: the printer the print dialog chose,
// kept from one print to the next, and the active topic's conversation
// (or its selection) printed with a header and a footer on every page.
#pragma once

#include <memory>

class CTopView;
class TPrintDialog;
class VPrinter;

class TFramePrinter {
 public:
  explicit TFramePrinter(CTopView& frame);
  ~TFramePrinter();
  TFramePrinter(const TFramePrinter&) = delete;
  TFramePrinter& operator=(const TFramePrinter&) = delete;

  // Runs the print dialog over the kept printer; the dialog for its
  // results, or null when cancelled or after the printer's error.
  std::unique_ptr<TPrintDialog> makePrinter(bool setupOnly, bool selection);
  VPrinter* printer() const { return printer_.get(); }
  // 1 when printed (an abort counts), 0 when there was nothing to print or
  // no printer.
  int print();
  int printSetup();

 private:
  CTopView& frame_;
  std::unique_ptr<VPrinter> printer_;
};
