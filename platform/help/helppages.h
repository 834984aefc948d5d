// The compiled help pages.
#pragma once

struct HelpPageText {
  const char* name;
  const char* html;
};

extern const HelpPageText kHelpPages[];
extern const unsigned kHelpPageCount;
