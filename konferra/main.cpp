// konferra [-d<dir>] [-t[level]] [-x] [-n] [-o]: the program.
#include <string>
#include <vector>

#include "konferra/program.h"
#include "platform/help/helpwindow.h"
#include "platform/views/kernel/vapplication.h"
#include "platform/views/kernel/vlook.h"

// Sets up the application, its look and the help window, then runs the program while the
// application object still lives.
int main(int argc, char** argv) {
  VApplication application(argc, argv);
  vApplyClassicLook("logo1icon");
  installHelpWindow();
  // Skips the program name; with argc 0 the range stays empty instead of starting past its end.
  std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
  return konferraProgram(words);
}
