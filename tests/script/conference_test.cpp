// Verifies the conference commands against a frame on a real database:
// each command calls its frame operation once, takes no arguments and
// leaves both result registers empty; OPENTOPIC finds the topic by name
// and shows it, or reports 2546 and lets the script go on; CHECKMAIL runs
// the PostMaster once, restarting it; EXIT ends the script once the frame
// agreed to close; an ordinary user's script reaches the commands of the
// supervisor and the moderator only to be refused; and a script is refused
// what the menus grey.
#include <gtest/gtest.h>

#include "foundation/terrormgr.h"
#include "frame/toolbar/tgraphicbutton.h"
#include "store/manager/confmanager.h"
#include "tests/frame/framedoubles.h"
#include "tests/script/recordinghost.h"

namespace {

using namespace frame_test;

// The program's interpreter over the frame, recording the operations it
// calls instead of running them.
class RecordingCommands : public TBConfFuncs {
 public:
  RecordingCommands(TScriptHost* host, CTopView* frame) : TBConfFuncs(host, frame) {}
  std::vector<CTopView::Command> calls;
  std::vector<std::string> shown;
  int answer = 1;

 protected:
  int callFrame(CTopView::Command command) override {
    calls.push_back(command);
    return answer;
  }
  int showTopic(Conference& topic) override {
    shown.push_back(topic.name().str());
    return 1;
  }
};

class ConferenceCommands : public FrameOnDatabase {
 protected:
  void beforeFrame() override {
    ConfManager& m = *server->manager();
    std::unique_ptr<Conference> root = m.getRootConf();
    ASSERT_TRUE(m.createConf(VString("Lunch"), root.get(), VString("TESTER")));
    ASSERT_TRUE(m.createConf(VString("Say \"hi\""), root.get(), VString("TESTER")));
  }
  RecordingHost host;
};

TEST_F(ConferenceCommands, EachCallsItsFrameOperationOnce) {
  struct Row {
    const char* name;
    CTopView::Command method;
  };
  const Row rows[] = {
      {"ACTIVITYLOG", &CTopView::activityLog},
      {"CLOSE", &CTopView::closeTopic},
      {"CLOSEALL", &CTopView::closeAll},
      {"COPY", &CTopView::copy},
      {"CUT", &CTopView::cut},
      {"DELETE", &CTopView::deleteTopic},
      {"DELETEEXPIREDAPPENDS", &CTopView::deleteExpiredAppends},
      {"EXIT", &CTopView::exit},
      {"FONT", &CTopView::font},
      {"HELP", &CTopView::help},
      {"HELPCONTEXT", &CTopView::helpContext},
      {"HOLDTOPIC", &CTopView::holdTopic},
      {"INFO", &CTopView::info},
      {"INSERTOBJECT", &CTopView::insertObject},
      {"MEMBERS", &CTopView::members},
      {"NEW", &CTopView::newTopic},
      {"NEWAPPEND", &CTopView::newAppend},
      {"NEXTUPDATE", &CTopView::nextUpdate},
      {"OPEN", &CTopView::open},
      {"PASTE", &CTopView::paste},
      {"PREFERENCES", &CTopView::preferences},
      {"PRINT", &CTopView::print},
      {"RELEASETOPIC", &CTopView::releaseTopic},
      {"RENAME", &CTopView::rename},
      {"SEARCH", &CTopView::search},
      {"SEND", &CTopView::send},
      {"SENDCLOSE", &CTopView::sendClose},
      {"SENDMAIL", &CTopView::sendMail},
      {"SUPERVISOROPTIONS", &CTopView::supervisorOptions},
      {"TOOLBAR", &CTopView::toolbar},
      {"UPDATES", &CTopView::updates},
      {"USERINFO", &CTopView::userInfo},
      {"USERLIST", &CTopView::userList},
      {"VALIDATESTATUS", &CTopView::validateStatusCommand},
      {"VIEWGALLERY", &CTopView::viewGallery},
      {"VIEWPANELS", &CTopView::viewPanels},
  };
  // With CHECKMAIL and OPENTOPIC, below, every command of the table.
  ASSERT_EQ(std::size(rows) + 2, std::size(TBConfFuncs::commands));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RecordingCommands commands(&host, frame.get());
    // Arguments after a command are not evaluated: 1 / 0 would be a
    // script error.
    std::string lower = row.name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    commands.setText(lower + "(1 / 0)");
    EXPECT_EQ(commands.runMain(), 0);
    ASSERT_EQ(commands.calls.size(), 1u);
    EXPECT_TRUE(commands.calls[0] == row.method);
    EXPECT_EQ(commands.numericResult(), 0);
    EXPECT_EQ(commands.stringResult().text, "");
  }
  EXPECT_TRUE(host.log.empty()) << host.log.front();
}

TEST_F(ConferenceCommands, OpenTopicShowsTheTopicFoundByNameOrReports2546) {
  RecordingCommands commands(&host, frame.get());
  commands.setText("a = OPENTOPIC(\"lunch\")\nb = OpenTopic(\"Say \\\"hi\\\"\")\nc = OPENTOPIC(\"Gone\")\nd = 1");
  boxes.boxes.clear();
  EXPECT_EQ(commands.runMain(), 0);
  EXPECT_EQ(commands.shown, (std::vector<std::string>{"Lunch", "Say \"hi\""}));
  EXPECT_EQ(valueOf(commands, "a"), "1");
  EXPECT_EQ(valueOf(commands, "b"), "1");
  EXPECT_EQ(valueOf(commands, "c"), "0");
  EXPECT_EQ(valueOf(commands, "d"), "1") << "no script error: the run goes on";
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "The `Gone` conference is not available; it may have been deleted.");
  EXPECT_TRUE(host.log.empty());
  EXPECT_TRUE(commands.calls.empty());
}

// A topic button's script opens exactly its topic whatever the name holds,
// and runs nothing else. Names with line ends come from stores older than
// the check that refuses them, so the loaded topic is renamed in memory.
TEST_F(ConferenceCommands, ATopicButtonsScriptOpensExactlyItsTopic) {
  const char* const names[] = {
      "Say \"hi\"",                    // a quote
      "Say \\\"hi\\\"",                // a backslash before a quote
      "Back\\",                        // a trailing backslash
      "\\",                            // nothing but a backslash
      "Lunch\nx = 1",                  // a line feed and a statement after it
      "Lunch\rx = 1",                  // a carriage return
      "Lunch\r\n\"\nx = CHR$(65)\t'",  // all of it, a tab and an apostrophe
  };
  Conference* topic = nullptr;
  for (Conference* t : frame->loadedConfs()) {
    if (t->name().str() == "Lunch") topic = t;
  }
  ASSERT_TRUE(topic);
  for (const char* name : names) {
    SCOPED_TRACE(name);
    topic->setName(VString(name));
    std::unique_ptr<TGraphicButton> button = frame->makeConfButton(*topic);
    RecordingCommands commands(&host, frame.get());
    commands.setText(button->command().view());
    boxes.boxes.clear();
    EXPECT_EQ(commands.runMain(), 0);
    EXPECT_EQ(commands.shown, std::vector<std::string>{name});
    EXPECT_EQ(valueOf(commands, "x"), "(none)");
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_TRUE(host.log.empty()) << host.log.front();
    host.log.clear();
    EXPECT_TRUE(commands.calls.empty());
  }
}

TEST_F(ConferenceCommands, CheckMailRunsThePostMasterOnceRestartingIt) {
  TBConfFuncs commands(&host, frame.get());
  commands.setText("CHECKMAIL\nx = 1");
  EXPECT_EQ(commands.runMain(), 0);
  EXPECT_EQ(mail.runs, (std::vector<std::pair<int, int>>{{0, 1}}));
  EXPECT_EQ(valueOf(commands, "x"), "1");

  CTopView::Neighbours without = frame->neighbours();
  without.mail = nullptr;
  frame->setNeighbours(without);
  boxes.beeps.clear();
  commands.setText("CHECKMAIL");
  EXPECT_EQ(commands.runMain(), 0);
  EXPECT_EQ(boxes.beeps.size(), 1u) << "without the mail gateway it refuses";
}

TEST_F(ConferenceCommands, ExitEndsTheScriptOnceTheFrameAgreed) {
  RecordingCommands refused(&host, frame.get());
  refused.answer = 1;  // the frame keeps running
  refused.setText("EXIT\nx = 1");
  refused.runMain();
  EXPECT_EQ(valueOf(refused, "x"), "1");
  RecordingCommands agreed(&host, frame.get());
  agreed.answer = 0;
  agreed.setText("EXIT\nx = 1");
  agreed.runMain();
  EXPECT_EQ(valueOf(agreed, "x"), "(none)") << "the frame has ended its work";
}

// The commands of the supervisor and of a topic's moderator, run by an
// ordinary user's toolbar script through the real frame, are refused
// (each beeps) and open nothing.
TEST_F(ConferenceCommands, AnOrdinaryUsersScriptIsRefusedTheSupervisorsCommands) {
  restart(false);
  ASSERT_EQ(server->setSupervisorId(VString("SOMEONE")), 0);
  dialogs.answers = {std::string("Tess")};
  ASSERT_EQ(frame->login(1, 0), 1);
  ASSERT_FALSE(frame->isSupervisor());
  for (const char* command : {"DELETE", "RENAME", "ACTIVITYLOG", "DELETEEXPIREDAPPENDS", "SUPERVISOROPTIONS"}) {
    SCOPED_TRACE(command);
    boxes.beeps.clear();
    boxes.boxes.clear();
    int supervisorRuns = dialogs.supervisorRuns;
    TBConfFuncs commands(&host, frame.get());
    commands.setText(command);
    EXPECT_EQ(commands.runMain(), 0);
    EXPECT_EQ(dialogs.supervisorRuns, supervisorRuns) << "no dialog";
    EXPECT_EQ(boxes.beeps.size(), 1u) << "refused";
  }
}

// A script reaches the frame's commands as their menu items do: Send is
// greyed while an object is active in place, and so is the script's SEND.
TEST_F(ConferenceCommands, AScriptIsRefusedWhatTheMenuGreys) {
  Conference* lunch = nullptr;
  for (Conference* topic : frame->loadedConfs()) {
    if (topic->name().str() == "Lunch") lunch = topic;
  }
  ASSERT_NE(lunch, nullptr);
  auto* window = new TopicWindow(*frame, lunch);
  for (bool inPlace : {true, false}) {
    SCOPED_TRACE(inPlace ? "an object in place" : "no object in place");
    frame->setObjectUIActive(inPlace, false);
    boxes.beeps.clear();
    int sends = window->sends;
    TBConfFuncs commands(&host, frame.get());
    commands.setText("SEND");
    EXPECT_EQ(commands.runMain(), 0);
    EXPECT_EQ(window->sends - sends, inPlace ? 0 : 1);
    EXPECT_EQ(boxes.beeps.size(), inPlace ? 1u : 0u);
  }
  frame->setObjectUIActive(false, false);
  delete window;
}

}  // namespace
