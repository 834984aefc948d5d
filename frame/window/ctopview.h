// CTopView: the program's main window, an MDI frame that owns the toolbar,
// the status bar, the topic windows and its parts (the menus, the loaded
// topics, the logged-in user, the servers, the timer, the poll, the jobs
// and the others of the folders beside window/), carries one method per
// command, forwards to its parts, and is the application interface every
// other part reaches.
// CTopViewSub adds the set-up, the menus' state, the caption and the
// toolbar. The windows, dialogs, editors, interpreter, mail and OLE objects
// of the folders above reach the frame through the interfaces of
// frame/neighbours, handed over by the program.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/tapp.h"
#include "frame/neighbours/tactiveitems.h"
#include "frame/neighbours/tframedialogs.h"
#include "frame/neighbours/tframelists.h"
#include "frame/neighbours/tframemail.h"
#include "frame/neighbours/tframeole.h"
#include "frame/neighbours/tframescripts.h"
#include "frame/neighbours/tframetopicinfo.h"
#include "frame/neighbours/tframeusers.h"
#include "frame/neighbours/tprintdocument.h"
#include "frame/neighbours/ttopicpicker.h"
#include "frame/services/tprogress.h"
#include "frame/services/tservers.h"
#include "frame/jobs/tjoblist.h"
#include "frame/login/tloggeduser.h"
#include "frame/timer/ttimerstate.h"
#include "frame/topics/tloadedtopics.h"
#include "platform/print/tprintdialog.h"
#include "platform/print/vprinter.h"
#include "frame/neighbours/ttopicwindows.h"
#include "platform/views/kernel/vmdi.h"
#include "platform/views/kernel/vtimer.h"
#include "platform/views/pictures/vicon.h"
#include "store/records/cuserdata.h"

class CBkTask;
class TCommentHeaders;
class VDde;
class VDdeServer;
class CHandle;
class CSearchData;
class CUserData;
class ConfData;
class ConfLog;
class Conference;
class Server;
class TBitMap;
class TLiveObject;
class TSHandle;
class TEditTextFormat;
class TGraphicButton;
class TMoveableGraphic;
class TStatusBar;
class TToolbar;
class TTopicWindow;
class TUser;
class Tree;
class VOrdCollect;
class VPopupMenu;
class VMenuItem;
class TFrameMenus;
class TFrameInPlace;
class TShutdown;
class TUserStatus;
class TLogin;
class TFrameTimer;
class TDdeService;
class TFramePrinter;
class TPoll;
struct TMenuState;

class CTopView : public VMdiAppView, public TApp, public VMessageTarget {
  V_CLASS(CTopView);

  // The objects of the folders above; each may be null, and every call
  // site then does without.
  struct Neighbours {
    TFrameDialogs* dialogs = nullptr;
    TFrameScripts* scripts = nullptr;
    TActiveItems* items = nullptr;
    TFrameMail* mail = nullptr;
    TFrameOle* ole = nullptr;
    TTopicPicker* topicPicker = nullptr;
    TFrameLists* lists = nullptr;
    TFrameTopicInfo* topicInfo = nullptr;
    TFramePrinting* printing = nullptr;
    TCommentHeaders* headers = nullptr;
    TTopicWindowMaker* topicWindows = nullptr;
    TFrameUsers* users = nullptr;
  };

  // Start modes of the login.
  enum : int { kStartMaximised = 0x200, kStartMinimised = 0x400 };
  static constexpr const char kPlaceholderSupervisor[] = "MORAG T. QUILLS";
  static constexpr int kStatusHeight = 25;
  static constexpr int kToolbarHeight = 29;
  static constexpr std::int32_t kFrameHelpContext = 2;
  // Posted to close the frame again (the window system's close command).
  static constexpr unsigned kCloseMessage = 0x0112;
  // Posted to open the next updated topic after the frame was restored.
  static constexpr unsigned kNextUpdateMessage = 0x0400 + 1;

  CTopView();
  ~CTopView() override;

  void setNeighbours(const Neighbours& neighbours) { neighbours_ = neighbours; }
  const Neighbours& neighbours() const { return neighbours_; }
  // The OLE application object exists only once OLE started, after the
  // neighbours were set; null takes it back.
  void setOle(TFrameOle* ole) { neighbours_.ole = ole; }

  // --- commands of the menus and accelerators (1 done, 0 refused) ----------
  // A dialog cancelled is done; Info and Members answer 1 after their beep
  // without a topic window too.
  int newTopic();
  // The active topic window starts a new comment (a script's command).
  int newAppend();
  int open();
  int closeTopic();
  int closeAll();
  int send();
  int sendClose();
  int save();
  int updates();
  int nextUpdate();
  int holdTopic();
  int releaseTopic();
  int members();
  int info();
  int print();
  int printSetup();
  // The printing part's (printing/).
  std::unique_ptr<TPrintDialog> makePrinter(bool setupOnly, bool selection);
  VPrinter* printer() const;
  int sendMail();
  // The frame's close request; 0 while the program goes on running.
  int exit();
  int cut();
  int copy();
  int paste();
  int pasteSpecial();
  int insertObject();
  int selectAll();
  int search();
  int viewToolbar();
  int viewStickers();
  int viewStatusBar();
  int viewAllTopics();
  int viewJoinedOnly();
  int viewGallery();
  int viewPanels();
  int viewTextOnly();
  int preferences();
  int userInfo();
  int toolbar();
  int font();
  int userList();
  int postMasterOptions();
  int moveTopic();
  int rename();
  int deleteTopic();
  int deleteAppends();
  int help();
  int helpSearch();
  int helpOnHelp();
  int helpContext();
  int about();
  int activityLog();
  int deleteExpiredAppends();
  // The supervisor options of the current server; 1 when confirmed.
  int supervisorOptions();
  int showNetworkData();
  // Where a path is mounted from, by the lines of /proc/self/mountinfo;
  // empty when no line holds it.
  struct MountInfo {
    std::string source, type;
  };
  static MountInfo mountOf(const std::string& path, const std::string& mountInfo);
  int toggleOleLog();
  // Rebuilds the user's topic tree and topic states from the store; with
  // `ask` the user confirms first. 1 when done.
  int validateStatus(bool ask);
  int validateStatusCommand() { return validateStatus(true); }
  // Deletes the user or group after the user agreed, first asking for a
  // new moderator of the topics a user moderates; true when deleted.
  bool deleteUser(const TUser& entry);
  int traceSettings();

  using Command = int (CTopView::*)();
  // Runs the command as its menu item would: refused with a beep (0) when
  // its rule greys it now. Menus, keys and scripts reach commands here.
  int runCommand(Command command);
  // What the commands' rules look at now.
  TMenuState menuState() const;
  // Whether the user has the right to run the command by its menu's rule:
  // the Moderator menu's on the active topic window, the Supervisor menu's,
  // New's. The commands keep it however they are reached; a command
  // without such a rule is always allowed.
  bool mayModerate(Command command) const;

  // --- start-up, login and the end -------------------------------------------
  // Logs a user in: 1 when a user is logged in and the frame works.
  int login(int networkName, int startMode);
  // Logs in again; when that fails the program ends. 1 when logged in.
  int relogin();
  // The close query: 1 keeps the program running, 0 lets it end.
  int shutDown();
  int closeQuery() override { return shutDown(); }
  // Ends the user's work; `final` also deletes the user, the record and
  // the toolbar.
  virtual void endSession(bool final) = 0;
  // The allocator's out-of-memory handler; 1 to try again, 0 to let the
  // allocation fail (the program is ending).
  int lowMemory();
  void postedMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;

  // --- accessors and services ------------------------------------------------
  const VString& userName() const { return loggedUser_.name(); }
  const VString& penName() const { return loggedUser_.penName(); }
  // Whether the logged-in user is the current server's supervisor.
  int isSupervisor() const { return servers_.supervises(loggedUser_.user()) ? 1 : 0; }
  TEditTextFormat* commentFont() const { return loggedUser_.commentFont(); }
  Tree* topicTree() const { return topics_.tree(); }
  // The servers (services/): the frame owns the server from now on; the
  // first one is the home server. Null is ignored.
  void addServer(std::unique_ptr<Server> server);
  Server* findServer(const VString& id) const { return servers_.find(id); }
  void selectServer(const VString& id) { servers_.select(id); }
  std::unique_ptr<VOrdCollect> allUserEntries() const;
  Conference* findLoadedConf(const CHandle& handle) const { return topics_.find(handle); }
  // The topic the mail gateway is storing a comment into or sending one
  // from, while it does; null otherwise. Not owned.
  Conference* mailTopic() const { return mailTopic_; }
  void setMailTopic(Conference* topic) { mailTopic_ = topic; }
  // The live-object provider the mail gateway binds into the comments it
  // converts: opens (or, without a handle, makes) the object's stream in
  // the mail topic; 1, or 0 without a mail topic.
  int mailStreamProvider(std::int32_t context, const TSHandle* handle, std::unique_ptr<TLiveObject>& live);
  // A topic found by name: one of the loaded topics (the frame's), or a
  // fresh one that the holder owns. Empty when none was found.
  struct FoundConference {
    Conference* topic = nullptr;
    std::unique_ptr<Conference> owned;
    explicit operator bool() const { return topic != nullptr; }
  };
  // Only topics the user may open are found: a private topic of which the
  // user is no member is not found by name.
  FoundConference findConferenceByName(const VString& name);
  // Opens the topic's window, at the comment when it is not negative;
  // with `restore` a minimised frame is restored. 1 when shown.
  int openTopic(Conference* topic, std::int32_t comment, bool restore);
  // Opens each topic, with a progress box and Stop for more than one.
  void openTopics(std::unique_ptr<VOrdCollect> topics);
  // The next loaded topic with new comments after the given one (null:
  // from the start), topics on hold last; null when there is none.
  Conference* nextUpdated(Conference* topic);
  // The frame came back from its icon: with the user's option the next
  // updated topic opens when a window without conversation is active.
  void restoredFromMinimised();
  // Opens the next updated topic after the active topic window's; with
  // `restore` a minimised frame is restored.
  void openNextUpdated(bool restore = false);
  // The topic's children in the user's tree (not owned by the collection);
  // with Joined Only a child not joined gives its own visible children.
  // Null when there are none.
  std::unique_ptr<VOrdCollect> visibleChildren(const Conference* topic) const;
  void refreshTopicViews(bool reload);
  // The address without the tail it shares with the login name, cut at
  // the first at sign of the difference; null for an empty address.
  std::unique_ptr<VString> trimAddress(const VString& address) const;
  Server* server() const { return servers_.home(); }
  Server* currentServer() const { return servers_.current(); }
  const TServers& serverList() const { return servers_; }

  // Asks the window whether it may close and deletes it when it agrees;
  // 1 when closed.
  int closeTopicWindow(TTopicWindow* window);
  // The outcomes of making a subtopic.
  enum : int { kTopicCreated = 0, kTopicRemoved = 1, kTopicNameUsed = 2, kTopicFailed = 3 };
  // Makes the subtopic with the user as its member and, with `open`,
  // opens it and shows its information; a cancelled information removes
  // the new topic again.
  int createTopic(const VString& name, Conference* parent, ConfManager* manager, bool open);
  // Recomputes the topic's new-items state for the user.
  void updateConfState(Conference* topic, bool notify);
  void conferenceChanged(Conference* topic);
  void showUpdateCounts();
  std::unique_ptr<ConfData> getConfUserRec(const CHandle& topic, bool create);
  int putConfUserRec(const ConfData& record);
  // Makes the index job of a comment this workstation added.
  void startIndexing(Conference* topic, std::int32_t comment);
  // The progress method of every job; 100 means the job finished.
  void taskProgress(CBkTask* job, std::int32_t percent);
  // The job list (jobs/): jobs are not the frame's; addJob counts one
  // running.
  void addJob(CBkTask* job) { jobs_.add(job); }
  const std::vector<CBkTask*>& jobs() const { return jobs_.jobs(); }
  int jobCount() const { return jobs_.count(); }
  void pumpJobs() { jobs_.pump(); }

  int saveStatus(bool force);
  // Every loaded topic (or those of the list), only those with new
  // comments when asked; with a text in the progress box.
  void refreshConfStates(const std::vector<Conference*>* list, const VString* text, bool updatedOnly);
  // The progress box (services/).
  void openProgress(const VString& text, bool* stop, bool withPercent) {
    progress_.open(neighbours_.dialogs, this, text, stop, withPercent);
  }
  void closeProgress() { progress_.close(); }
  // Whether Stop was pressed; 0 without a box.
  int setProgress(int percent, const VString* text) { return progress_.set(percent, text); }
  TProgressBox* progressBox() const { return progress_.box(); }
  // The first loss of the file server: its message and the suspended
  // state. The suspended flag.
  int connectionLost();
  bool isSuspended() const;
  // Ends the wait cursor and refreshes the caption.
  void endWait();
  void beep();
  std::unique_ptr<VOrdCollect> defaultToolbarButtons();
  // A button that opens the topic, on a door in the topic's colour.
  std::unique_ptr<TGraphicButton> makeConfButton(Conference& topic);
  // The toolbar's drops of topics: a graphic that stands for a topic (its
  // handle or the topic) is accepted and remembered until it is dropped or
  // the drag leaves; the drop puts the topic's button where it fell and
  // stores the user's record. 1 accepted or dropped, 0 not.
  int acceptConfDrop(TMoveableGraphic* graphic);
  int dropConfButton(TMoveableGraphic* graphic, int x, int y);
  void clearConfDrop();
  // The topics the user picks from the tree; none without a picker.
  std::vector<CHandle> pickTopics(VWindow* owner, const VString& title, const VString& filter);
  void bindButtons(VOrdCollect* buttons);
  int setConferenceManager(VObject* topic, ConfManager* manager);
  long systemMessage(const VEvent& event) override;

  // Whether the user counts as idle: more than 2 seconds since the last
  // input; looking at the input first counts waiting input as now.
  bool isIdle(bool lookAtInput);
  // The timer's pause around commands (timer/); pauses nest.
  void pauseTimer();
  void resumeTimer();
  // Announces new comments or clears the announcement.
  void showUpdateState();
  void announceUpdates();
  void clearUpdates();
  // Rebuilds the user's tree of one server from what the user may open.
  void rebuildTopicTree(Server& server);

  // --- the timer and the poll -------------------------------------------------
  // The timer's client: the periodic work of one 500 ms tick.
  void timerTick();
  // Polls every server's change log now; non-zero when new comments came
  // to a joined topic.
  int checkUpdates();
  // One step of the minimised icon's animation while updates wait.
  void animateIcon();
  // Set by the mail gateway: whether the PostMaster is on, and its interval.
  void setPostMaster(bool on, int minutes);
  TTimerState& timerState();
  bool isPolling() const;
  bool pollCaption() const;
  // --- other programs --------------------------------------------------------
  // The part that answers them (dde/).
  int ddeRequest(VDde& conversation);
  VDdeServer* ddeServer() const;

  // --- in-place objects and the application interface -----------------------
  void activateApp(bool active) override;
  void setActiveItem(void* item) override;
  void enableModeless(bool enable) override;
  void* containerMenus() override { return nullptr; }
  void* fileMenu() override;
  void* windowMenu() override;
  void* menuBar() override;
  void showSharedMenu(const OleSharedMenu* menu) override;
  void setBorderSpace(const TBorderWidths* widths) override;
  void* windowHandle() override { return static_cast<VWindow*>(this); }
  void getBorder(TRect& rectangle) override;
  void setObjectUIActive(bool active, bool layOut) override;
  void* mdiClient() override;
  void setTitle(const VString* text) override;
  // The frame's activation, passed on to the active topic window.
  void activate(bool active) override;
  int activated();

  // --- layout and painting ------------------------------------------------------
  void resized(int width, int height) override;
  // The picture the minimised frame shows: the icon on its background.
  std::unique_ptr<TBitMap> minimisedPicture() const;
  void paint();

  // --- state ------------------------------------------------------------------
  TTopicWindow* activeTopicWindow() const;
  std::vector<TTopicWindow*> topicWindows() const;
  TUser* user() const { return loggedUser_.user(); }
  CUserData* userRecord() const { return loggedUser_.record(); }
  // The logged-in user by itself (login/).
  const TLoggedUser& loggedUser() const { return loggedUser_; }
  const std::vector<Conference*>& loadedConfs() const { return topics_.list(); }
  TLoadedTopics& loadedTopics() { return topics_; }
  const TLoadedTopics& loadedTopics() const { return topics_; }
  const std::vector<std::unique_ptr<Server>>& servers() const { return servers_.list(); }
  TStatusBar* statusBar() const { return statusBar_.get(); }
  TToolbar* toolbarView() const { return toolbar_.get(); }
  TStickersWindow* stickersWindow() const { return stickers_.get(); }
  VPopupMenu* supervisorMenu() const;
  VPopupMenu* topicMenu() const;
  VPopupMenu* editMenu() const;
  VPopupMenu* searchMenu() const;
  VPopupMenu* viewMenu() const;
  VPopupMenu* environmentMenu() const;
  VPopupMenu* optionsMenu() const;
  VPopupMenu* moderatorMenu() const;
  VPopupMenu* helpMenu() const;
  TFrameMenus* commandMenus() const { return commandMenus_.get(); }
  VTimer& frameTimer();
  int pauseCount() const;
  bool isShuttingDown() const;
  bool isInLogin() const;
  bool isUpdated() const { return updated_; }
  bool isStatusDirty() const;
  void setStatusDirty(bool dirty);
  // The in-place part's (inplace/).
  bool isInPlaceActive() const;
  const VString& titleText() const;
  const TBorderWidths& borderSpace() const;
  int iconFrame() const { return iconFrame_; }
  void setIconFrame(int frame) { iconFrame_ = frame & 3; }
  const VString& topicFilter() const { return topics_.filter(); }
  const VIcon& logoIcon(int n) const { return logoIcons_[static_cast<std::size_t>(n)]; }
  // The search parameters, made by the first Search command; null before.
  CSearchData* searchData() const { return searchData_.get(); }

  virtual void updateCaption() = 0;
  virtual void chime() = 0;

 protected:
  friend class CTopViewSub;
  friend class TPoll;
  friend class TLogin;
  friend class TShutdown;
  // Shows the text as the caption while the frame is busy.
  void showBusyCaption(std::uint16_t text);
  VString textOfId(std::uint16_t id) const;
  // Writes the user's record with the parts, the frame's tree lent to the
  // record's joined-topic part meanwhile; the store's code.
  int putUserWithTree(int parts);
  void placeInPlaceClient(int width, int height);
  // The frame's place on the screen as the user's record keeps it.
  CUserData::Rect placement() const;
  // A command of a later build: refuses with a beep.
  int notBuiltYet();
  // The Edit menu's command on the focused edit line or the current
  // editor; the paused form for those that pause the timer.
  int runEditCommand(VEditCommand command);
  int runPausedEditCommand(VEditCommand command);
  // The current editor when it takes the OLE commands; null otherwise.
  void* oleEditor() const;
  // Gives the timer its client and starts it (the end of a login).
  void startTimer();
  // Opens the loaded topics of the handles, skipping those gone.
  void openChosen(const std::vector<CHandle>& handles);

  Neighbours neighbours_;
  std::unique_ptr<TFrameMenus> commandMenus_;
  std::unique_ptr<TStickersWindow> stickers_;
  std::array<VIcon, 4> logoIcons_;
  int iconFrame_ = 0;
  TLoadedTopics topics_;
  bool updated_ = false;
  TLoggedUser loggedUser_;
  std::unique_ptr<TFrameTimer> timer_;
  TServers servers_;
  Conference* mailTopic_ = nullptr;
  VString statusText_;
  std::unique_ptr<TShutdown> shutdown_;
  std::unique_ptr<TToolbar> toolbar_;
  std::unique_ptr<TFrameInPlace> inPlace_;
  std::unique_ptr<TLogin> login_;
  TProgress progress_;
  std::unique_ptr<TUserStatus> status_;
  TJobList jobs_;
  std::unique_ptr<TStatusBar> statusBar_;
  std::unique_ptr<TPoll> poll_;
  std::unique_ptr<CSearchData> searchData_;
  std::unique_ptr<TSearchWindow> searchWindow_;
  std::unique_ptr<TFramePrinter> printing_;
  std::unique_ptr<TDdeService> dde_;
  bool wasMinimised_ = false;
  // The graphic of a topic drag the toolbar accepted, and its topic.
  TMoveableGraphic* confDropObject_ = nullptr;
  std::unique_ptr<CHandle> confDropHandle_;
};

class CTopViewSub : public CTopView {
  V_CLASS(CTopViewSub);

  CTopViewSub();
  ~CTopViewSub() override;

  void setUp();
  void buildMenus();
  void buildSupervisorMenu();
  void bindAccelerators();
  void updateCaption() override;
  // The menu's state by the rules of its items.
  void menuOpening(VPopupMenu* menu) override;
  void updateMenus(VPopupMenu* menu);
  void moved() override;
  void windowStateChanged() override;
  void endSession(bool final) override;
  void chime() override;
  void createToolbar();
  std::unique_ptr<TGraphicButton> makeStandardButton(int number);
  void runButtonCommand(TGraphicButton* button);
  void runScript(const VString& text);
  // The script that opens the topic of that name, as topic buttons run it.
  static VString openTopicScript(const VString& name);
  // Shows the topic windows' subtopics as panels (1) or a gallery (0),
  // with pictures; 1.
  int setEnvironment(int kind);
  int togglePollCaption();
  // The poll of every server's change log; non-zero when new comments came
  // to a joined topic. A poll asked for while one runs is owed instead.
  int pollUpdates();
  // Handles one change-log record of the server: 1 refresh the topic
  // windows, 2 the topic structure changed, 4 new comments arrived.
  int databaseMessage(const ConfLog& record, Server& server);

  // The network user name, upper-cased; null when there is none.
  static std::unique_ptr<VString> networkUserName();
};

// The main frame, null until the program makes it.
extern CTopViewSub* gFrame;
