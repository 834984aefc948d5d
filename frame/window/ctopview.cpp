// The main frame: construction and set-up, the menu bar and accelerators,
// the caption, the menus' state, the layout, the minimised icon, the
// toolbar and the destruction.
#include "frame/window/ctopview.h"

#include <cstdlib>
#include <string>

#include "foundation/pictures/tbitmap.h"
#include "foundation/tree.h"
#include "foundation/tstring.h"
#include "foundation/ttrace.h"
#include "frame/jobs/cbktask.h"
#include "frame/neighbours/ttopicwindow.h"
#include "frame/toolbar/tgraphicbutton.h"
#include "frame/toolbar/ttoolbar.h"
#include "frame/tstatusbar.h"
#include "platform/dde/vdde.h"
#include "platform/views/core/vmemory.h"
#include "platform/views/drag/vbox.h"
#include "platform/views/kernel/vkeys.h"
#include "platform/views/kernel/vmenu.h"
#include "platform/views/pictures/vport.h"
#include "platform/win/winmsgbox.h"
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

const std::string& lowMemoryText(int n) { return gLowMemoryTexts[n]; }

V_REGISTER(CTopView, "CTopView", nullptr, &VMdiAppView::classRecord(), &TApp::classRecord());
V_REGISTER(CTopViewSub, "CTopViewSub", nullptr, &CTopView::classRecord());

// ---- construction

CTopView::CTopView() : VMdiAppView(0.03, 0.03, 0.87, 0.87) {
  gLowMemoryTexts[0] = resString(2557);
  gLowMemoryTexts[1] = resString(2558);
  gLowMemoryTexts[2] = resString(2559);
}

CTopView::~CTopView() = default;

CTopViewSub::CTopViewSub() { setUp(); }

void CTopViewSub::setUp() {
  inLogin_ = true;
  topicFilter_ = VString("*");
  static const char* const kIcons[4] = {"logo1icon", "logo2icon", "logo3icon", "logo4icon"};
  for (int i = 0; i < 4; ++i) logoIcons_[static_cast<std::size_t>(i)].loadPicture(kIcons[i]);
  VWindow::setTitle(textOfId(322));
  paint();
  buildMenus();
  bindAccelerators();
  statusBar_ = std::make_unique<TStatusBar>(0, clientHeight() - kStatusHeight, this, 3, true);
  setStatusBar(statusBar_.get());
  statusText_ = textOfId(121);
  setHelpContext(kFrameHelpContext);
  setStatusText(statusText_);
  VNotifier& notifier = VNotifier::instance();
  notifier.setMessageHookMode(true);
  notifier.setActivationHandler([this](bool active) { activateApp(active); });
  vSetOutOfMemoryHandler([this] { return lowMemory(); });
  setHelpFile(static_cast<VWindow*>(this), "kfhelp.hlp");
  resized(clientWidth(), clientHeight());
  // Other programs may talk to us from now on; the handler answers only
  // while the frame's timer runs.
  ddeServer_ = std::make_unique<VDdeServer>();
  ddeServer_->setHandler([this](VDde& conversation) { return ddeRequest(conversation); });
  ddeServer_->listen();
}

CTopViewSub::~CTopViewSub() {
  // No conversation may reach a frame that is half gone.
  ddeServer_.reset();
  VNotifier& notifier = VNotifier::instance();
  notifier.removeAccelerators(this);
  notifier.setActivationHandler(nullptr);
  notifier.setMessageHookMode(false);
  vSetOutOfMemoryHandler(nullptr);
  timer_.stop();
  searchWindow_.reset();
  // The toolbar and the Stickers window show what the record holds.
  toolbar_.reset();
  stickers_.reset();
  if (client()) client()->deleteChildren();
  loadedConfs_.clear();
  if (topicTree_) Tree::destroyAll(std::move(topicTree_));
  hide();
  user_.reset();
  userRecord_.reset();
  setStatusBar(nullptr);
  statusBar_.reset();
  homeServer_ = currentServer_ = nullptr;
  servers_.clear();
  if (gFrame == this) gFrame = nullptr;
  if (gApp == this) gApp = nullptr;
}

VString CTopView::textOfId(std::uint16_t id) const { return VString(resString(id)); }

// ---- menus

VMenuItem* CTopView::addCommand(VPopupMenu& menu, std::uint16_t text, Command command) {
  VMenuItem* item = menu.add(textOfId(text), VCallback(this, command));
  boundItems_.push_back({item, command});
  return item;
}

void CTopView::dropBinding(const VMenuItem* item) {
  std::erase_if(boundItems_, [item](const BoundItem& bound) { return bound.item == item; });
}

namespace {

struct Entry {
  std::uint16_t text;  // 0: a separator
  CTopView::Command command;
};

void fill(CTopView& frame, VPopupMenu& menu, std::initializer_list<Entry> entries,
          VMenuItem* (CTopView::*add)(VPopupMenu&, std::uint16_t, CTopView::Command)) {
  for (const Entry& e : entries) {
    if (e.text == 0) {
      menu.addSeparator();
    } else {
      (frame.*add)(menu, e.text, e.command);
    }
  }
}

}  // namespace

void CTopViewSub::buildMenus() {
  auto add = &CTopView::addCommand;
  topicMenu_ = std::make_unique<VPopupMenu>(textOfId(356));
  fill(*this, *topicMenu_,
       {{357, &CTopView::newTopic}, {367, &CTopView::open}, {371, &CTopView::closeTopic},
        {372, &CTopView::closeAll}, {368, &CTopView::send}, {369, &CTopView::sendClose},
        {370, &CTopView::save}, {0, nullptr}, {378, &CTopView::updates}, {359, &CTopView::nextUpdate},
        {360, &CTopView::holdTopic}, {0, nullptr}, {350, &CTopView::members}, {358, &CTopView::info},
        {0, nullptr}, {373, &CTopView::print}, {374, &CTopView::printSetup}, {0, nullptr},
        {375, &CTopView::sendMail}, {0, nullptr}, {376, &CTopView::exit}},
       add);
  editMenu_ = std::make_unique<VPopupMenu>(textOfId(364));
  fill(*this, *editMenu_,
       {{380, &CTopView::cut}, {381, &CTopView::copy}, {382, &CTopView::paste}, {383, &CTopView::pasteSpecial},
        {0, nullptr}, {384, &CTopView::insertObject}, {387, &CTopView::pasteSpecial}, {0, nullptr},
        {385, &CTopView::selectAll}},
       add);
  searchMenu_ = std::make_unique<VPopupMenu>(textOfId(365));
  fill(*this, *searchMenu_, {{389, &CTopView::search}}, add);
  viewMenu_ = std::make_unique<VPopupMenu>(textOfId(362));
  fill(*this, *viewMenu_,
       {{398, &CTopView::viewToolbar}, {400, &CTopView::viewStickers}, {474, &CTopView::viewStatusBar},
        {0, nullptr}, {395, &CTopView::viewAllTopics}, {394, &CTopView::viewJoinedOnly}, {0, nullptr}},
       add);
  environmentMenu_ = std::make_unique<VPopupMenu>(textOfId(390));
  fill(*this, *environmentMenu_,
       {{391, &CTopView::viewGallery}, {392, &CTopView::viewPanels}, {393, &CTopView::viewTextOnly}}, add);
  viewMenu_->addSubMenu(environmentMenu_.get());
  optionsMenu_ = std::make_unique<VPopupMenu>(textOfId(366));
  fill(*this, *optionsMenu_,
       {{397, &CTopView::preferences}, {396, &CTopView::userInfo}, {399, &CTopView::toolbar},
        {377, &CTopView::font}, {0, nullptr}, {414, &CTopView::userList},
        {514, &CTopView::validateStatusCommand}, {545, &CTopView::postMasterOptions}},
       add);
  moderatorMenu_ = std::make_unique<VPopupMenu>(textOfId(354));
  fill(*this, *moderatorMenu_,
       {{401, &CTopView::moveTopic}, {402, &CTopView::rename}, {403, &CTopView::deleteTopic},
        {404, &CTopView::deleteAppends}},
       add);
  helpMenu_ = std::make_unique<VPopupMenu>(textOfId(363));
  fill(*this, *helpMenu_,
       {{409, &CTopView::help}, {410, &CTopView::helpSearch}, {411, &CTopView::helpOnHelp}, {0, nullptr},
        {412, &CTopView::about}},
       add);
  for (VPopupMenu* menu : {topicMenu_.get(), editMenu_.get(), searchMenu_.get(), viewMenu_.get(),
                           optionsMenu_.get(), moderatorMenu_.get()}) {
    menus()->add(menu);
  }
  menus()->add(client()->windowMenu());
  menus()->add(helpMenu_.get());
}

void CTopViewSub::buildSupervisorMenu() {
  if (supervisorMenu_) return;
  supervisorMenu_ = std::make_unique<VPopupMenu>(textOfId(355));
  utilitiesMenu_ = std::make_unique<VPopupMenu>(textOfId(405));
  addCommand(*utilitiesMenu_, 406, &CTopView::activityLog);
  addCommand(*utilitiesMenu_, 407, &CTopView::deleteExpiredAppends);
  supervisorMenu_->addSubMenu(utilitiesMenu_.get());
  addCommand(*supervisorMenu_, 408, &CTopView::supervisorOptions);
  // After Moderator, before Window.
  menus()->insert(6, supervisorMenu_.get());
}

void CTopViewSub::bindAccelerators() {
  VNotifier& notifier = VNotifier::instance();
  struct Key {
    int code;
    Command command;
  } keys[] = {
      {K_Ctrl | K_Alt | 'N', &CTopView::showNetworkData},
      {K_Ctrl | K_Alt | 'O', &CTopView::toggleOleLog},
      {K_Ctrl | K_Alt | 'P', static_cast<Command>(&CTopViewSub::togglePollCaption)},
      {K_Ctrl | K_Alt | 'T', &CTopView::traceSettings},
      {VK_F1, &CTopView::helpContext},
      {K_Ctrl | 'E', &CTopView::sendClose},
      {K_Ctrl | 'M', &CTopView::members},
      {K_Ctrl | 'O', &CTopView::open},
      {K_Ctrl | 'P', &CTopView::print},
      {K_Ctrl | 'D', &CTopView::send},
      {K_Ctrl | 'S', &CTopView::save},
      {K_Ctrl | 'T', &CTopView::nextUpdate},
      {K_Ctrl | 'U', &CTopView::updates},
  };
  for (const Key& key : keys) notifier.addAccelerator(key.code, VCallback(static_cast<CTopView*>(this), key.command));
}

// The commands of this build; the others come with their dialogs and
// windows and are greyed until then.
bool CTopView::isAvailable(Command command) {
  static const Command kBuilt[] = {
      &CTopView::exit,
      &CTopView::supervisorOptions,
      &CTopView::validateStatusCommand,
      &CTopView::traceSettings,
      &CTopView::toolbar,
      &CTopView::viewToolbar,
      &CTopView::viewStickers,
      &CTopView::viewStatusBar,
      &CTopView::viewAllTopics,
      &CTopView::viewJoinedOnly,
      &CTopView::help,
      &CTopView::helpSearch,
      &CTopView::helpOnHelp,
      &CTopView::helpContext,
      &CTopView::about,
      &CTopView::deleteExpiredAppends,
      &CTopView::showNetworkData,
      &CTopView::toggleOleLog,
      static_cast<Command>(&CTopViewSub::togglePollCaption),
      &CTopView::open,
      &CTopView::updates,
      &CTopView::moveTopic,
      &CTopView::activityLog,
      &CTopView::print,
      &CTopView::printSetup,
      &CTopView::send,
      &CTopView::save,
      &CTopView::holdTopic,
      &CTopView::releaseTopic,
      &CTopView::search,
      &CTopView::preferences,
      &CTopView::font,
      &CTopView::userInfo,
      &CTopView::info,
      &CTopView::userList,
      &CTopView::members,
      &CTopView::rename,
      &CTopView::newTopic,
      &CTopView::newAppend,
      &CTopView::closeTopic,
      &CTopView::closeAll,
      &CTopView::sendClose,
      &CTopView::deleteTopic,
      &CTopView::deleteAppends,
      &CTopView::cut,
      &CTopView::copy,
      &CTopView::paste,
      &CTopView::selectAll,
      &CTopView::pasteSpecial,
      &CTopView::insertObject,
      &CTopView::viewGallery,
      &CTopView::viewPanels,
      &CTopView::viewTextOnly,
      &CTopView::sendMail,
  };
  for (Command built : kBuilt) {
    if (built == command) return true;
  }
  return false;
}

int CTopView::notBuiltYet() {
  beep();
  return 0;
}

int CTopView::nextUpdate() { return notBuiltYet(); }
int CTopView::postMasterOptions() { return notBuiltYet(); }

int CTopView::traceSettings() {
  if (gTrace) gTrace->settingsDialog();
  return 1;
}

// ---- caption and menu state

void CTopView::showBusyCaption(std::uint16_t text) {
  VNotifier::instance().beginWait();
  VWindow::setTitle(textOfId(text));
}

void CTopView::endWait() {
  VNotifier::instance().endWait();
  updateCaption();
}

void CTopViewSub::updateCaption() {
  if (!titleText_.isEmpty()) {
    VWindow::setTitle(titleText_);
  } else {
    VString caption = textOfId(322);
    if (suspended_) caption += VString(resString(504)).view();
    else if (updated_) caption += VString(resString(328)).view();
    VWindow::setTitle(caption);
  }
  if (!statusBar_) return;
  if (jobCount_ > 0) statusBar_->setActivity(textOfId(329));
  else statusBar_->clearActivity();
}

void CTopViewSub::menuOpening(VPopupMenu* menu) {
  updateMenus(menu);
  greyNotBuilt(menu);
}

void CTopView::greyNotBuilt(VPopupMenu* menu) {
  for (int i = 0; menu && i < menu->count(); ++i) {
    VMenuItem* item = menu->at(i);
    for (const BoundItem& bound : boundItems_) {
      if (bound.item == item && !isAvailable(bound.command)) item->enable(false);
    }
  }
}

void CTopViewSub::updateMenus(VPopupMenu* menu) {
  if (!menu) return;
  auto itemOf = [&](Command command) -> VMenuItem* {
    for (const BoundItem& bound : boundItems_) {
      if (bound.command != command) continue;
      for (int i = 0; i < menu->count(); ++i) {
        if (menu->at(i) == bound.item) return bound.item;
      }
    }
    return nullptr;
  };
  auto enable = [&](Command command, bool on) {
    if (VMenuItem* item = itemOf(command)) item->enable(on);
  };
  auto check = [&](Command command, bool on) {
    if (VMenuItem* item = itemOf(command)) item->check(on);
  };
  TTopicWindow* window = activeTopicWindow();
  bool conversation = window && window->hasConversation();
  Conference* topic = window ? window->getConference() : nullptr;
  bool supervisor = isSupervisor() != 0;
  CUserData* record = userRecord_.get();

  if (menu == topicMenu_.get()) {
    enable(&CTopView::newTopic, mayModerate(&CTopView::newTopic));
    for (Command always : {&CTopView::open, &CTopView::closeAll, &CTopView::updates, &CTopView::nextUpdate,
                           &CTopView::printSetup, &CTopView::exit}) {
      enable(always, true);
    }
    enable(&CTopView::closeTopic, conversation);
    for (Command c : {&CTopView::send, &CTopView::sendClose, &CTopView::save}) enable(c, conversation && !inPlaceActive_);
    bool joined = conversation && topic && (topic->status & kConfJoined);
    bool held = joined && (topic->status & kConfHeld);
    for (BoundItem& bound : boundItems_) {
      if (bound.command != &CTopView::holdTopic && bound.command != &CTopView::releaseTopic) continue;
      bound.command = held ? &CTopView::releaseTopic : &CTopView::holdTopic;
      bound.item->setText(textOfId(held ? 361 : 360));
      bound.item->bind(VCallback(static_cast<CTopView*>(this), bound.command));
      // A held topic can always be released, also once its new comments
      // are gone; only holding needs new comments.
      bound.item->enable(held || (joined && (topic->status & kConfUnread)));
    }
    enable(&CTopView::members, window != nullptr);
    enable(&CTopView::info, window != nullptr);
    TActiveItems* items = neighbours_.items;
    enable(&CTopView::print, items && currentEditor() && items->editState(currentEditor()).richEditor);
    enable(&CTopView::sendMail, !inPlaceActive_ && neighbours_.mail && neighbours_.mail->hasMailbox());
  } else if (menu == editMenu_.get()) {
    // The Object item is made afresh for the editor to fill.
    if (VMenuItem* old = menu->at(6)) {
      dropBinding(old);
      menu->remove(6);
    }
    VMenuItem* object = menu->insert(6, textOfId(387), VCallback(static_cast<CTopView*>(this), &CTopView::pasteSpecial));
    boundItems_.push_back({object, &CTopView::pasteSpecial});
    for (int i = 0; i < menu->count(); ++i) {
      if (!menu->at(i)->isSeparator()) menu->at(i)->enable(false);
    }
    TActiveItems* items = neighbours_.items;
    TActiveItems::EditState state;
    if (items && currentEditor()) state = items->editState(currentEditor());
    bool lineEmpty = true;
    if (state.focused && state.richEditor) {
      enable(&CTopView::selectAll, true);
      enable(&CTopView::copy, state.hasSelection);
      if (!state.readOnly) {
        enable(&CTopView::cut, state.hasSelection);
        enable(&CTopView::paste, state.canPaste);
        if (VMenuItem* special = menu->at(3)) special->enable(state.canPaste);
        enable(&CTopView::insertObject, true);
      }
      items->fillObjectMenu(currentEditor(), *menu, 6);
    } else if (vFocusIsLineEdit(&lineEmpty)) {
      enable(&CTopView::cut, !lineEmpty);
      enable(&CTopView::copy, !lineEmpty);
      enable(&CTopView::paste, true);
      enable(&CTopView::selectAll, true);
    }
  } else if (menu == searchMenu_.get()) {
    enable(&CTopView::search, !suspended_);
  } else if (menu == viewMenu_.get()) {
    check(&CTopView::viewToolbar, record && record->getToolbarShown());
    check(&CTopView::viewStickers, record && record->getStickersShown());
    check(&CTopView::viewStatusBar, record && record->getStatusBarShown());
    check(&CTopView::viewAllTopics, record && !record->getFrameOption());
    check(&CTopView::viewJoinedOnly, record && record->getFrameOption());
  } else if (menu == environmentMenu_.get()) {
    bool textOnly = record && record->getPicturesOff();
    int kind = record ? record->getPictureStyle() : int{CUserData::kPanels};
    check(&CTopView::viewTextOnly, textOnly);
    check(&CTopView::viewGallery, !textOnly && kind == CUserData::kGallery);
    check(&CTopView::viewPanels, !textOnly && kind == CUserData::kPanels);
  } else if (menu == optionsMenu_.get()) {
    enable(&CTopView::postMasterOptions, supervisor || (neighbours_.mail && neighbours_.mail->isPostMasterOn()));
  } else if (menu == moderatorMenu_.get()) {
    for (Command c : {&CTopView::moveTopic, &CTopView::rename, &CTopView::deleteTopic, &CTopView::deleteAppends}) {
      enable(c, mayModerate(c));
    }
  } else if (menu == supervisorMenu_.get() || menu == utilitiesMenu_.get()) {
    // The menu stays once built; a supervisor ID changed since takes it away.
    for (Command c : {&CTopView::activityLog, &CTopView::deleteExpiredAppends, &CTopView::supervisorOptions}) {
      enable(c, mayModerate(c));
    }
  }

  if (shuttingDown_) {
    for (int i = 0; i < menu->count(); ++i) {
      if (!menu->at(i)->isSeparator()) menu->at(i)->enable(false);
    }
    enable(&CTopView::exit, true);
  }
}

// ---- layout and placement

void CTopView::resized(int width, int height) {
  CUserData* record = userRecord_.get();
  int status = statusBar_ && (!record || record->getStatusBarShown()) ? kStatusHeight : 0;
  if (!layoutChange_ && neighbours_.ole) neighbours_.ole->appResized(0, 0, width, height - status);
  if (inPlaceActive_) {
    int top = borderSpace_.top, left = borderSpace_.left;
    client()->setGeometry(left, top, width - left - borderSpace_.right,
                          height - status - top - borderSpace_.bottom);
  } else {
    int bar = toolbar_ && (!record || record->getToolbarShown()) ? toolbar_->barHeight() : 0;
    client()->setGeometry(0, bar, width, height - bar - status);
    if (TTopicWindow* active = activeTopicWindow(); !active || !active->isZoomed()) client()->update();
    if (toolbar_) toolbar_->setGeometry(0, 0, width, toolbar_->barHeight());
  }
  if (statusBar_) {
    statusBar_->setGeometry(0, height - kStatusHeight, width, kStatusHeight);
    if (status) statusBar_->show();
    else statusBar_->hide();
  }
  // A minimised frame has no placement of its own worth keeping.
  if (inLogin_ || !record || VWindow::isZoomed() || isIconic()) return;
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
  CUserData* record = userRecord_.get();
  if (inLogin_ || !record || isIconic()) return;
  if (VWindow::isZoomed()) record->setFrameMaximized(true);
  else record->setFrameRect(placement());
}

void CTopViewSub::windowStateChanged() {
  paint();
  bool minimised = isIconic();
  if (wasMinimised_ && !minimised) restoredFromMinimised();
  wasMinimised_ = minimised;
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
  CUserData* record = userRecord_.get();
  if (updated_) {
    if ((record && record->getPicturesOff()) || (record && record->updatesIcon() == 1)) {
      icon = &logoIcons_[3];
      background = kRed;
    } else {
      static const int kFrames[4] = {0, 1, 2, 1};
      icon = &logoIcons_[static_cast<std::size_t>(kFrames[iconFrame_ & 3])];
    }
  }
  constexpr int kIcon = 32;
  auto picture = std::make_unique<TBitMap>(kIcon + 4, kIcon + 4, false);
  VPort port(picture.get());
  vFillBox(port, 0, 0, kIcon + 4, kIcon + 4, background);
  icon->draw(port, 2, 2);
  return picture;
}

// The window system draws the minimised frame from the window's icon: the
// frame keeps it as the picture its state asks for.
void CTopView::paint() {
  if (!isIconic()) {
    vSetWindowIcon(*this, logoIcons_[0]);
    return;
  }
  std::unique_ptr<TBitMap> picture = minimisedPicture();
  vSetWindowIcon(*this, *picture);
}

// ---- the toolbar

void CTopViewSub::createToolbar() {
  CUserData* record = userRecord_.get();
  if (!record) return;
  bool text = record->getToolbarText(), pictures = record->getToolbarPictures();
  int style = text ? (pictures ? 2 : 1) : 0;
  TToolbar::DropMethods methods;
  methods.accept = TToolbar::parentMethod(&CTopView::acceptConfDrop);
  methods.leave = TToolbar::parentMethod(&CTopView::clearConfDrop);
  methods.drop = TToolbar::parentMethod(&CTopView::dropConfButton);
  toolbar_ = std::make_unique<TToolbar>(0, 0, clientWidth(), kToolbarHeight, this, style, methods, 2, true);
  VOrdCollect* buttons = record->getToolbarButtons();
  if (buttons) {
    bindButtons(buttons);
  } else {
    record->setToolbarButtons(defaultToolbarButtons());
    buttons = record->getToolbarButtons();
  }
  toolbar_->setButtons(buttons);
  if (record->getToolbarShown()) {
    toolbar_->show();
    resized(clientWidth(), clientHeight());
  } else {
    toolbar_->hide();
  }
}

std::unique_ptr<TGraphicButton> CTopViewSub::makeStandardButton(int number) {
  return std::make_unique<TGraphicButton>(this, number, nullptr, nullptr,
                                          TGraphicButton::buttonMethod(&CTopViewSub::runButtonCommand), nullptr, 0,
                                          true);
}

std::unique_ptr<VOrdCollect> CTopView::defaultToolbarButtons() {
  auto buttons = std::make_unique<VOrdCollect>();
  std::string words = resString(kDefaultLayoutText);
  std::size_t at = 0;
  while (at < words.size()) {
    std::size_t start = words.find_first_not_of(" \t", at);
    if (start == std::string::npos) break;
    std::size_t end = words.find_first_of(" \t", start);
    std::string word = words.substr(start, end == std::string::npos ? std::string::npos : end - start);
    at = end == std::string::npos ? words.size() : end;
    long number = std::atol(word.c_str());
    if (number < 0) {
      buttons->add(new TGraphicButton(this, true));
    } else {
      buttons->add(static_cast<CTopViewSub*>(this)->makeStandardButton(static_cast<int>(number)).release());
    }
  }
  return buttons;
}

void CTopView::bindButtons(VOrdCollect* buttons) {
  if (!buttons) return;
  for (std::size_t i = 0; i < buttons->count(); ++i) {
    auto* button = dynamic_cast<TGraphicButton*>(buttons->at(i));
    if (!button) continue;
    button->setClient(this);
    button->setActions(nullptr, nullptr, TGraphicButton::buttonMethod(&CTopViewSub::runButtonCommand), nullptr);
  }
}

void CTopViewSub::runButtonCommand(TGraphicButton* button) {
  if (button) runScript(button->command());
}

void CTopViewSub::runScript(const VString& text) {
  if (neighbours_.scripts) neighbours_.scripts->runScript(*this, text);
}

// ---- the topic windows

// The menus' rules of rights, which the commands also keep when a key or a
// script reaches them. The Supervisor menu is the supervisor's; New needs
// the supervisor or a manager that lets users make topics; the Moderator
// menu needs the active topic's moderator or the supervisor, and on the
// root topic's window it offers the supervisor's Rename alone.
bool CTopView::mayModerate(Command command) const {
  bool supervisor = isSupervisor() != 0;
  if (command == &CTopView::activityLog || command == &CTopView::deleteExpiredAppends ||
      command == &CTopView::supervisorOptions) {
    return supervisor;
  }
  if (command == &CTopView::newTopic) {
    ConfManager* manager = currentServer_ ? currentServer_->manager() : nullptr;
    return supervisor || (manager && manager->allowTopicCreation());
  }
  if (command != &CTopView::moveTopic && command != &CTopView::rename && command != &CTopView::deleteTopic &&
      command != &CTopView::deleteAppends) {
    return true;
  }
  TTopicWindow* window = activeTopicWindow();
  if (!window) return false;
  if (window->hasConversation()) return window->moderates() || supervisor;
  return supervisor && command == &CTopView::rename;
}

TTopicWindow* CTopView::activeTopicWindow() const {
  return client() ? dynamic_cast<TTopicWindow*>(client()->activeChild()) : nullptr;
}

std::vector<TTopicWindow*> CTopView::topicWindows() const {
  std::vector<TTopicWindow*> windows;
  if (!client()) return windows;
  for (VMdiView* child : client()->children()) {
    if (auto* window = dynamic_cast<TTopicWindow*>(child)) windows.push_back(window);
  }
  return windows;
}

void CTopView::beep() { MessageBeep(MB_ICONHAND); }

// ---- the timer's pause and the announcement of new comments

void CTopView::pauseTimer() {
  if (pauseCount_++ == 0) timer_.suspend();
}

void CTopView::resumeTimer() {
  if (pauseCount_ <= 0) {
    pauseCount_ = 0;
    return;
  }
  if (--pauseCount_ == 0) timer_.resume();
}

void CTopView::showUpdateState() {
  if (shuttingDown_) return;
  bool any = false;
  for (Conference* topic : loadedConfs_) any = any || (topic->status & kConfUnread);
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
  updated_ = true;
  updateCaption();
  showUpdateCounts();
  paint();
}

void CTopView::clearUpdates() {
  updated_ = false;
  iconFrame_ = 0;
  updateCaption();
  if (statusBar_) statusBar_->clearCounts();
  paint();
}

bool CTopView::isIdle(bool lookAtInput) {
  VNotifier& notifier = VNotifier::instance();
  if (lookAtInput && notifier.takeInputSeen()) return false;
  return (notifier.now() - notifier.lastInputTime()) / 1000 > 2;
}

CTopViewSub* gFrame = nullptr;
