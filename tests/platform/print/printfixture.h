// What the printing tests share: the user's win.ini naming a PDF printer in
// a fresh directory, and the error boxes of the class library, recorded.
#pragma once

#include <string>
#include <vector>

#include "platform/views/core/vobject.h"
#include "tests/support/pdfread.h"
#include "tests/support/tempdir.h"

namespace print_test {

struct ErrorBoxes {
  ErrorBoxes() : old_(vSetErrorBoxHandler(record)) { shown().clear(); }
  ~ErrorBoxes() { vSetErrorBoxHandler(old_); }
  ErrorBoxes(const ErrorBoxes&) = delete;
  ErrorBoxes& operator=(const ErrorBoxes&) = delete;
  static std::vector<std::string>& shown() {
    static std::vector<std::string> boxes;
    return boxes;
  }
  static void record(const char* caption, const char* text) { shown().push_back(std::string(caption) + ": " + text); }

 private:
  VErrorBoxHandler old_;
};

// The default printer writes `pdf` in the directory.
struct PdfPrinterSetting {
  explicit PdfPrinterSetting(const char* tag) : dirs(tag) { device("Konferra PDF,PDF, " + pdf()); }
  void device(const std::string& line) const { dirs.writeWinIni("[windows]\nDevice=" + line + "\n"); }
  std::string pdf() const { return dirs.file("out.pdf"); }
  UserDirs dirs;
  ErrorBoxes boxes;
};

}  // namespace print_test
