// Verifies the login against real database directories: the network name
// tried first with an empty password, the login dialog's attempts, account
// creation, wrong passwords, the pen name, the first run's supervisor, the
// user's environment restored from the records, a record that cannot be
// read, the toolbar's style, the supervisor test and logging in again.
#include <gtest/gtest.h>

#include <QTest>

#include "foundation/tree.h"
#include "foundation/tstring.h"
#include "frame/toolbar/ttoolbar.h"
#include "frame/tstatusbar.h"
#include "platform/views/kernel/vmenu.h"
#include "platform/win/winstring.h"
#include "store/directory/tdirectory.h"
#include "store/directory/tuser.h"
#include "store/topics/cappend.h"
#include "store/manager/confmgrfuncctree.h"
#include "store/records/cuserbig.h"
#include "store/records/cuserconfs.h"
#include "store/records/cuserquick.h"
#include "store/records/cuserdata.h"
#include "tests/frame/framedoubles.h"

namespace {

using namespace frame_test;

// Expected texts are looked up by resource number, so the tests hold whatever wording the string
// table carries.
std::string text(std::uint16_t id) { return resString(id); }
// Uses the resource as a format: filled(517, "BOB") is string 517 with BOB put into it, as the box
// should show it.
std::string filled(std::uint16_t id, const std::string& with) { return wsprintf(1024, resString(id), with); }

// Fixture for tests that call login themselves: each arranges accounts, queued dialog answers and
// box answers first, then logs in and compares what was shown and what was stored.
class LoginTest : public FrameOnDatabase {
 protected:
  void SetUp() override { start(false); }
  // The tests with a table call this at the start of each case. They compare whole lists of boxes
  // and dialogs afterwards, so nothing of an earlier case may be left in them.
  void restart() { FrameOnDatabase::restart(false); }
  // Reached through server at each call rather than kept, because restarting or reopening puts
  // another server in its place.
  ConfManager& manager() { return *server->manager(); }
  TDirectory& directory() { return *server->directory(); }
  // An account with its record, and a password when one is given.
  void addAccount(const std::string& name, const std::string& password = "") {
    // getUser gives an entry for a name that is new to the directory, while the tests use
    // findEntry to look up one that should exist already. A failing ASSERT in this helper leaves
    // only the helper, not the test that called it.
    std::unique_ptr<TUser> user = directory().getUser(VString(name));
    ASSERT_TRUE(user);
    std::unique_ptr<CUserData> record = manager().addUser(*user);
    ASSERT_TRUE(record);
    // With this flag on, the login stops to ask for a pen name and needs a queued answer. Accounts
    // made here log in without one.
    record->setAskPenName(false);
    if (!password.empty()) {
      ASSERT_TRUE(record->setPassword(password));
    }
    // The login works from the stored record, so the flag and the password count only once the
    // record is put back; 0 means it was written.
    ASSERT_EQ(manager().putUser(record.get(), 0), 0);
  }
};

// Makes the doubles' topic windows and notes the topics in opening order.
class WindowMaker : public TTopicWindowMaker {
 public:
  // The name is noted as the window is requested, so opened keeps the order of the requests. The
  // remaining arguments do not matter to these tests and stay unnamed.
  TTopicWindow* makeTopicWindow(CTopView& frame, Conference& topic, const VString&, bool, bool, std::int32_t) override {
    opened.push_back(topic.name().str());
    return new TopicWindow(frame, &topic, false);
  }
  // Grows over the fixture's whole life; a test with several cases has to clear it for each.
  std::vector<std::string> opened;
};

// The same login with one neighbour more: the base's set is taken as it is and only topicWindows
// is filled in, with a plain pointer to the fixture's own maker.
class LoginWithWindowsTest : public LoginTest {
 protected:
  CTopView::Neighbours neighbours() override {
    CTopView::Neighbours n = LoginTest::neighbours();
    n.topicWindows = &maker;
    return n;
  }
  WindowMaker maker;
};

// The first argument of login tells whether the network name is proposed. TESTER has no password
// here, so the silent first attempt succeeds and the only question left is the pen name. The rest
// checks what a first login builds: status tree, root topic, supervisor menu and toolbar.
TEST_F(LoginTest, TheNetworkNameWithoutAPasswordLogsInAndTheFirstLoginBuildsTheStatus) {
  dialogs.answers = {std::string("Tess")};
  ASSERT_EQ(frame->login(1, 0), 1);
  EXPECT_TRUE(dialogs.shownLogins.empty()) << "no dialog";
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(frame->userName().str(), "TESTER");
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].prompt, text(516));
  EXPECT_EQ(dialogs.asked[0].title, "TESTER");
  EXPECT_EQ(dialogs.asked[0].initial, "TESTER") << "the pen name starts as the login name";
  EXPECT_EQ(frame->penName().str(), "Tess");
  // Answering the question switches it off in the record, which is why a second session does not
  // ask again.
  EXPECT_FALSE(frame->userRecord()->getAskPenName());
  // The record held no tree: the status is built, with the first-run text.
  ASSERT_FALSE(dialogs.log.progressTexts.empty());
  EXPECT_EQ(dialogs.log.progressTexts.front(), text(311));
  // Back at zero: a progress display that was opened has been closed again.
  EXPECT_EQ(dialogs.log.progressOpen, 0);
  ASSERT_EQ(frame->loadedConfs().size(), 1u);
  EXPECT_EQ(frame->loadedConfs()[0]->name().str(), "HOME");
  EXPECT_TRUE(frame->loadedConfs()[0]->status & kConfJoined) << "the user joins the root topic";
  EXPECT_EQ(frame->loadedConfs()[0]->manager(), server->manager());
  EXPECT_NE(frame->supervisorMenu(), nullptr);
  EXPECT_EQ(frame->menus()->at(6), frame->supervisorMenu()) << "after Moderator, before Window";
  EXPECT_EQ(dialogs.log.stickers, 1);
  ASSERT_NE(frame->toolbarView(), nullptr);
  EXPECT_EQ(frame->toolbarView()->buttonCount(), 13) << "the default buttons";
  EXPECT_EQ(mail.starts, 1);
  EXPECT_TRUE(mail.runs.empty()) << "the PostMaster is off";
  EXPECT_FALSE(frame->isInLogin());
  EXPECT_TRUE(frame->isVisible());
}

// The attempts of the login loop: the first with the proposed name and no
// password, then the dialog's.
TEST_F(LoginTest, AttemptsOfTheLoginLoop) {
  // One case is a script and its outcome: logins are the dialog's answers in order, with nullopt
  // for a cancelled dialog, and boxAnswers are the replies to message boxes. shown has one entry
  // for each dialog expected, so its size also checks how often the dialog came back.
  struct Case {
    const char* name;
    bool networkName;
    bool allowCreation;
    std::vector<std::optional<Dialogs::Login>> logins;
    std::vector<int> boxAnswers;
    int result;
    const char* loggedIn;               // login name, or "" when nobody
    std::vector<std::string> messages;  // box texts, in order
    std::vector<Dialogs::Login> shown;  // what each dialog opened with
  };
  std::string wrong = text(2530);
  // Traced for "wrong password in the dialog": nothing is proposed, so the first dialog opens
  // empty; ANNA with "wrong" brings string 2530; the second dialog opens with ANNA and no
  // password, and "Secret" matches the stored SECRET because case is ignored. With creation off an
  // unknown name brings the dialog back, as BOB in upper case, but declining the creation question
  // ends the login after one dialog.
  const Case cases[] = {
      {"wrong password first silent, then right",
       true,
       false,
       {Dialogs::Login{"anna", "secret"}},
       {},
       1,
       "ANNA",
       {},
       {{"TESTER", ""}}},
      {"wrong password in the dialog",
       false,
       false,
       {Dialogs::Login{"ANNA", "wrong"}, Dialogs::Login{"anna", "Secret"}},
       {},
       1,
       "ANNA",
       {wrong},
       {{"", ""}, {"ANNA", ""}}},
      {"unknown name, no creation",
       false,
       false,
       {Dialogs::Login{"bob", ""}, std::nullopt},
       {},
       0,
       "",
       {filled(2520, "BOB")},
       {{"", ""}, {"BOB", ""}}},
      {"unknown name, creation declined",
       false,
       true,
       {Dialogs::Login{"bob", ""}},
       {IDNO},
       0,
       "",
       {filled(517, "BOB")},
       {{"", ""}}},
      {"unknown name, account made",
       false,
       true,
       {Dialogs::Login{"bob", "pw"}},
       {IDYES},
       1,
       "BOB",
       {filled(517, "BOB")},
       {{"", ""}}},
      {"dialog cancelled", false, false, {std::nullopt}, {}, 0, "", {}, {{"", ""}}},
  };
  for (const Case& c : cases) {
    restart();
    addAccount("ANNA", "SECRET");
    manager().setAllowUserCreation(c.allowCreation);
    // The supervisor's account gets a password, so the network name fails.
    std::unique_ptr<TUser> tester = directory().findEntry(VString("TESTER"));
    // Without this password TESTER would log in silently, as in the test above, and the case that
    // proposes the network name would never reach its dialog.
    std::unique_ptr<CUserData> record = manager().getUser(tester->id(), 0, nullptr);
    record->setPassword("HIDDEN");
    manager().putUser(record.get(), 0);
    for (int answer : c.boxAnswers) boxes.answer(answer);
    dialogs.logins.assign(c.logins.begin(), c.logins.end());
    // Meant for the newly made account; ANNA's record has the pen name question switched off.
    dialogs.answers = {std::string("Pen")};
    EXPECT_EQ(frame->login(c.networkName ? 1 : 0, 0), c.result) << c.name;
    EXPECT_EQ(frame->userName().str(), c.loggedIn) << c.name;
    EXPECT_EQ(boxTexts(), c.messages) << c.name;
    // Must be an ASSERT: the loop below indexes shownLogins by the expected size.
    ASSERT_EQ(dialogs.shownLogins.size(), c.shown.size()) << c.name;
    for (std::size_t i = 0; i < c.shown.size(); ++i) {
      EXPECT_EQ(dialogs.shownLogins[i].name, c.shown[i].name) << c.name << " dialog " << i;
      EXPECT_EQ(dialogs.shownLogins[i].password, "") << c.name << ": the password is cleared";
    }
  }
}

// A record that is there but cannot be read whole is never replaced by a
// new one: the user's topics, preferences and toolbar stay as stored.
TEST_F(LoginTest, ARecordThatCannotBeReadIsNeverReplaced) {
  // Creation is allowed on purpose. Were the damaged record taken for a missing one, the login
  // would be free to make a new account over it.
  manager().setAllowUserCreation(true);
  addAccount("ANNA");
  std::unique_ptr<TUser> anna = directory().findEntry(VString("ANNA"));
  std::unique_ptr<CUserData> stored = manager().getUser(anna->id(), 0, nullptr);
  // A recognisable value: finding 77 again after the login shows that the stored record was not
  // replaced by a fresh one.
  stored->setPollSeconds(77);
  ASSERT_EQ(manager().putUser(stored.get(), 0), 0);
  // Its quick part is lost.
  ASSERT_EQ(
      server->database()->del(ConfMgrFuncCtree::kUserKey, ConfMgrFuncCtree::kUserFile, userRecordKey(anna->id(), 'Q')),
      0);
  // The first answer meets the damaged record; the second cancels the dialog that comes back,
  // which is what ends the login with 0.
  dialogs.logins = {Dialogs::Login{"anna", ""}, std::nullopt};
  EXPECT_EQ(frame->login(0, 0), 0);
  // The whole list is compared, so this also shows that the question about making an account,
  // string 517, was not asked.
  EXPECT_EQ(boxTexts(), std::vector<std::string>{filled(2565, "ANNA")});
  EXPECT_EQ(dialogs.shownLogins.size(), 2u) << "the dialog comes back";
  std::unique_ptr<CUserData> after = manager().getUser(anna->id(), 0, nullptr);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->pollSeconds(), 77);
  EXPECT_TRUE(manager().getUBig(anna->id())) << "the toolbar part is still there";
  EXPECT_FALSE(manager().getUQuick(anna->id())) << "nothing was written in its place";
}

TEST_F(LoginTest, TheAccountsNameIsFoundWhateverItsCase) {
  addAccount("ANNA", "SECRET");
  dialogs.logins = {Dialogs::Login{"aNnA", "sEcReT"}};
  // With an empty network name login(1, 0) has nothing to propose, so the dialog's answer is the
  // first attempt.
  NetworkUser nobody{""};
  EXPECT_EQ(frame->login(1, 0), 1);
  EXPECT_EQ(frame->userName().str(), "ANNA");
  EXPECT_EQ(frame->supervisorMenu(), nullptr) << "ANNA is no supervisor";
}

TEST_F(LoginTest, CancellingThePenNameEndsTheLogin) {
  dialogs.answers = {std::nullopt};
  EXPECT_EQ(frame->login(1, 0), 0);
  // Giving up midway leaves the frame in its login state; a login that completes clears it, as the
  // first test checks.
  EXPECT_TRUE(frame->isInLogin());
}

TEST_F(LoginTest, ALostDatabaseEndsTheLoginWithItsMessage) {
  server->database()->setUnusable(true);
  EXPECT_EQ(frame->login(1, 0), 0);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  // The box is recognised by the message number within its text, not by the whole text as
  // elsewhere.
  EXPECT_NE(boxes.boxes[0].text.find("2548"), std::string::npos) << boxes.boxes[0].text;
  EXPECT_EQ(frame->user(), nullptr);
}

// A database whose supervisor is the placeholder: the supervisor options
// run first; cancelled, the placeholder comes back for the next start.
TEST_F(LoginTest, TheFirstRunSetsUpTheSupervisor) {
  // result and supervisor are independent. In the last case the options are confirmed, so
  // SUPERVISOR is kept and has an account, yet the login returns 0 because nobody is proposed and
  // the dialog is cancelled.
  struct Case {
    const char* name;
    std::string network;
    bool confirm;
    int result;
    const char* supervisor;
  } cases[] = {
      {"cancelled", "tester", false, 0, CTopView::kPlaceholderSupervisor},
      {"confirmed with the network name", "tester", true, 1, "TESTER"},
      {"confirmed without a network name", "", true, 0, "SUPERVISOR"},
  };
  for (const Case& c : cases) {
    restart();
    NetworkUser user{c.network};
    ASSERT_EQ(server->setSupervisorId(VString(CTopView::kPlaceholderSupervisor)), 0);
    // A name is stored beforehand so that the empty one seen by the options dialog proves it was
    // cleared, not merely never set.
    ASSERT_EQ(server->setCompanyName(VString("Acme")), 0);
    std::string seenSupervisor, seenCompany;
    // Reads the server while the supervisor options are open, since the values may change once
    // they close: after a cancel the placeholder is back. The network name "tester" is seen here
    // as TESTER.
    dialogs.onSupervisor = [&](Server& s, ConfManager&) {
      seenSupervisor = s.supervisorId().str();
      seenCompany = s.companyName().str();
    };
    dialogs.supervisorAnswer = c.confirm;
    dialogs.answers = {std::string("Pen")};
    // Without a network name nobody is proposed: the dialog is cancelled.
    dialogs.logins = {std::nullopt};
    EXPECT_EQ(frame->login(1, 0), c.result) << c.name;
    EXPECT_EQ(dialogs.supervisorRuns, 1) << c.name;
    EXPECT_EQ(seenSupervisor, c.network.empty() ? "SUPERVISOR" : "TESTER") << c.name;
    EXPECT_EQ(seenCompany, "") << c.name << ": the company name is asked again";
    ASSERT_FALSE(boxes.boxes.empty()) << c.name;
    EXPECT_EQ(boxes.boxes[0].text, text(310)) << c.name;
    EXPECT_EQ(boxes.boxes[0].caption, text(322)) << c.name;
    EXPECT_EQ(server->supervisorId().str(), c.supervisor) << c.name;
    if (c.confirm) {
      EXPECT_TRUE(directory().findEntry(server->supervisorId())) << c.name << ": the supervisor's account";
    }
  }
}

// What the first session leaves in the records comes back at the next.
TEST_F(LoginTest, TheUsersEnvironmentComesBackFromTheRecords) {
  dialogs.answers = {std::string("Tess")};
  ASSERT_EQ(frame->login(1, 0), 1);
  // The frame is brought to its normal state first, so that the numbers set next describe its
  // normal placement.
  frame->showNormal();
  frame->setGeometry(40, 50, 500, 400);
  // Lets the pending window events run, so the frame has taken its new place before the session
  // ends.
  QTest::qWait(20);
  frame->userRecord()->setStickersShown(false);
  frame->userRecord()->setStatusBarShown(false);
  frame->endSession(true);
  // The old frame goes before the same database is opened again below, so the second session has
  // only the records to go by.
  frame.reset();

  frame = std::make_unique<CTopViewSub>();
  frame->setNeighbours(neighbours());
  std::unique_ptr<ServerFunc> again = std::make_unique<ServerFunc>((dir / "QORVCT.CFG").string());
  // Taken before the move: addServer receives the ownership, and server is a plain pointer that
  // manager() and directory() go through.
  server = again.get();
  frame->addServer(std::move(again));
  dialogs.log.progressTexts.clear();
  ASSERT_EQ(frame->login(1, 0), 1);
  // asked is not cleared between the sessions, so the one entry is the first login's question.
  EXPECT_EQ(dialogs.asked.size(), 1u) << "no second pen name question";
  EXPECT_TRUE(dialogs.log.progressTexts.empty()) << "the tree comes from the record";
  ASSERT_EQ(frame->loadedConfs().size(), 1u);
  EXPECT_EQ(frame->loadedConfs()[0]->manager(), server->manager()) << "bound to the server's manager";
  int x, y, w, h;
  frame->getGeometry(x, y, w, h);
  EXPECT_EQ(x, 40);
  EXPECT_EQ(y, 50);
  EXPECT_EQ(w, 500);
  EXPECT_FALSE(frame->userRecord()->getStickersShown());
  EXPECT_FALSE(frame->statusBar()->isVisible());
  EXPECT_EQ(frame->toolbarView()->buttonCount(), 13);
}

TEST_F(LoginTest, TheStartModeOutranksTheSavedPlacement) {
  dialogs.answers = {std::string("Tess")};
  ASSERT_EQ(frame->login(1, CTopView::kStartMaximised), 1);
  // The qualified name calls VWindow's own isZoomed, past any override in the frame's classes.
  EXPECT_TRUE(frame->VWindow::isZoomed());
}

// The style follows the toolbar options as the toolbar dialog sets them:
// without text, pictures alone whatever the picture option says.
TEST_F(LoginTest, TheToolbarStyleFollowsTheTextAndPictureOptions) {
  struct Case {
    bool text, pictures;
    int style;
  } cases[] = {{false, false, 0}, {false, true, 0}, {true, false, 1}, {true, true, 2}};
  for (const Case& c : cases) {
    restart();
    std::unique_ptr<TUser> tester = directory().findEntry(VString("TESTER"));
    std::unique_ptr<CUserData> record = manager().getUser(tester->id(), 0, nullptr);
    // The options go into the stored record before the login, because the toolbar is built from it
    // there.
    record->setToolbarText(c.text);
    record->setToolbarPictures(c.pictures);
    record->setAskPenName(false);
    manager().putUser(record.get(), 0);
    ASSERT_EQ(frame->login(1, 0), 1);
    EXPECT_EQ(frame->toolbarView()->style(), c.style) << c.text << c.pictures;
  }
}

// With the user's option the login opens the next topic with new comments
// after the root topic's window, and a minimised frame comes back for it.
TEST_F(LoginWithWindowsTest, TheNextUpdatedTopicOpensWithTheUsersOption) {
  struct Case {
    const char* what;
    bool option;
    int startMode;
    std::vector<std::string> opened;
    bool minimised;
  } cases[] = {
      {"without the option", false, 0, {"HOME"}, false},
      {"with the option", true, 0, {"HOME", "News"}, false},
      {"without the option, started minimised", false, CTopView::kStartMinimised, {"HOME"}, true},
      {"with the option, started minimised", true, CTopView::kStartMinimised, {"HOME", "News"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    maker.opened.clear();
    std::unique_ptr<TUser> tester = directory().findEntry(VString("TESTER"));
    std::unique_ptr<Conference> root = manager().getRootConf();
    // The user joins both topics but only News gets a comment, so opening News and not Lunch shows
    // that a topic without anything new is passed over.
    for (const char* name : {"Lunch", "News"}) {
      std::unique_ptr<Conference> topic = manager().createConf(VString(name), root.get(), VString("TESTER"));
      ASSERT_TRUE(topic);
      ASSERT_EQ(topic->addMember(*tester), 0);
      if (std::string(name) == "News") {
        auto comment = std::make_unique<CAppend>();
        // Written under another name than the user's, so that it counts as new to TESTER.
        comment->insertPart(CAppend::kAuthor, std::make_unique<VString>("ANNA"));
        ASSERT_GT(topic->addAppend(std::move(comment)), 0);
      }
    }
    std::unique_ptr<CUserData> record = manager().getUser(tester->id(), 0, nullptr);
    record->setShowNextUpdate(c.option);
    record->setAskPenName(false);
    ASSERT_EQ(manager().putUser(record.get(), 0), 0);
    ASSERT_EQ(frame->login(1, c.startMode), 1);
    EXPECT_EQ(maker.opened, c.opened);
    // Only the last case restores the frame: it starts minimised, and News opens. Opening the root
    // topic's window alone leaves it minimised, as the third case shows.
    EXPECT_EQ(frame->isIconic(), c.minimised);
  }
}

// Login names are kept in upper case; a supervisor ID may not be.
TEST_F(LoginTest, TheSupervisorTestIgnoresCase) {
  // Mixed case on purpose: the user logs in as TESTER, so an exact comparison with "Tester" would
  // find no supervisor.
  ASSERT_EQ(server->setSupervisorId(VString("Tester")), 0);
  dialogs.answers = {std::string("Pen")};
  ASSERT_EQ(frame->login(1, 0), 1);
  EXPECT_EQ(frame->isSupervisor(), 1);
  EXPECT_NE(frame->supervisorMenu(), nullptr);
}

TEST_F(LoginTest, LoggingInAgainAsksTheTopicWindowsFirst) {
  dialogs.answers = {std::string("Pen")};
  ASSERT_EQ(frame->login(1, 0), 1);
  auto* window = new TopicWindow(*frame, frame->loadedConfs()[0], false);
  window->refuseClose = true;
  // The refusal has to stop everything at the first step: the window is asked once, no dialog
  // appears, and user and window remain as they were.
  EXPECT_EQ(frame->relogin(), 0);
  EXPECT_EQ(window->closeQuestions, 1);
  EXPECT_EQ(frame->userName().str(), "TESTER") << "the user stays";
  EXPECT_EQ(frame->topicWindows().size(), 1u) << "the window with its comment stays open";
  EXPECT_TRUE(dialogs.shownLogins.empty());

  window->refuseClose = false;
  // ANNA has no password and no pen name question, so a single dialog answer completes the second
  // relogin.
  addAccount("ANNA");
  dialogs.logins = {Dialogs::Login{"anna", ""}};
  NetworkUser nobody{""};
  EXPECT_EQ(frame->relogin(), 1);
  EXPECT_EQ(frame->userName().str(), "ANNA");
  // From here on window must not be used: the frame has let go of it.
  EXPECT_TRUE(frame->topicWindows().empty());
  EXPECT_EQ(frame->supervisorMenu(), nullptr) << "the supervisor's menu went with the supervisor";
}

}  // namespace
