// The objects of the folders above the frame, and the program's start.
#include "konferra/program.h"

#include <chrono>
#include <optional>

#include "konferra/programdialogs.h"
#include "konferra/programinfo.h"
#include "konferra/programitems.h"
#include "konferra/programole.h"
#include "mail/dialogs/cumaldlg.h"
#include "mail/dialogs/mailsystemquery.h"
#include "mail/postmaster/tpostmaster.h"
#include "platform/mailapi/internetmail.h"
#include "windows/users/usermailsettings.h"
#include "konferra/programusers.h"

#include "editor/teditorprintdocument.h"
#include "frame/neighbours/tcommentheaders.h"
#include "script/funcs/tbconffuncs.h"
#include "platform/win/winprofile.h"
#include "script/host/twindowscripthost.h"
#include "store/server/server.h"
#include "windows/conversation/cappendheader.h"
#include "windows/topiclists/topiclistwindows.h"
#include "windows/topic/cmdiview.h"

namespace {

// Toolbar buttons and other script texts run through the interpreter with
// the conference commands, hosted by the frame; other programs hear that
// the program is busy meanwhile. A script another program sent gets so
// many seconds (WIN.INI [Konferra] DdeScriptSeconds), so that no loop of
// another's holds the program for good.
class ProgramScripts : public TFrameScripts {
 public:
  static constexpr int kSentScriptSeconds = 30;

  void runScript(CTopView& frame, const VString& text) override { run(frame, text, std::nullopt); }
  void runSentScript(CTopView& frame, const VString& text) override {
    int seconds = GetProfileInt("Konferra", "DdeScriptSeconds", kSentScriptSeconds);
    run(frame, text, std::chrono::seconds(seconds > 0 ? seconds : kSentScriptSeconds));
  }
  bool knowsKeyword(CTopView& frame, const VString& text) override {
    TWindowScriptHost host(&frame);
    TBConfFuncs interpreter(&host, &frame);
    const char* position = text.gets();
    return interpreter.findKeyword(position) != nullptr;
  }

 private:
  static void run(CTopView& frame, const VString& text, std::optional<std::chrono::seconds> limit) {
    TWindowScriptHost host(&frame, frame.ddeServer());
    if (limit) host.setTimeLimit(*limit);
    TBConfFuncs interpreter(&host, &frame);
    interpreter.setText(text.view());
    interpreter.runMain();
  }
};

// Header lines of comments for other programs, as the topic window shows
// them to the user (without its picture).
class ProgramHeaders : public TCommentHeaders {
 public:
  VString headerText(const CAppend& comment) override {
    CAppendHeader header(&comment, nullptr, false, true);
    return header.text();
  }
};

}  // namespace

TProgramParts programParts() {
  static ProgramScripts scripts;
  static ProgramDialogs dialogs;
  static ProgramItems items;
  static ProgramHeaders headers;
  static TopicListWindows lists;
  static ProgramTopicInfo topicInfo;
  static ProgramTopicPicker picker;
  static ProgramUsers users;
  TProgramParts parts;
  parts.neighbours.dialogs = &dialogs;
  parts.neighbours.items = &items;
  parts.neighbours.topicInfo = &topicInfo;
  parts.neighbours.topicPicker = &picker;
  parts.neighbours.users = &users;
  static TEditorPrinting printing;
  parts.neighbours.printing = &printing;
  static CTopicWindows topicWindows;
  parts.neighbours.topicWindows = &topicWindows;
  parts.makeServer = [] { return std::make_unique<ServerFunc>(); };
  parts.makeOle = [] { return std::unique_ptr<TFrameOle>(std::make_unique<ProgramOle>()); };
  static TPostMaster postMaster;
  parts.neighbours.mail = &postMaster;
  // The mail libraries the mailboxes find by name are Internet mail's.
  installInternetMail();
  userMailSettings() = [](VWindow* owner, CTopView& frame, TUser* entry, bool readOnly) {
    CUMalDlg settings(owner, frame, entry, readOnly, installedMailSystems());
  };
  parts.neighbours.scripts = &scripts;
  parts.neighbours.headers = &headers;
  parts.neighbours.lists = &lists;
  return parts;
}

int konferraProgram(const std::vector<std::string>& words) { return konferraMain(words, programParts()).exitCode; }
