// The interfaces' destructors and defaults, and the topic window's base.
#include "frame/neighbours/tactiveitems.h"
#include "frame/neighbours/tcommentheaders.h"
#include "frame/neighbours/tframedialogs.h"
#include "frame/neighbours/tframelists.h"
#include "frame/neighbours/tframemail.h"
#include "frame/neighbours/tframeole.h"
#include "frame/neighbours/tframescripts.h"
#include "frame/neighbours/tframetopicinfo.h"
#include "frame/neighbours/ttopicpicker.h"
#include "frame/neighbours/tprintdocument.h"
#include "frame/neighbours/tframeusers.h"
#include "frame/neighbours/ttopicwindow.h"
#include "frame/neighbours/ttopicwindows.h"
#include "store/topics/cappend.h"

// These interfaces are owned and deleted through base pointers, and the destructor of every
// implementation ends by calling the one here, so a body is needed even where all other methods
// are pure.
TStartupView::~TStartupView() = default;
TProgressBox::~TProgressBox() = default;
TStickersWindow::~TStickersWindow() = default;
TFrameDialogs::~TFrameDialogs() = default;
TFrameScripts::~TFrameScripts() = default;
TActiveItems::~TActiveItems() = default;
TFrameOle::~TFrameOle() = default;
TFrameMail::~TFrameMail() = default;
TTopicPicker::~TTopicPicker() = default;
TSearchWindow::~TSearchWindow() = default;
TFrameLists::~TFrameLists() = default;
TFrameTopicInfo::~TFrameTopicInfo() = default;
TPrintDocument::~TPrintDocument() = default;
TFramePrinting::~TFramePrinting() = default;
TCommentHeaders::~TCommentHeaders() = default;
TTopicWindowMaker::~TTopicWindowMaker() = default;
TFrameUsers::~TFrameUsers() = default;

// Adds no setup of its own: frame, title and maximised state go on to VMdiView unchanged.
TTopicWindow::TTopicWindow(VMdiAppView* frame, const VString& title, bool maximised)
    : VMdiView(frame, title, maximised) {}
TTopicWindow::~TTopicWindow() = default;
// The default for windows that have no update to hand over: the flag is ignored and the caller
// gets null, which it must expect. Returning an owning pointer needs CAppend as a complete type,
// hence the include of its header.
std::unique_ptr<CAppend> TTopicWindow::takeUpdate(bool) { return nullptr; }

// A script from another program runs as any other where nothing limits it.
void TFrameScripts::runSentScript(CTopView& frame, const VString& text) { runScript(frame, text); }

// Names VMdiView's class record because that is the direct base; if the base changes, this
// argument has to change with it.
V_REGISTER(TTopicWindow, "TTopicWindow", nullptr, &VMdiView::classRecord());
