// The objects of the folders above the frame, and the program's start.
#include "konferra/program.h"

#include "konferra/programdialogs.h"
#include "konferra/programinfo.h"
#include "konferra/programitems.h"
#include "konferra/programusers.h"

#include "editor/teditorprintdocument.h"

#include "script/funcs/tbconffuncs.h"
#include "script/host/twindowscripthost.h"
#include "store/server/server.h"
#include "windows/topiclists/topiclistwindows.h"

namespace {

// Toolbar buttons and other script texts run through the interpreter with
// the conference commands, hosted by the frame.
class ProgramScripts : public TFrameScripts {
 public:
  void runScript(CTopView& frame, const VString& text) override {
    TWindowScriptHost host(&frame);
    TBConfFuncs interpreter(&host, &frame);
    interpreter.setText(text.view());
    interpreter.runMain();
  }
  bool knowsKeyword(CTopView& frame, const VString& text) override {
    TWindowScriptHost host(&frame);
    TBConfFuncs interpreter(&host);
    const char* position = text.gets();
    return interpreter.findKeyword(position) != nullptr;
  }
};

}  // namespace

TProgramParts programParts() {
  static ProgramScripts scripts;
  static ProgramDialogs dialogs;
  static ProgramItems items;
  static TopicListWindows lists;
  static ProgramTopicInfo topicInfo;
  static ProgramUsers users;
  static ProgramTopicPicker picker;
  TProgramParts parts;
  parts.neighbours.dialogs = &dialogs;
  parts.neighbours.items = &items;
  parts.neighbours.topicInfo = &topicInfo;
  parts.neighbours.users = &users;
  parts.neighbours.topicPicker = &picker;
  static TEditorPrinting printing;
  parts.neighbours.printing = &printing;
  parts.makeServer = [] { return std::make_unique<ServerFunc>(); };
  parts.neighbours.scripts = &scripts;
  parts.neighbours.lists = &lists;
  return parts;
}

int konferraProgram(const std::vector<std::string>& words) { return konferraMain(words, programParts()).exitCode; }
