// The help window: serves WinHelp requests with the compiled HTML pages,
// found by context number (a page for every number that has one, a plain
// "no help yet" page for the rest) or by keyword.
#pragma once

#include <string>
#include <vector>

class QWidget;

// Installs the help window as the WinHelp handler (once; later calls do
// nothing).
void installHelpWindow();

// The help window when it is open, else null.
QWidget* helpWindow();
// The page the help window shows ("0.html", "missing.html", ...).
std::string helpPage();

// The help pages' keywords, sorted without case, and the page of each.
struct HelpKeyword {
  std::string keyword;
  std::string page;
};
std::vector<HelpKeyword> helpKeywords();
