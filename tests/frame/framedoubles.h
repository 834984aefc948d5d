// What the frame's tests share: doubles of the dialogs, topic windows,
// editors, interpreter, mail and OLE objects the frame reaches through its
// interfaces, recording what they are asked and answering from a script;
// and a real database directory installed by the server.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "frame/jobs/cbktask.h"
#include "frame/neighbours/ttopicwindow.h"
#include "frame/window/ctopview.h"
#include "platform/win/winmsgbox.h"
#include "platform/sound/vsound.h"
#include "platform/win/winnet.h"
#include "store/server/server.h"
#include "store/topics/cappend.h"
#include "store/topics/conference.h"
#include "tests/support/modal.h"

namespace frame_test {

// What the progress boxes, the start-up box and the Stickers window saw.
struct WindowLog {
  std::vector<std::string> progressTexts;
  std::vector<int> percents;
  std::function<void(int)> onPercent;  // told of every percent shown
  int progressOpen = 0;                // boxes alive now
  int progressActivations = 0;
  bool stopPressed = false;
  std::vector<std::string> serversShown;
  int startupViews = 0;  // alive now
  std::vector<bool> stickersShown;
  std::vector<bool> stickersEnabled;
  int stickers = 0;  // alive now
};

class ProgressBox : public TProgressBox {
 public:
  ProgressBox(WindowLog& log, const VString& text) : log_(log) {
    ++log_.progressOpen;
    log_.progressTexts.push_back(text.str());
  }
  ~ProgressBox() override { --log_.progressOpen; }
  void setPercent(int percent) override {
    log_.percents.push_back(percent);
    if (log_.onPercent) log_.onPercent(percent);
  }
  void setText(const VString& text) override { log_.progressTexts.push_back(text.str()); }
  bool stopped() override { return log_.stopPressed; }
  void activate() override { ++log_.progressActivations; }

 private:
  WindowLog& log_;
};

class StartupView : public TStartupView {
 public:
  explicit StartupView(WindowLog& log) : log_(log) { ++log_.startupViews; }
  ~StartupView() override { --log_.startupViews; }
  void showServer(Server& server) override { log_.serversShown.push_back(server.companyName().str()); }

 private:
  WindowLog& log_;
};

class Stickers : public TStickersWindow {
 public:
  explicit Stickers(WindowLog& log) : log_(log) { ++log_.stickers; }
  ~Stickers() override { --log_.stickers; }
  void show(bool on) override { log_.stickersShown.push_back(on); }
  void enable(bool on) override { log_.stickersEnabled.push_back(on); }

 private:
  WindowLog& log_;
};

// The dialogs, answering from their scripts: a login answer of nullopt is
// Cancel, as is an input answer of nullopt; an empty script cancels.
class Dialogs : public TFrameDialogs {
 public:
  struct Login {
    std::string name, password;
  };
  bool login(VWindow*, VString& name, VString& password) override {
    shownLogins.push_back({name.str(), password.str()});
    if (logins.empty() || !logins.front()) {
      if (!logins.empty()) logins.pop_front();
      return false;
    }
    Login answer = *logins.front();
    logins.pop_front();
    name = VString(answer.name);
    password = VString(answer.password);
    return true;
  }
  std::unique_ptr<VString> ask(const VString& initial, const VString& title, VWindow*, const VString& prompt) override {
    asked.push_back({initial.str(), title.str(), prompt.str()});
    if (answers.empty()) return nullptr;
    std::optional<std::string> answer = answers.front();
    answers.pop_front();
    return answer ? std::make_unique<VString>(*answer) : nullptr;
  }
  bool supervisorOptions(VWindow*, Server& server, ConfManager& manager) override {
    ++supervisorRuns;
    if (onSupervisor) onSupervisor(server, manager);
    return supervisorAnswer;
  }
  std::unique_ptr<TStartupView> startupView(VWindow*) override { return std::make_unique<StartupView>(log); }
  std::unique_ptr<TProgressBox> progressBox(VWindow*, const VString& text, bool*, bool) override {
    return std::make_unique<ProgressBox>(log, text);
  }
  void about(VWindow*, Server* server) override { aboutBoxes.push_back(server); }
  void deleteExpired(VWindow*, ConfManager& manager) override { expiryRuns.push_back(&manager); }
  std::unique_ptr<TStickersWindow> stickers(CTopView&, CUserData&) override { return std::make_unique<Stickers>(log); }

  std::vector<Server*> aboutBoxes;
  std::vector<ConfManager*> expiryRuns;
  std::deque<std::optional<Login>> logins;
  std::vector<Login> shownLogins;
  struct Asked {
    std::string initial, title, prompt;
  };
  std::deque<std::optional<std::string>> answers;
  std::vector<Asked> asked;
  bool supervisorAnswer = true;
  int supervisorRuns = 0;
  std::function<void(Server&, ConfManager&)> onSupervisor;
  WindowLog log;
};

// A topic window of a loaded topic, found by handle through the frame.
class TopicWindow : public TTopicWindow {
 public:
  TopicWindow(CTopView& frame, Conference* topic, bool conversation = true)
      : TTopicWindow(&frame, topic ? topic->name() : VString("window"), false),
        frame_(frame),
        handle_(topic ? topic->handle() : CHandle()),
        conversation_(conversation) {}
  Conference* getConference() override { return frame_.findLoadedConf(handle_); }
  bool hasConversation() const override { return conversation_; }
  bool moderates() const override { return moderator; }
  int saveUpdate() override {
    ++saves;
    if (saveCounter) ++*saveCounter;
    if (saveResult == 0) modified = false;
    return saveResult;
  }
  bool isUpdateModified() override { return modified; }
  int freeMemory() override { return frees; }
  void refresh(bool reload) override { refreshes.push_back(reload); }
  void topicChanged(Conference& topic) override { changes.push_back(topic.name().str()); }
  void activateWindow(bool active) override { activations.push_back(active); }
  void updateConversation(bool force) override {
    conversationUpdates.push_back(force);
    if (onUpdate) onUpdate();
  }
  void setUpdated(bool on) override {
    updatedMarks.push_back(on);
    flashedWhenMarked.push_back(isFlashed());
  }
  void addPictureItem(Conference& topic) override { pictures.push_back(topic.name().str()); }
  void setPictureKind(bool panels) override { pictureKinds.push_back(panels); }
  // The comment being written: its texts, when there are any.
  std::unique_ptr<CAppend> takeUpdate(bool) override {
    if (pending.empty()) return nullptr;
    auto comment = std::make_unique<CAppend>();
    auto content = std::make_unique<VOrdCollect>();
    for (const std::string& text : pending) content->add(new VString(text));
    comment->insertPart(CAppend::kContent, std::move(content));
    return comment;
  }
  std::vector<std::string> pending;
  int closeQuery() override {
    ++closeQuestions;
    pausesAtClose.push_back(frame_.pauseCount());
    if (closeLog) closeLog->push_back(title().str());
    return refuseClose ? 1 : 0;
  }
  int sendUpdate() override {
    ++sends;
    if (onSend) onSend();
    return sendResult;
  }
  int newAppend() override { return ++newComments; }
  int deleteAppends() override {
    pausesAtDelete.push_back(frame_.pauseCount());
    return deleteResult;
  }
  std::int32_t lastSeen() const override { return seen; }
  void addUse() override { ++uses; }
  void release() override { --uses; }

  bool moderator = false;
  int uses = 0;  // taken by dialogs over the window and not yet released
  bool modified = false;
  int saves = 0;
  int* saveCounter = nullptr;  // outlives the window
  int saveResult = 0;          // non-zero: the store refused the save
  int frees = 0;
  bool refuseClose = false;
  int closeQuestions = 0;
  std::vector<int> pausesAtClose;                // the timer's pause count at each question
  std::vector<std::string>* closeLog = nullptr;  // outlives the window: titles in asking order
  int sends = 0;
  int sendResult = 1;
  std::function<void()> onSend;  // run inside each send
  int newComments = 0;
  int deleteResult = 1;
  std::vector<int> pausesAtDelete;
  std::int32_t seen = 0;  // the last comment number taken in
  std::vector<bool> refreshes;
  std::vector<std::string> changes;
  std::vector<bool> activations;
  std::vector<bool> conversationUpdates;  // forced or not
  std::vector<bool> updatedMarks;
  std::vector<bool> flashedWhenMarked;
  std::vector<std::string> pictures;
  std::vector<bool> pictureKinds;  // panels or not
  std::function<void()> onUpdate;  // run at each conversation update

 private:
  CTopView& frame_;
  CHandle handle_;
  bool conversation_;
};

class Scripts : public TFrameScripts {
 public:
  void runScript(CTopView& frame, const VString& text) override {
    run.push_back(text.str());
    titles.push_back(frame.title().str());
  }
  bool knowsKeyword(CTopView&, const VString& text) override {
    looked.push_back(text.str());
    return known;
  }
  std::vector<std::string> run;
  std::vector<std::string> titles;  // the frame's title while each ran
  std::vector<std::string> looked;
  bool known = true;
};

class Items : public TActiveItems {
 public:
  EditState editState(void*) override { return state; }
  void fillObjectMenu(void*, VPopupMenu&, int position) override { filled.push_back(position); }
  void letGo(void* item) override { lettingGo.push_back(item); }
  void releaseClipboardFile() override { ++releases; }
  // A copy of the texts chosen as the selection, when there are any.
  std::unique_ptr<VOrdCollect> copySelection(void*) override {
    if (selection.empty()) return nullptr;
    auto copy = std::make_unique<VOrdCollect>();
    for (const std::string& text : selection) copy->add(new VString(text));
    return copy;
  }
  std::vector<std::string> selection;
  int edit(void* item, VEditCommand command) override {
    edits.push_back({item, command});
    if (onEdit) onEdit();
    return editAnswer;
  }
  EditState state;
  struct Edit {
    void* item;
    VEditCommand command;
  };
  std::vector<Edit> edits;
  int editAnswer = 1;
  std::function<void()> onEdit;  // run at each command
  std::vector<int> filled;
  std::vector<void*> lettingGo;
  int releases = 0;
};

class Ole : public TFrameOle {
 public:
  explicit Ole(int answer = 0) : answer_(answer) {}
  ~Ole() override {
    if (onDestroy) onDestroy();
  }
  int createRootStorage() override {
    if (onStart) onStart();
    return answer_;
  }
  void openLog(const std::string& name) override {
    logs.push_back(name);
    logOpen = true;
  }
  void closeLog() override {
    ++closes;
    logOpen = false;
  }
  bool isLogOpen() override { return logOpen; }
  void appResized(int left, int top, int width, int height) override { resizes.push_back({left, top, width, height}); }
  void frameActivated(bool active) override { activations.push_back(active); }
  void freezeLiveObjects() override { ++freezes; }
  bool isOleEditor(void* item) override { return item && item == oleEditor; }
  int insertObject(void* item) override {
    inserts.push_back(item);
    return 1;
  }
  int pasteSpecial(void* item, int mode) override {
    specials.push_back({item, mode});
    return 1;
  }
  void* oleEditor = nullptr;  // the one item that holds OLE objects
  std::vector<void*> inserts;
  std::vector<std::pair<void*, int>> specials;
  std::vector<std::string> logs;
  int closes = 0;
  bool logOpen = false;
  std::function<void()> onStart, onDestroy;
  std::vector<TRect> resizes;  // left, top, width, height
  std::vector<bool> activations;
  int freezes = 0;

 private:
  int answer_;
};

class Mail : public TFrameMail {
 public:
  // Sets the frame's PostMaster state, as the gateway does.
  bool initPostMaster(CTopView& frame) override {
    ++starts;
    frame.setPostMaster(on, minutes);
    return on;
  }
  void processMail(int first, int second) override { runs.push_back({first, second}); }
  bool isPostMasterOn() const override { return on; }
  bool hasMailbox() const override { return mailbox; }
  bool isRunning() const override { return running; }
  // Keeps the subject and the texts of the items, and deletes them.
  int sendAsMail(CTopView&, const VString& subject, std::unique_ptr<VOrdCollect> items) override {
    Sent message{subject.str(), {}};
    for (std::size_t i = 0; items && i < items->count(); ++i) {
      auto* text = dynamic_cast<VString*>(items->at(i));
      message.items.push_back(text ? text->str() : "?");
    }
    if (items) items->deleteAll();
    sent.push_back(message);
    return sendAnswer;
  }
  void endOfWork() override { ++ends; }
  int postMasterOptions(CTopView&) override { return ++options, 1; }
  struct Sent {
    std::string subject;
    std::vector<std::string> items;
  };
  std::vector<Sent> sent;
  int sendAnswer = 1;
  bool running = false;
  bool on = false, mailbox = false;
  int minutes = 1;
  int starts = 0, ends = 0, options = 0;
  std::vector<std::pair<int, int>> runs;
};

// The network user name the tests run as.
class NetworkUser {
 public:
  explicit NetworkUser(std::string name) : previous_(setNetworkUserSource([name] { return name; })) {}
  ~NetworkUser() { setNetworkUserSource(previous_); }
  NetworkUser(const NetworkUser&) = delete;
  NetworkUser& operator=(const NetworkUser&) = delete;

 private:
  std::function<std::string()> previous_;
};

// The notifier's clock for one test, in milliseconds: it starts well after
// any input an earlier test made and moves when the test moves it, and by
// `step` at every look.
class NotifierClock {
 public:
  NotifierClock() : now(VNotifier::instance().lastInputTime() + 1000000) {
    VNotifier::instance().setClock([this] { return now += step; });
  }
  ~NotifierClock() { VNotifier::instance().setClock(nullptr); }
  NotifierClock(const NotifierClock&) = delete;
  NotifierClock& operator=(const NotifierClock&) = delete;

  std::int64_t now;
  std::int64_t step = 0;
};
// Posts the frame's background jobs and lets them run to their end, as
// the timer would; whether none is left.
inline bool finishJobs(CTopView& frame) {
  std::vector<CBkTask*> jobs = frame.jobs();
  for (CBkTask* job : jobs) job->post();
  for (int i = 0; i < 1000 && !frame.jobs().empty(); ++i) VNotifier::instance().waitYield(5);
  return frame.jobs().empty();
}

namespace fs = std::filesystem;

// A fresh database directory with the shipped parameter file.
inline fs::path freshDirectory(const std::string& tag) {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  fs::path dir = fs::temp_directory_path() /
                 ("frame-" + tag + "-" + std::to_string(::getpid()) + "-" + (test ? test->name() : "none"));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(fs::path(KONFERRA_SOURCE_DIR) / "resources" / "QORVCT.CFG", dir / "QORVCT.CFG");
  return dir;
}

// Installs a database in the directory: the creation question answered
// Yes, the supervisor's ID and the company name as given.
inline std::unique_ptr<ServerFunc> installServer(const fs::path& dir, const std::string& supervisor,
                                                 const std::string& company = "Acme") {
  ScriptedMessageBoxes boxes;
  boxes.answer(IDYES);
  answerInputBoxes({supervisor, company});
  return std::make_unique<ServerFunc>((dir / "QORVCT.CFG").string());
}

// A frame with every double as its neighbour, over a database directory
// installed for the network user TESTER, who is its supervisor. Tests that
// want something first do it before `start`.
class FrameOnDatabase : public ::testing::Test {
 protected:
  void SetUp() override { start(); }
  void TearDown() override {
    frame.reset();
    if (!dir.empty()) fs::remove_all(dir);
  }
  // The database, the frame and, when asked, the supervisor's login (pen
  // name "Tess").
  void start(bool logIn = true) {
    dir = freshDirectory("db");
    std::unique_ptr<ServerFunc> made = installServer(dir, "TESTER");
    ASSERT_EQ(made->status(), 0);
    server = made.get();
    beforeFrame();
    frame = std::make_unique<CTopViewSub>();
    frame->setNeighbours(neighbours());
    frame->addServer(std::move(made));
    if (!logIn) return;
    dialogs.answers = {std::string("Tess")};
    ASSERT_EQ(frame->login(1, 0), 1);
  }
  virtual void beforeFrame() {}
  virtual CTopView::Neighbours neighbours() {
    CTopView::Neighbours n;
    n.dialogs = &dialogs;
    n.scripts = &scripts;
    n.items = &items;
    n.mail = &mail;
    n.ole = &ole;
    return n;
  }
  // A fresh database and frame, for the next case of a table.
  void restart(bool logIn) {
    TearDown();
    dialogs = Dialogs();
    mail = Mail();
    boxes.boxes.clear();
    boxes.beeps.clear();
    start(logIn);
  }
  std::vector<std::string> boxTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : boxes.boxes) texts.push_back(box.text);
    return texts;
  }

  NetworkUser network{"tester"};
  // The chime plays into a buffer, never on the machine's device.
  BufferSoundDevice sound;
  fs::path dir;
  ScriptedMessageBoxes boxes;
  Dialogs dialogs;
  Scripts scripts;
  Items items;
  Mail mail;
  Ole ole;
  Server* server = nullptr;
  std::unique_ptr<CTopViewSub> frame;
};

}  // namespace frame_test
