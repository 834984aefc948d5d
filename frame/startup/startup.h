// The program's start and end: the command line's switches, the frame,
// the database through the server object with every start-up failure
// turned into its message, OLE, the shared pictures, the login, the
// message loop, and the closing steps.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frame/window/ctopview.h"

class Server;
class TBitMap;

// What the switches ask for.
struct TStartSwitches {
  bool oleLog = false;
  bool trace = false;
  int traceLevel = 60;
  bool maximised = false;
  bool minimised = false;
  std::string directory;  // empty: the current directory stays
};

// Reads the switches of the words after the program's name: "-" or "/",
// then a letter of any case. Only the first 19 words count, as the
// program's command line was cut to 20 entries.
TStartSwitches readSwitches(const std::vector<std::string>& words);

// What the program makes above the frame and hands to the start-up.
struct TProgramParts {
  // Opens the database of the current directory (by default ServerFunc).
  std::function<std::unique_ptr<Server>()> makeServer;
  // The OLE application object; null when there is none.
  std::function<std::unique_ptr<TFrameOle>()> makeOle;
  CTopView::Neighbours neighbours;
};

struct TStartResult {
  bool reachedLogin = false;  // main got as far as the login
  int exitCode = 0;           // the message loop's, or non-zero for a
                              // database directory that cannot be entered
};

// The program's main and its message loop.
TStartResult konferraMain(const std::vector<std::string>& words, const TProgramParts& parts);

// The pictures the topic windows' picture views draw with; loaded by the
// start-up, deleted by its closing steps.
extern TBitMap* gTopicPicture;
extern TBitMap* gPanelMapPicture;
extern TBitMap* gDoorFramePicture;
extern TBitMap* gDoorMaskPicture;
// The private clipboard format of formatted comment data.
extern std::uint16_t FormattedDataFormat;
