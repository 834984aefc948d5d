// The main frame: construction and set-up, the menu bar and accelerators,
// the caption, the menus' state, the layout, the minimised icon, the
// toolbar and the destruction.
#include "frame/window/ctopview.h"

#include <cstdlib>
#include <string>

#include "foundation/database/tdbstream.h"
#include "foundation/pictures/tbitmap.h"
#include "foundation/tree.h"
#include "foundation/tstring.h"
#include "foundation/ttrace.h"
#include "frame/dde/tddeservice.h"
#include "frame/inplace/tframeinplace.h"
#include "frame/jobs/cbktask.h"
#include "frame/login/tlogin.h"
#include "frame/menus/tframemenus.h"
#include "frame/poll/tpoll.h"
#include "frame/services/tuserstatus.h"
#include "frame/shutdown/tshutdown.h"
#include "frame/printing/tframeprinter.h"
#include "frame/timer/tframetimer.h"
#include "frame/neighbours/ttopicwindow.h"
#include "frame/toolbar/tgraphicbutton.h"
#include "frame/toolbar/ttoolbar.h"
#include "frame/tstatusbar.h"
#include "frame/window/frameparts.h"
#include "platform/dde/vdde.h"
#include "platform/views/core/vmemory.h"
#include "platform/views/drag/vbox.h"
#include "platform/views/kernel/vkeys.h"
#include "platform/views/kernel/vmenu.h"
#include "platform/views/pictures/vport.h"
#include "platform/win/winmsgbox.h"
#include "platform/win/winstring.h"
#include "store/directory/tuser.h"
#include "store/manager/confmanager.h"
#include "store/records/cuserdata.h"
#include "store/search/cquery.h"
#include "store/topics/cappend.h"
#include "store/server/server.h"
#include "store/topics/conference.h"

namespace {

// Kept from the construction on, so that the low-memory handler needs no
// memory to show them.
std::string gLowMemoryTexts[3];

constexpr VColorRef kRed = vRgb(255, 0, 0);
// The colour value 0xFFFF0000, handed unchanged to the brush, which takes
// its low three bytes: blue.
constexpr VColorRef kIconBackground = vRgb(0, 0, 255);

// The standard button numbers; -1 is a gap.
constexpr std::uint16_t kDefaultLayoutText = 100;

}  // namespace

// n runs from 0 to 2 and is not checked. The texts are empty until a frame has been constructed.
const std::string& lowMemoryText(int n) { return gLowMemoryTexts[n]; }

V_REGISTER(CTopView, "CTopView", nullptr, &VMdiAppView::classRecord(), &TApp::classRecord());
V_REGISTER(CTopViewSub, "CTopViewSub", nullptr, &CTopView::classRecord());

// ---- construction

CTopView::CTopView() : VMdiAppView(0.03, 0.03, 0.87, 0.87) {
  // The helpers get the frame while it is still being constructed: the menus, the status bar and
  // the poll come only later, in CTopViewSub::setUp().
  timer_ = std::make_unique<TFrameTimer>(*this);
  login_ = std::make_unique<TLogin>(*this);
  status_ = std::make_unique<TUserStatus>(*this);
  shutdown_ = std::make_unique<TShutdown>(*this);
  inPlace_ = std::make_unique<TFrameInPlace>(*this);
  printing_ = std::make_unique<TFramePrinter>(*this);
  gLowMemoryTexts[0] = resString(2557);
  gLowMemoryTexts[1] = resString(2558);
  gLowMemoryTexts[2] = resString(2559);
}

CTopView::~CTopView() = default;

// The set-up runs here and not in the base constructor, because it needs the members and overrides
// of this class.
CTopViewSub::CTopViewSub() { setUp(); }

void CTopViewSub::setUp() {
  poll_ = std::make_unique<TPoll>(*this);
  static const char* const kIcons[4] = {"logo1icon", "logo2icon", "logo3icon", "logo4icon"};
  // The icons must be loaded before the paint() below, which hands one of them to the window.
  for (int i = 0; i < 4; ++i) logoIcons_[static_cast<std::size_t>(i)].loadPicture(kIcons[i]);
  VWindow::setTitle(textOfId(322));
  paint();
  // The menus come before the accelerators, which are bound through the same commandMenus_ object.
  buildMenus();
  bindAccelerators();
  statusBar_ = std::make_unique<TStatusBar>(0, clientHeight() - kStatusHeight, this, 3, true);
  setStatusBar(statusBar_.get());
  // Kept in a member because activated() shows it again whenever the frame becomes active.
  statusText_ = textOfId(121);
  setHelpContext(kFrameHelpContext);
  setStatusText(statusText_);
  VNotifier& notifier = VNotifier::instance();
  notifier.setMessageHookMode(true);
  notifier.setActivationHandler([this](bool active) { activateApp(active); });
  vSetOutOfMemoryHandler([this] { return lowMemory(); });
  setHelpFile(static_cast<VWindow*>(this), "kfhelp.hlp");
  // The first full layout, made once the status bar exists, so that the client area leaves room
  // for it.
  resized(clientWidth(), clientHeight());
  // Other programs may talk to us from now on; the handler answers only
  // while the frame's timer runs.
  dde_ = std::make_unique<TDdeService>(*this);
}

CTopViewSub::~CTopViewSub() {
  // No conversation may reach a frame that is half gone.
  dde_.reset();
  // The handlers set in setUp() hold this frame's address, so they are taken back before any part
  // they would use is gone.
  VNotifier& notifier = VNotifier::instance();
  notifier.removeAccelerators(this);
  notifier.setActivationHandler(nullptr);
  notifier.setMessageHookMode(false);
  vSetOutOfMemoryHandler(nullptr);
  // The timer stops before the windows and topics go, so that no tick finds them half destroyed.
  timer_->stop();
  searchWindow_.reset();
  // The toolbar and the Stickers window show what the record holds.
  toolbar_.reset();
  stickers_.reset();
  // The topic windows refer to topics, so they are deleted before the tree that owns those topics.
  if (client()) client()->deleteChildren();
  topics_.destroy();
  hide();
  loggedUser_.dropUser();
  loggedUser_.dropRecord();
  // The base class was given the bare pointer in setUp(); it must let go of it before the bar is
  // deleted.
  setStatusBar(nullptr);
  statusBar_.reset();
  // The servers hand out the managers that topics work with, so they go after the topics.
  servers_.clear();
  // The globals are cleared only if they still point to this frame; another frame's entry stays.
  if (gFrame == this) gFrame = nullptr;
  if (gApp == this) gApp = nullptr;
}

void CTopView::addServer(std::unique_ptr<Server> server) { servers_.add(std::move(server)); }

std::unique_ptr<VString> CTopView::trimAddress(const VString& address) const {
  return loggedUser_.trimAddress(address);
}

std::unique_ptr<VOrdCollect> CTopView::allUserEntries() const { return servers_.allUserEntries(); }

VString CTopView::textOfId(std::uint16_t id) const { return VString(resString(id)); }

// ---- menus

VPopupMenu* CTopView::topicMenu() const { return commandMenus_ ? commandMenus_->menu(TFrameMenu::kTopic) : nullptr; }
// Null until buildMenus() has run, as with the other menu getters.
VPopupMenu* CTopView::editMenu() const { return commandMenus_ ? commandMenus_->menu(TFrameMenu::kEdit) : nullptr; }
VPopupMenu* CTopView::searchMenu() const { return commandMenus_ ? commandMenus_->menu(TFrameMenu::kSearch) : nullptr; }
VPopupMenu* CTopView::viewMenu() const { return commandMenus_ ? commandMenus_->menu(TFrameMenu::kView) : nullptr; }
VPopupMenu* CTopView::environmentMenu() const {
  return commandMenus_ ? commandMenus_->menu(TFrameMenu::kEnvironment) : nullptr;
}
VPopupMenu* CTopView::optionsMenu() const {
  return commandMenus_ ? commandMenus_->menu(TFrameMenu::kOptions) : nullptr;
}
VPopupMenu* CTopView::moderatorMenu() const {
  return commandMenus_ ? commandMenus_->menu(TFrameMenu::kModerator) : nullptr;
}
VPopupMenu* CTopView::helpMenu() const { return commandMenus_ ? commandMenus_->menu(TFrameMenu::kHelp) : nullptr; }
VPopupMenu* CTopView::supervisorMenu() const {
  return commandMenus_ ? commandMenus_->menu(TFrameMenu::kSupervisor) : nullptr;
}

void CTopViewSub::buildMenus() {
  commandMenus_ = std::make_unique<TFrameMenus>(*this);
  commandMenus_->build(*menus(), client()->windowMenu());
}

// Needs buildMenus() first: commandMenus_ is not checked here.
void CTopViewSub::buildSupervisorMenu() { commandMenus_->addSupervisor(*menus()); }

void CTopViewSub::bindAccelerators() { commandMenus_->bindAccelerators(); }

// One snapshot of everything the enabling rules look at. updateMenus(), runCommand() and
// mayModerate() all use it, so a menu item and a direct call are judged by the same facts. What
// does not apply keeps the default of TMenuState.
TMenuState CTopView::menuState() const {
  TMenuState s;
  TTopicWindow* window = activeTopicWindow();
  if (window) s.window = window->hasConversation() ? TMenuState::Window::kTopic : TMenuState::Window::kRoot;
  s.inPlace = isInPlaceActive();
  s.suspended = isSuspended();
  s.shuttingDown = isShuttingDown();
  s.supervisor = isSupervisor() != 0;
  s.moderator = window && window->moderates();
  ConfManager* manager = servers_.current() ? servers_.current()->manager() : nullptr;
  // A supervisor may create topics whatever the server says; others need a current server whose
  // manager allows it.
  s.mayCreateTopics = s.supervisor || (manager && manager->allowTopicCreation());
  // The topic's flags are read only if the active window has a topic and s.conversation() holds,
  // so s.window must be set before this.
  if (Conference* topic = window ? window->getConference() : nullptr; topic && s.conversation()) {
    s.joined = (topic->status & kConfJoined) != 0;
    // A hold counts only on a joined topic: with kConfHeld set but kConfJoined clear, held stays
    // false.
    s.held = s.joined && (topic->status & kConfHeld);
    s.unread = (topic->status & kConfUnread) != 0;
  }
  if (neighbours_.items && currentEditor()) {
    TActiveItems::EditState edit = neighbours_.items->editState(currentEditor());
    s.richEditor = edit.richEditor;
    s.editorFocused = edit.focused;
    s.readOnly = edit.readOnly;
    s.hasSelection = edit.hasSelection;
    s.canPaste = edit.canPaste;
  }
  // This call fills two fields: the result, and lineEmpty through the pointer.
  s.lineEdit = vFocusIsLineEdit(&s.lineEmpty);
  if (TFrameMail* mail = neighbours_.mail) {
    s.mail = true;
    s.mailbox = mail->hasMailbox();
    s.postMasterOn = mail->isPostMasterOn();
  }
  if (const CUserData* record = loggedUser_.record()) {
    s.record = true;
    s.toolbarShown = record->getToolbarShown();
    s.stickersShown = record->getStickersShown();
    s.statusBarShown = record->getStatusBarShown();
    s.joinedOnly = record->getFrameOption();
    s.picturesOff = record->getPicturesOff();
    s.pictureStyle = record->getPictureStyle();
  }
  return s;
}

int CTopView::runCommand(Command command) {
  // The state is built only for a command that has a row in the table; a command without one runs
  // unchecked. A disabled command beeps and returns 0, as if it had done nothing.
  if (const TFrameCommand* row = findFrameCommand(command); row && !commandEnabled(*row, menuState())) {
    beep();
    return 0;
  }
  return (this->*command)();
}

int CTopView::notBuiltYet() {
  beep();
  return 0;
}

int CTopView::postMasterOptions() {
  if (!neighbours_.mail) return notBuiltYet();
  // The frame's timer rests while the dialog is open and runs again before the result is handed
  // on.
  pauseTimer();
  int confirmed = neighbours_.mail->postMasterOptions(*this);
  resumeTimer();
  return confirmed;
}

int CTopView::traceSettings() {
  if (gTrace) gTrace->settingsDialog();
  return 1;
}

// ---- caption and menu state

void CTopView::showBusyCaption(std::uint16_t text) {
  // Each call needs a later endWait(), which ends the wait and works the caption out afresh
  // instead of restoring the old one.
  VNotifier::instance().beginWait();
  VWindow::setTitle(textOfId(text));
}

void CTopView::endWait() {
  VNotifier::instance().endWait();
  updateCaption();
}

// A title set for the frame wins over everything. Otherwise the standard caption gets one addition
// at most, and being suspended hides the news of updates.
void CTopViewSub::updateCaption() {
  if (!titleText().isEmpty()) {
    VWindow::setTitle(titleText());
  } else {
    VString caption = textOfId(322);
    if (isSuspended()) caption += VString(resString(504)).view();
    else if (updated_) caption += VString(resString(328)).view();
    VWindow::setTitle(caption);
  }
  if (!statusBar_) return;
  // The activity box follows the number of jobs, so code that adds or removes a job calls
  // updateCaption() afterwards, as startIndexing() and taskProgress() do.
  if (jobs_.count() > 0) statusBar_->setActivity(textOfId(329));
  else statusBar_->clearActivity();
}

void CTopViewSub::menuOpening(VPopupMenu* menu) { updateMenus(menu); }

void CTopViewSub::updateMenus(VPopupMenu* menu) {
  if (!menu || !commandMenus_) return;
  TMenuState state = menuState();
  commandMenus_->update(menu, state);
  if (menu == editMenu() && state.richEditor && state.editorFocused && !state.shuttingDown) {
    // neighbours_.items needs no check here: menuState() sets richEditor only after it has found
    // items and a current editor.
    neighbours_.items->fillObjectMenu(currentEditor(), *menu, commandMenus_->objectPosition());
  }
}

// ---- layout and placement

void CTopView::resized(int width, int height) {
  CUserData* record = loggedUser_.record();
  // Before there is a user record the bar counts as shown; its height is 0 when it is hidden or
  // does not exist.
  int status = statusBar_ && (!record || record->getStatusBarShown()) ? kStatusHeight : 0;
  // Not while the in-place layout is itself running, as that would report a size in the middle of
  // its own work.
  if (!inPlace_->isLayingOut() && neighbours_.ole) neighbours_.ole->appResized(0, 0, width, height - status);
  // While an object is active in place, the in-place part places the client area, and the toolbar
  // is left alone.
  if (isInPlaceActive()) {
    inPlace_->placeClient(width, height);
  } else {
    int bar = toolbar_ && (!record || record->getToolbarShown()) ? toolbar_->barHeight() : 0;
    // The client area gets what the two bars leave: with a height of 600, a toolbar of 30 and a
    // status bar of 25, it starts at 30 and is 545 high.
    client()->setGeometry(0, bar, width, height - bar - status);
    if (TTopicWindow* active = activeTopicWindow(); !active || !active->isZoomed()) client()->update();
    if (toolbar_) toolbar_->setGeometry(0, 0, width, toolbar_->barHeight());
  }
  if (statusBar_) {
    // The bar is placed even when hidden, so that it is in the right spot once shown.
    statusBar_->setGeometry(0, height - kStatusHeight, width, kStatusHeight);
    if (status) statusBar_->show();
    else statusBar_->hide();
  }
  // A minimised frame has no placement of its own worth keeping.
  if (isInLogin() || !record || VWindow::isZoomed() || isIconic()) return;
  // Only the normal rectangle is stored. The return above keeps a maximised size from replacing
  // it, and moved() records the maximised state.
  record->setFrameRect(placement());
  record->setFrameMaximized(false);
}

CUserData::Rect CTopView::placement() const {
  CUserData::Rect rect;
  int x, y, w, h;
  getGeometry(x, y, w, h);
  rect.left = x, rect.top = y, rect.width = w, rect.height = h;
  return rect;
}

void CTopViewSub::moved() {
  CUserData* record = loggedUser_.record();
  if (isInLogin() || !record || isIconic()) return;
  // Maximised, only the flag changes: the stored rectangle stays the last normal one, to go back
  // to.
  if (VWindow::isZoomed()) record->setFrameMaximized(true);
  else record->setFrameRect(placement());
}

void CTopViewSub::windowStateChanged() {
  paint();
  bool minimised = isIconic();
  // Runs only on the change from minimised to not minimised; wasMinimised_ holds the state at the
  // last call.
  if (wasMinimised_ && !minimised) restoredFromMinimised();
  wasMinimised_ = minimised;
}

// The frame's activation, passed on to the active topic window.
void CTopView::activate(bool active) {
  // The frame's own part is done on activation only, while the topic window is told of both
  // changes.
  if (active) activated();
  if (TTopicWindow* window = activeTopicWindow()) window->activateWindow(active);
}

// An object's modal dialog takes the input from the frame's modeless
// windows while it runs.
void CTopView::enableModeless(bool enable) {
  if (searchWindow_) searchWindow_->enable(enable);
  if (stickers_) stickers_->enable(enable);
}

int CTopView::activated() {
  setStatusText(statusText_);
  setHelpContext(kFrameHelpContext);
  return 0;
}

// ---- the minimised frame's icon

std::unique_ptr<TBitMap> CTopView::minimisedPicture() const {
  const VIcon* icon = &logoIcons_[0];
  VColorRef background = kIconBackground;
  CUserData* record = loggedUser_.record();
  if (updated_) {
    // With pictures off, or when the record's updatesIcon() is 1, new comments show as one still
    // icon on red instead of the moving one.
    if ((record && record->getPicturesOff()) || (record && record->updatesIcon() == 1)) {
      icon = &logoIcons_[3];
      background = kRed;
    } else {
      // The frames run forth and back: steps 0, 1, 2, 3 show icons 0, 1, 2, 1. The fourth icon
      // belongs to the still form alone.
      static const int kFrames[4] = {0, 1, 2, 1};
      icon = &logoIcons_[static_cast<std::size_t>(kFrames[iconFrame_ & 3])];
    }
  }
  constexpr int kIcon = 32;
  // The picture is 36 by 36: the icon of 32 with a border of 2 pixels in the background colour on
  // each side.
  auto picture = std::make_unique<TBitMap>(kIcon + 4, kIcon + 4, false);
  VPort port(picture.get());
  vFillBox(port, 0, 0, kIcon + 4, kIcon + 4, background);
  icon->draw(port, 2, 2);
  return picture;
}

void CTopView::animateIcon() {
  if (!isIconic() || !updated_ || (loggedUser_.record() && loggedUser_.record()->getPicturesOff())) return;
  // The step wraps from 3 to 0; minimisedPicture() turns it into an icon.
  iconFrame_ = (iconFrame_ + 1) & 3;
  paint();
}

// The window system draws the minimised frame from the window's icon: the
// frame keeps it as the picture its state asks for.
void CTopView::paint() {
  // A frame that is not minimised has the first logo, with or without new comments. Whatever
  // changes updated_, iconFrame_ or the window state calls paint() afterwards.
  if (!isIconic()) {
    vSetWindowIcon(*this, logoIcons_[0]);
    return;
  }
  std::unique_ptr<TBitMap> picture = minimisedPicture();
  vSetWindowIcon(*this, *picture);
}

// ---- the toolbar

void CTopViewSub::createToolbar() {
  CUserData* record = loggedUser_.record();
  // The layout and the buttons come from the user's record, so without one no toolbar is made.
  if (!record) return;
  bool text = record->getToolbarText(), pictures = record->getToolbarPictures();
  // Text alone gives 1, text with pictures 2. Without text the style is 0 even if pictures are
  // switched off too.
  int style = text ? (pictures ? 2 : 1) : 0;
  TToolbar::DropMethods methods;
  methods.accept = std::bind_front(&CTopView::acceptConfDrop, this);
  methods.leave = std::bind_front(&CTopView::clearConfDrop, this);
  methods.drop = std::bind_front(&CTopView::dropConfButton, this);
  toolbar_ = std::make_unique<TToolbar>(0, 0, clientWidth(), kToolbarHeight, this, style, methods, 2, true);
  VOrdCollect* buttons = record->getToolbarButtons();
  if (buttons) {
    // Buttons from the record must be tied to this frame before use; the default ones below are
    // made with the frame and its action already set.
    bindButtons(buttons);
  } else {
    record->setToolbarButtons(defaultToolbarButtons());
    // Asked for again, because the record now holds the new collection and the pointer from before
    // is null.
    buttons = record->getToolbarButtons();
  }
  toolbar_->setButtons(buttons);
  if (record->getToolbarShown()) {
    toolbar_->show();
    // A shown toolbar takes height from the client area, so the frame is laid out anew; a hidden
    // one changes nothing.
    resized(clientWidth(), clientHeight());
  } else {
    toolbar_->hide();
  }
}

std::unique_ptr<TGraphicButton> CTopViewSub::makeStandardButton(int number) {
  return std::make_unique<TGraphicButton>(this, number, nullptr, nullptr,
                                          std::bind_front(&CTopViewSub::runButtonCommand, this), nullptr, 0, true);
}

// Reads button numbers separated by spaces or tabs, repeated ones included. "1 2 -1 3" would give
// two buttons, a gap and a third button. An empty text gives an empty collection, not null.
std::unique_ptr<VOrdCollect> CTopView::defaultToolbarButtons() {
  auto buttons = std::make_unique<VOrdCollect>();
  std::string words = resString(kDefaultLayoutText);
  std::size_t at = 0;
  while (at < words.size()) {
    std::size_t start = words.find_first_not_of(" \t", at);
    if (start == std::string::npos) break;
    std::size_t end = words.find_first_of(" \t", start);
    std::string word = words.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Moves past the word just read; after the last word this ends the loop.
    at = end == std::string::npos ? words.size() : end;
    long number = std::atol(word.c_str());
    if (number < 0) {
      buttons->add(new TGraphicButton(this, true));
    } else {
      // The cast holds only because the frame is a CTopViewSub by the time buttons are made; a
      // bare CTopView must not come here.
      buttons->add(static_cast<CTopViewSub*>(this)->makeStandardButton(static_cast<int>(number)).release());
    }
  }
  return buttons;
}

void CTopView::bindButtons(VOrdCollect* buttons) {
  if (!buttons) return;
  // Entries that are not graphic buttons are skipped. Binding again is harmless: it sets the same
  // client and action.
  for (std::size_t i = 0; i < buttons->count(); ++i) {
    auto* button = dynamic_cast<TGraphicButton*>(buttons->at(i));
    if (!button) continue;
    button->setClient(this);
    button->setActions(nullptr, nullptr,
                       std::bind_front(&CTopViewSub::runButtonCommand, static_cast<CTopViewSub*>(this)), nullptr);
  }
}

void CTopViewSub::runButtonCommand(TGraphicButton* button) {
  // A button carries its command as script text, so a click ends in runScript(), which does
  // nothing without a script part.
  if (button) runScript(button->command());
}

void CTopViewSub::runScript(const VString& text) {
  if (neighbours_.scripts) neighbours_.scripts->runScript(*this, text);
}

// ---- the topic windows

// The menus' rules of rights, which the commands also keep when they are
// called directly.
bool CTopView::mayModerate(Command command) const {
  const TFrameCommand* row = findFrameCommand(command);
  // A command with no row, or with a row that has no rule, is allowed.
  if (!row || !row->enabled) return true;
  // Only creating a topic and the commands of these three menus are matters of rights. For the
  // rest the answer is true even if their menu item is disabled, and menuState() is not built.
  bool right = command == &CTopView::newTopic || row->menu == TFrameMenu::kModerator ||
               row->menu == TFrameMenu::kSupervisor || row->menu == TFrameMenu::kUtilities;
  return !right || row->enabled(menuState());
}

TTopicWindow* CTopView::activeTopicWindow() const {
  return client() ? dynamic_cast<TTopicWindow*>(client()->activeChild()) : nullptr;
}

// The result is a snapshot in the client's order, so callers can walk it while the child list
// changes. Its pointers are good only until a window is closed.
std::vector<TTopicWindow*> CTopView::topicWindows() const {
  std::vector<TTopicWindow*> windows;
  if (!client()) return windows;
  for (VMdiView* child : client()->children()) {
    if (auto* window = dynamic_cast<TTopicWindow*>(child)) windows.push_back(window);
  }
  return windows;
}

void CTopView::beep() { MessageBeep(MB_ICONHAND); }

void CTopView::refreshTopicViews(bool reload) {
  if (isShuttingDown()) return;
  // The timer rests so that no tick runs in the middle of the refresh.
  pauseTimer();
  for (TTopicWindow* window : topicWindows()) window->refresh(reload);
  resumeTimer();
}

void CTopView::conferenceChanged(Conference* topic) {
  if (isShuttingDown() || !topic) return;
  std::vector<TTopicWindow*> windows = topicWindows();
  // From the last child to the first, on the snapshot and not on the live list.
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) (*it)->topicChanged(*topic);
}

// ---- the announcement of new comments

void CTopView::showUpdateState() {
  if (isShuttingDown()) return;
  // Compares what the topics say with updated_: only the change from none to some chimes, later
  // news just renew the counts, and the last unread topic read clears the display.
  bool any = topics_.anyUnread();
  if (!any) {
    clearUpdates();
  } else if (updated_) {
    showUpdateCounts();
  } else {
    announceUpdates();
  }
}

void CTopView::announceUpdates() {
  chime();
  // Set before the calls below, since updateCaption() and paint() both read it.
  updated_ = true;
  updateCaption();
  showUpdateCounts();
  paint();
}

void CTopView::clearUpdates() {
  updated_ = false;
  // The next announcement starts its animation from the first icon.
  iconFrame_ = 0;
  updateCaption();
  if (statusBar_) statusBar_->clearCounts();
  paint();
}

void CTopView::showUpdateCounts() {
  int updated = 0, held = 0;
  for (Conference* topic : topics_.list()) {
    // Held topics are part of the first number, not taken off it: five unread topics, two of them
    // held, give 5 and 2. With none unread the text stays empty and so clears the box.
    if (!(topic->status & kConfUnread)) continue;
    ++updated;
    if (topic->status & kConfHeld) ++held;
  }
  std::string text;
  if (updated > 0 && held == 0) text = wsprintf(257, "%d %s", updated, resString(475));
  else if (updated > 0) text = wsprintf(257, "%d %s, %d %s", updated, resString(475), held, resString(347));
  if (statusBar_) statusBar_->setCounts(VString(text));
}

bool CTopView::isIdle(bool lookAtInput) {
  VNotifier& notifier = VNotifier::instance();
  if (lookAtInput && notifier.takeInputSeen()) return false;
  // The division drops the remainder, so a difference of 2999 is not yet idle and 3000 is.
  return (notifier.now() - notifier.lastInputTime()) / 1000 > 2;
}

CTopViewSub* gFrame = nullptr;

void CTopView::postedMessage(unsigned message, std::uintptr_t, std::intptr_t) {
  // Posted messages run after the code that posted them has returned, so closing does not pull the
  // frame away from under its caller.
  if (message == kCloseMessage) closeRequest();
  else if (message == kNextUpdateMessage) openNextUpdated();
}

// ---- background jobs

void CTopView::startIndexing(Conference* topic, std::int32_t comment) {
  if (!topic) return;
  for (CBkTask* job : jobs_.jobs()) {
    // A running index job that can take the comment on makes a second one needless. The kind is
    // tested first, which makes the cast valid.
    if (job->isKindOf(CBkIndexApp::classRecord()) && static_cast<CBkIndexApp*>(job)->join(*topic, comment)) return;
  }
  addJob(new CBkIndexApp(*topic, comment, this, std::bind_front(&CTopView::taskProgress, this), true, 1));
  updateCaption();
}

void CTopView::taskProgress(CBkTask* job, std::int32_t percent) {
  if (progressBox() && progress_.jobs() > 0) {
    // Jobs already finished are no longer in the list, so each counts as 100. Of four jobs with
    // two left at 50 and 30, the sum is 80 and left is 2: (80 + 200) / 4 = 70.
    int sum = 0, left = progress_.jobs();
    for (CBkTask* running : jobs_.jobs()) {
      sum += running->percent();
      --left;
      if (isShuttingDown()) running->setMode(CBkTask::kYieldOnce);
    }
    setProgress((sum + 100 * left) / progress_.jobs(), nullptr);
  }
  // Only 100 means the job is done; everything below that ends here.
  if (percent != 100) return;
  // A job no longer in the list has been dealt with, so the steps below run once for each job.
  if (!jobs_.remove(job)) return;
  updateCaption();
  // The close had to wait for the jobs: the last to end asks for it again. It is posted, not
  // called, because this code still runs inside the job's own report.
  if (isShuttingDown() && jobs_.count() == 0) VNotifier::instance().post(this, kCloseMessage);
}

// ---- topics and the window system

std::unique_ptr<VOrdCollect> CTopView::visibleChildren(const Conference* topic) const {
  return topics_.visibleChildren(topic, loggedUser_.record() && loggedUser_.record()->getFrameOption());
}

int CTopView::setConferenceManager(VObject* topic, ConfManager* manager) {
  // Anything that is not a Conference is passed over, and the result is 0 either way.
  if (auto* conference = dynamic_cast<Conference*>(topic)) conference->setManager(manager);
  return 0;
}

long CTopView::systemMessage(const VEvent&) { return 0; }

const TLoggedUser& loggedUserOf(const CTopView& frame) { return frame.loggedUser(); }
TLoadedTopics& loadedTopicsOf(CTopView& frame) { return frame.loadedTopics(); }
VWindow* windowOf(CTopView& frame) { return &frame; }

// Returns 1 after setting live from the topic being converted. On 0 live is left as it was, so the
// caller must look at the result first.
int CTopView::mailStreamProvider(std::int32_t, const TSHandle* handle, std::unique_ptr<TLiveObject>& live) {
  // Outside a conversion no topic is the objects' home: nothing is opened
  // rather than a stream in some other topic.
  if (!mailTopic_) return 0;
  live = mailTopic_->openObjectStream(handle);
  return 1;
}
