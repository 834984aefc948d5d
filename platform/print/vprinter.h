// VPrinter: the printer as a drawing surface: a printer of the system (or
// the PDF writer) with its settings, the document name that the print queue
// shows, and the count of ports that have it open. The document starts at
// the first open and ends at the last close; every port opened meanwhile
// paints through the one painter of the job.
#pragma once

#include <memory>
#include <string>

#include "platform/views/pictures/vdisplay.h"

class QPrinter;

// The result of a document that the user aborted.
enum : int { SP_ERROR = -1, SP_USERABORT = -3 };

class QPainter;

class VPrinter : public VDisplay {
  V_CLASS(VPrinter);

  static constexpr const char kDefaultDocName[] = "Konferra document";

  // The default document name, connected to the default printer.
  VPrinter();
  // Null for the default name; connects only without `noConnect`.
  VPrinter(const char* docName, bool noConnect);
  ~VPrinter() override;

  // The default printer: win.ini [windows] Device, "device,driver,port"
  // (blanks after each comma skipped); the driver PDF writes a PDF file
  // named by the port, any other driver names a printer of the system by
  // its device name. Without the key, the system's default printer. 1
  // when a printer was connected; 0 silently without key and default, 0
  // with text 498 when the named printer cannot be made.
  int connectDefault();
  // The printable page in pixels; 0, 0 without a printer.
  void getSize(int& width, int& height) const;
  // The printer's dots per inch; 0 without one.
  int resolutionX() const;
  int resolutionY() const;
  // Starts the document at the first open; null on failure (text 499 with
  // the result and the document name, except after a user abort).
  QPrinter* openDC();
  void closeDC();
  int openCount() const { return openCount_; }
  // Ends the page: it is ejected when more is drawn (so the last page's
  // end makes no empty page); the painter's state carries over.
  void newPage();
  // Drops the printer and its settings.
  void release();
  void setDocName(const std::string& name);
  const std::string& docName() const { return docName_; }
  // A different printer replaces (and deletes) the old one.
  void setDC(std::unique_ptr<QPrinter> printer);
  QPrinter* dc() const { return printer_.get(); }
  bool hasDC() const { return printer_ != nullptr; }
  // Whether the printer is still there: a printer of the system that the
  // system still has, or a PDF writer with its file name. (A printer the
  // system lost turns into a nameless PDF writer.)
  bool isAvailable() const;

  QPaintDevice* beginPaint() override;
  void endPaint() override;
  const QPaintDevice* device() const override;
  bool isPrinter() const override { return true; }
  QPainter* sharedPainter() override;
  void aboutToDraw() override;

  // The default printer as connectDefault finds it; null without one, and
  // `named` tells whether win.ini named a printer.
  static std::unique_ptr<QPrinter> defaultPrinter(bool& named);

 private:
  std::unique_ptr<QPrinter> printer_;
  std::unique_ptr<QPainter> painter_;
  int openCount_ = 0;
  bool pageEnded_ = false;
  std::string docName_;
};
