// The frame's information commands: the About box, help, the network data
// box and the OLE event log switch.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/tstring.h"
#include "frame/neighbours/tframedialogs.h"
#include "frame/neighbours/tframeole.h"
#include "frame/window/ctopview.h"
#include "platform/win/winmsgbox.h"
#include "platform/win/winprofile.h"
#include "platform/win/winstring.h"

int CTopView::about() {
  if (neighbours_.dialogs) neighbours_.dialogs->about(this, servers_.home());
  return 1;
}

int CTopView::help() {
  setHelpContext(1);
  return helpContext();
}

int CTopView::helpContext() {
  showContextHelp();
  return 1;
}

int CTopView::helpSearch() {
  TApp::helpSearch();
  return 1;
}

int CTopView::helpOnHelp() {
  TApp::helpOnHelp();
  return 1;
}

CTopView::MountInfo CTopView::mountOf(const std::string& path, const std::string& mountInfo) {
  // Each line: id, parent, major:minor, root, mount point, options,
  // optional fields up to "-", then the type and the source. The longest
  // mount point that holds the path is the path's own.
  MountInfo found;
  std::size_t best = 0;
  std::istringstream lines(mountInfo);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string id, parent, device, root, point, options, field;
    if (!(fields >> id >> parent >> device >> root >> point >> options)) continue;
    while (fields >> field && field != "-") {
    }
    std::string type, source;
    if (!(fields >> type >> source)) continue;
    bool holds = path == point || point == "/" ||
                 (path.size() > point.size() && path.compare(0, point.size(), point) == 0 && path[point.size()] == '/');
    if (holds && point.size() >= best) {
      best = point.size();
      found = MountInfo{source, type};
    }
  }
  return found;
}

int CTopView::showNetworkData() {
  // The window-system network capabilities have no counterpart here: the
  // box says who the user is and where the database lives.
  std::error_code error;
  std::string directory = std::filesystem::current_path(error).string();
  std::ifstream file("/proc/self/mountinfo");
  std::stringstream contents;
  contents << file.rdbuf();
  MountInfo mount = mountOf(directory, contents.str());
  std::string text = wsprintf(std::string::npos, resString(8010), userName().str());
  text += wsprintf(std::string::npos, resString(8011), directory);
  if (!mount.type.empty()) text += wsprintf(std::string::npos, resString(8012), mount.source, mount.type);
  MessageBox(static_cast<VWindow*>(this), text, resString(434), MB_OK);
  return 1;
}

int CTopView::toggleOleLog() {
  if (!neighbours_.ole) {
    beep();
    return 0;
  }
  const char* sentence;
  // The log may have been opened by -o at the start: the object knows.
  if (neighbours_.ole->isLogOpen()) {
    neighbours_.ole->closeLog();
    sentence = "Ending OLE event log";
  } else {
    neighbours_.ole->openLog(userFilePath("c:\\tolelog.log"));
    sentence = "Starting OLE event log";
  }
  MessageBox(static_cast<VWindow*>(this), sentence, resString(322), MB_OK);
  return 1;
}
