// The program's start-up and closing steps.
#include "frame/startup/startup.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "foundation/pictures/tbitmap.h"
#include "foundation/terrormgr.h"
#include "foundation/ttime.h"
#include "foundation/ttrace.h"
#include "platform/views/drag/vwindowdisplay.h"
#include "platform/views/pictures/vclipdata.h"
#include "platform/win/winprofile.h"
#include "store/server/server.h"

// Carries the program from the command line's words to an exit code, with one flag, started, as
// the gate between stages. A directory that can't be entered, a server whose status isn't 0 or a
// refused OLE storage clears the flag, and the later stages are then skipped. Only a successful
// login enters the message loop. Whatever happened before, control falls through to the same
// closing steps, which take things down in a fixed order: clipboard window, startup view, frame,
// OLE object, pictures, and last a server the frame never received.
TBitMap* gTopicPicture = nullptr;
TBitMap* gPanelMapPicture = nullptr;
TBitMap* gDoorFramePicture = nullptr;
TBitMap* gDoorMaskPicture = nullptr;
std::uint16_t FormattedDataFormat = 0;

namespace {

constexpr std::size_t kMaxEntries = 20;
constexpr const char kOleLogName[] = "c:\\tolelog.log";

// The message of a server status, or none for 0 and a declined creation.
void reportServerStatus(int status) {
  // Both 0 and dbErrNotCreated end without a message, but only 0 lets the start go on, since
  // konferraMain tests the status itself.
  switch (status) {
    case 0:
    case dbErrNotCreated:
      return;
    case kMgrNoDictionary:
      gErrorMgr->error(2528, VString());
      return;
    case kMgrNoConfUserFile:
      gErrorMgr->error(2527, VString());
      return;
    case dbErrNewerVersion:
      gErrorMgr->error(2505, VString());
      return;
    case dbErrLocked:
      gErrorMgr->error(2523, VString());
      return;
    case dbErrNoAccess:
      gErrorMgr->error(5085, VString());
      return;
    case dbErrOlderVersion:
      gErrorMgr->error(2524, VString());
      return;
    case dbErrNoConfig:
      gErrorMgr->error(5086, VString());
      return;
    default:
      // An unlisted status is passed along as the message's argument; the listed ones have a
      // message of their own and pass an empty text.
      gErrorMgr->error(2525, static_cast<long>(status));
      return;
  }
}

// Gives 0 for a result it doesn't list. The caller then shows no message, yet still stops the
// start.
int oleMessage(int result) {
  switch (result) {
    case 1:
      return 2537;
    case 2:
      return 2538;
    case 3:
      return 2523;
    case 4:
      return 2553;
    case 5:
      return 2554;
    default:
      return 0;
  }
}

}  // namespace

TStartSwitches readSwitches(const std::vector<std::string>& words) {
  TStartSwitches switches;
  // Taking the smaller count also keeps the loop inside a shorter list; no words at all give the
  // default switches.
  std::size_t count = std::min(words.size(), kMaxEntries - 1);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& word = words[i];
    if (word.size() < 2 || (word[0] != '-' && word[0] != '/')) continue;
    // Setting bit 0x20 turns an upper-case letter into its lower-case form, so "-T" and "/t" reach
    // the same case.
    switch (word[1] | 0x20) {
      case 'o':
        switches.oleLog = true;
        break;
      case 't': {
        switches.trace = true;
        // "-t25" gives level 25 and a bare "-t" gives 60. As a signed value, a byte above 127 is
        // negative and so also gives 60.
        auto third = static_cast<signed char>(word.size() > 2 ? word[2] : '\0');
        switches.traceLevel = third >= '0' ? std::atoi(word.c_str() + 2) : 60;
        break;
      }
      case 'x':
        switches.maximised = true;
        break;
      case 'n':
        switches.minimised = true;
        break;
      case 'd':
        // The path follows the letter without a space: "-ddata" gives "data". A bare "-d" leaves
        // the directory empty, and the current one stays.
        switches.directory = word.substr(2);
        break;
      default:
        break;
    }
  }
  return switches;
}

TStartResult konferraMain(const std::vector<std::string>& words, const TProgramParts& parts) {
  TStartResult result;
  gErrorMgr->preload();
  TStartSwitches switches = readSwitches(words);
  readIntlSettings();
  if (gTrace) {
    static const std::pair<int, const char*> kGroups[] = {
        {101, "Log"},        {102, "User-related"},       {103, "Conference"}, {104, "Conf manager"},
        {106, "CTopView+?"}, {107, "Search/Index"},       {1, "TDatabase"},    {2, "TDirectory"},
        {3, "TTrace"},       {100, "Default application"}};
    // The groups are named whenever a trace object exists; only the switch sets the level and
    // enables tracing.
    for (auto [number, name] : kGroups) gTrace->addGroup(number, name);
    if (switches.trace) {
      gTrace->setLevel(switches.traceLevel);
      gTrace->enable(true);
      gTrace->setTraceAll(true);
    }
  }

  auto frame = std::make_unique<CTopViewSub>();
  frame->setNeighbours(parts.neighbours);
  gFrame = frame.get();
  gApp = frame.get();
  // The clipboard opens for the main window.
  auto clipboardWindow = std::make_unique<VWindowDisplay>(frame.get());
  vSetClipboardWindow(clipboardWindow.get());
  FormattedDataFormat = vRegisterClipboardFormat("Konferra Formatted Data");

  TFrameDialogs* dialogs = parts.neighbours.dialogs;
  std::unique_ptr<TStartupView> startupView = dialogs ? dialogs->startupView(frame.get()) : nullptr;
  std::unique_ptr<Server> server;
  std::unique_ptr<TFrameOle> ole;
  bool started = true;

  // This has to come before makeServer, which opens the database of the current directory. The
  // text for errno is fetched first, before another call can change it.
  if (!switches.directory.empty() && ::chdir(switches.directory.c_str()) != 0) {
    // Never the database of whatever directory happens to be current.
    std::string reason = std::strerror(errno);
    gErrorMgr->show(filledText(2564, VString("`" + switches.directory + "` (" + reason + ")")));
    result.exitCode = 2;
    started = false;
  }
  if (started) {
    server = parts.makeServer ? parts.makeServer() : std::make_unique<ServerFunc>();
    // A null server also stops the start, but without a message, as there is no status to report.
    started = server && server->status() == 0;
    if (server) reportServerStatus(server->status());
  }
  if (started) {
    // The plain pointer is taken before the move, because the frame owns the server afterwards and
    // the local pointer can no longer be used to reach it.
    Server* opened = server.get();
    frame->addServer(std::move(server));
    if (startupView) startupView->showServer(*opened);
    ole = parts.makeOle ? parts.makeOle() : nullptr;
    if (ole) {
      if (switches.oleLog) ole->openLog(userFilePath(kOleLogName));
      int answer = ole->createRootStorage();
      if (answer != 0) {
        if (int message = oleMessage(answer)) gErrorMgr->error(message, VString());
        started = false;
      } else {
        // The neighbours were copied into the frame before the object
        // existed; it gets the object now that OLE runs.
        frame->setOle(ole.get());
      }
    }
  }
  if (started) {
    // With both switches given, minimised wins.
    int startMode = switches.minimised ? CTopView::kStartMinimised : switches.maximised ? CTopView::kStartMaximised : 0;
    gTopicPicture = new TBitMap("topic");
    gPanelMapPicture = new TBitMap("panelmap");
    gDoorFramePicture = new TBitMap("doorframe");
    gDoorMaskPicture = new TBitMap("doormask");
    result.reachedLogin = true;
    // A login that fails leaves the exit code at 0. After a successful one the startup view goes
    // before the message loop begins.
    if (frame->login(1, startMode)) {
      startupView.reset();
      result.exitCode = VNotifier::instance().run();
    }
  }

  // The closing steps.
  {
    // The inner block ends the clipboard session before the clipboard's window is taken away
    // below.
    VClipboardSession clipboard;
    if (clipboard.isOpen() && clipboard.isAvailable(FormattedDataFormat)) clipboard.setData(FormattedDataFormat, {});
  }
  vSetClipboardWindow(nullptr);
  clipboardWindow.reset();
  startupView.reset();
  // The frame must let go of the OLE object before either is destroyed; an object someone else has
  // set meanwhile is left alone.
  if (ole && frame->neighbours().ole == ole.get()) frame->setOle(nullptr);
  frame.reset();
  ole.reset();
  // The frame is gone by now, so its windows can't draw with these any more. After a start that
  // stopped early the pointers are still null, and deleting null does nothing.
  for (TBitMap** picture : {&gTopicPicture, &gPanelMapPicture, &gDoorFramePicture, &gDoorMaskPicture}) {
    delete *picture;
    *picture = nullptr;
  }
  server.reset();
  return result;
}
