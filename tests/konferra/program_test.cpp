// Verifies the program as a user meets it: the first start on a fresh
// database directory asks the installation questions and the pen name,
// logs the supervisor in and shows the frame with its menus, toolbar,
// status bar and Stickers window (screenshots beside the tests); a
// database whose supervisor is still the placeholder runs the supervisor
// options first; a toolbar button runs its command through the
// interpreter.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

#include "editor/model/edititems.h"
#include "editor/twineditor.h"
#include "frame/toolbar/tgraphicbutton.h"
#include "frame/toolbar/ttoolbar.h"
#include "frame/tstatusbar.h"
#include "frame/window/ctopview.h"
#include "konferra/program.h"
#include "platform/views/core/vcollect.h"
#include "platform/views/kernel/vlook.h"
#include "platform/views/kernel/vmenu.h"
#include "platform/win/winmsgbox.h"
#include "platform/win/winnet.h"
#include "store/manager/confmanager.h"
#include "store/server/server.h"
#include "store/topics/conference.h"
#include "tests/support/modal.h"

namespace {

namespace fs = std::filesystem;

// Answers each modal dialog that comes up with the next action that takes
// it (an action answers false to leave a dialog to the next one).
class ModalAnswers {
 public:
  using Action = std::function<bool(QWidget*)>;
  explicit ModalAnswers(std::deque<Action> actions) : actions_(std::move(actions)) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || modal == answered_.data() || actions_.empty()) return;
      if (!actions_.front()(modal)) return;
      answered_ = modal;
      actions_.pop_front();
    });
    timer_.start();
  }
  bool done() const { return actions_.empty(); }

 private:
  std::deque<Action> actions_;
  QTimer timer_;
  QPointer<QWidget> answered_;
};

// Types the text into the dialog's edit line of that name and presses OK.
ModalAnswers::Action type(const char* edit, std::string text) {
  return [edit, text](QWidget* dialog) {
    auto* line = dialog->findChild<QLineEdit*>(edit);
    if (!line) return false;
    line->setText(QString::fromStdString(text));
    line->setModified(true);  // as typing it would
    clickButton(dialog, "ok");
    return true;
  };
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vApplyClassicLook("logo1icon");
    char here[4096];
    ASSERT_NE(::getcwd(here, sizeof here), nullptr);
    cwd_ = here;
    dir_ = fs::temp_directory_path() / ("konferra-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "state");
    fs::create_directories(dir_ / "db");
    fs::copy_file(fs::path(KONFERRA_SOURCE_DIR) / "resources" / "QORVCT.CFG", dir_ / "db" / "QORVCT.CFG");
    setenv("XDG_STATE_HOME", (dir_ / "state").c_str(), 1);
  }
  void TearDown() override {
    ASSERT_EQ(::chdir(cwd_.c_str()), 0);
    unsetenv("XDG_STATE_HOME");
    fs::remove_all(dir_);
  }
  // Runs the program on the database; `inLoop` runs once its loop runs,
  // then the frame is closed.
  int run(std::function<void(CTopViewSub&)> inLoop) {
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      VNotifier& notifier = VNotifier::instance();
      if (!gFrame || !notifier.isRunning() || notifier.dispatchDepth() != 1) return;
      watch.stop();
      if (inLoop) inLoop(*gFrame);
      gFrame->exit();
    });
    watch.start();
    return konferraProgram({"-d" + (dir_ / "db").string()});
  }
  std::string shotPath(const char* name) const { return std::string(QT_TESTCASE_BUILDDIR) + "/" + name; }

  std::function<std::string()> previousUser_ = setNetworkUserSource([] { return std::string("tester"); });
  ScriptedMessageBoxes boxes_;
  std::string cwd_;
  fs::path dir_;
};

TEST_F(ProgramTest, TheFirstStartInstallsLogsInAndShowsTheFrame) {
  boxes_.answer(IDYES);  // create the database
  ModalAnswers answers({type("answer", "tester"), type("answer", "Acme Widgets"), type("edit", "Tess")});
  bool checked = false;
  int code = run([&](CTopViewSub& frame) {
    checked = true;
    EXPECT_EQ(frame.userName().str(), "TESTER");
    EXPECT_EQ(frame.penName().str(), "Tess");
    EXPECT_TRUE(frame.isVisible());
    EXPECT_TRUE(frame.toolbarView() && frame.toolbarView()->isVisible());
    EXPECT_TRUE(frame.statusBar()->isVisible());
    EXPECT_NE(frame.supervisorMenu(), nullptr);
    frame.setGeometry(30, 30, 760, 440);
    QApplication::setActiveWindow(frame.widget());
    EXPECT_TRUE(QTest::qWaitForWindowExposed(frame.widget()));
    QTest::qWait(50);
    EXPECT_TRUE(frame.widget()->grab().save(QString::fromStdString(shotPath("konferra-first-start.png"))));
    QWidget* stickers = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (top != frame.widget() && top->isVisible() && top->windowTitle() == "Stickers") stickers = top;
    }
    ASSERT_NE(stickers, nullptr) << "the Stickers window shows";
    EXPECT_TRUE(stickers->grab().save(QString::fromStdString(shotPath("konferra-stickers.png"))));
  });
  EXPECT_TRUE(checked);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(answers.done());
  ASSERT_FALSE(boxes_.boxes.empty());
  EXPECT_EQ(boxes_.boxes[0].caption, "Database not found");
  for (std::size_t i = 1; i < boxes_.boxes.size(); ++i)
    ADD_FAILURE() << boxes_.boxes[i].caption << ": " << boxes_.boxes[i].text;
}

// A database whose supervisor is still the placeholder: the welcome text
// and the supervisor options come before the login.
TEST_F(ProgramTest, APlaceholderSupervisorRunsTheSupervisorOptionsFirst) {
  {
    ScriptedMessageBoxes creation;
    creation.answer(IDYES);
    answerInputBoxes({"anyone", "Acme"});
    ServerFunc server((dir_ / "db" / "QORVCT.CFG").string());
    ASSERT_EQ(server.status(), 0);
    ASSERT_EQ(server.setSupervisorId(VString(CTopView::kPlaceholderSupervisor)), 0);
  }
  ModalAnswers answers({type("company", "Acme Widgets Ltd"), type("edit", "Tess")});
  int code = run([&](CTopViewSub& frame) {
    EXPECT_EQ(frame.server()->supervisorId().str(), "TESTER");
    EXPECT_EQ(frame.server()->companyName().str(), "Acme Widgets Ltd");
    EXPECT_EQ(frame.userName().str(), "TESTER");
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(answers.done());
  ASSERT_FALSE(boxes_.boxes.empty());
  EXPECT_EQ(boxes_.boxes[0].text.substr(0, 20), "Welcome to Konferra!");
}

// The toolbar's buttons run their command texts through the interpreter,
// whose conference commands call the frame: Close without a topic window
// beeps, and the script has nothing to report.
TEST_F(ProgramTest, AToolbarButtonRunsItsCommandThroughTheInterpreter) {
  boxes_.answer(IDYES);
  ModalAnswers answers({type("answer", "tester"), type("answer", "Acme"), type("edit", "Tess")});
  run([&](CTopViewSub& frame) {
    auto* close = static_cast<TGraphicButton*>(frame.toolbarView()->buttons()->at(1));
    ASSERT_EQ(close->number(), 0);
    boxes_.boxes.clear();
    boxes_.beeps.clear();
    frame.runButtonCommand(close);
    EXPECT_EQ(boxes_.beeps.size(), 1u) << "no topic window to close";
  });
  EXPECT_TRUE(boxes_.boxes.empty()) << boxes_.boxes.front().text;
  EXPECT_FALSE(fs::exists(dir_ / "state" / "konferra" / "valdrop.err")) << "no script error";
}

// Scripts as the user meets them in the real frame: a custom button's
// command, a topic button (its name with a quote in it) and a script file
// of the user's script directory that a button calls; a topic button of a
// topic that is gone says so and nothing else.
TEST_F(ProgramTest, ButtonsTopicButtonsAndScriptFilesRunInTheFrame) {
  setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
  fs::path scripts = dir_ / "data" / "konferra" / "scripts";
  fs::create_directories(scripts);
  std::ofstream(scripts / "Hello.mac") << "SUB MAIN\r\n  x = WRITEFILE(\"from-file.txt\", \"ran\")\r\nEND SUB\r\n";
  boxes_.answer(IDYES);
  ModalAnswers answers({type("answer", "tester"), type("answer", "Acme"), type("edit", "Tess")});
  run([&](CTopViewSub& frame) {
    boxes_.boxes.clear();
    boxes_.beeps.clear();
    TGraphicButton custom(&frame, nullptr, nullptr, nullptr, nullptr, nullptr, VString("Greets"), VString("Hi"),
                          VString("x = MSGBOX(\"Hello\", \"Custom\")\r\nCALL HELLO"), 0, 0, false);
    frame.runButtonCommand(&custom);
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].caption, "Custom");
    EXPECT_EQ(boxes_.boxes[0].text, "Hello");
    EXPECT_TRUE(fs::exists(scripts / "from-file.txt")) << "the script file ran";

    std::unique_ptr<Conference> root = frame.server()->manager()->getRootConf();
    std::unique_ptr<Conference> topic =
        frame.server()->manager()->createConf(VString("Say \"hi\""), root.get(), VString("TESTER"));
    ASSERT_TRUE(topic);
    std::unique_ptr<TGraphicButton> door = frame.makeConfButton(*topic);
    EXPECT_EQ(door->command().str(), "OpenTopic(\"Say \\\"hi\\\"\")");
    boxes_.boxes.clear();
    frame.runButtonCommand(door.get());
    EXPECT_TRUE(boxes_.boxes.empty()) << "the topic is found: " << boxes_.boxes.front().text;

    frame.runScript(CTopViewSub::openTopicScript(VString("Gone")));
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].text, "The `Gone` conference is not available; it may have been deleted.");
  });
  unsetenv("XDG_DATA_HOME");
  EXPECT_TRUE(answers.done());
  EXPECT_FALSE(fs::exists(dir_ / "state" / "konferra" / "valdrop.err")) << "no script error";
}

// The comment editor with the focus drives the Edit menu's rules, and an
// editor that stops being the active item shows its selection as inactive.
TEST_F(ProgramTest, TheEditMenuAndTheActivationReachTheCommentEditor) {
  boxes_.answer(IDYES);
  ModalAnswers answers({type("answer", "tester"), type("answer", "Acme"), type("edit", "Tess")});
  run([&](CTopViewSub& frame) {
    QApplication::setActiveWindow(frame.widget());
    TWinEditor first(frame.client(), 0, 0, 300, 200, VString("Writing"), 40, false, 0);
    TWinEditor second(frame.client(), 0, 0, 300, 200, VString("Writing"), 40, false, 0);
    first.show();
    first.setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame.currentEditor() == static_cast<VObject*>(&first); }, 2000));
    VPopupMenu& edit = *frame.editMenu();
    frame.updateMenus(&edit);
    EXPECT_TRUE(edit.at(8)->isEnabled()) << "Select All";
    EXPECT_FALSE(edit.at(1)->isEnabled()) << "Copy without a selection";
    EXPECT_TRUE(edit.at(5)->isEnabled()) << "Insert Object";
    ASSERT_TRUE(first.isSelectionShown());
    second.show();
    second.setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame.currentEditor() == static_cast<VObject*>(&second); }, 2000));
    EXPECT_FALSE(first.isSelectionShown()) << "the old item lets go";
  });
  EXPECT_TRUE(answers.done());
}

// The Edit menu's commands, and the scripts' Cut, Copy and Paste as the
// toolbar's buttons run them, act on the comment editor that has the
// focus; a read-only one gives its text but keeps it.
TEST_F(ProgramTest, TheEditCommandsAndScriptsReachTheFocusedCommentEditor) {
  boxes_.answer(IDYES);
  ModalAnswers answers({type("answer", "tester"), type("answer", "Acme"), type("edit", "Tess")});
  run([&](CTopViewSub& frame) {
    QApplication::setActiveWindow(frame.widget());
    TWinEditor writer(frame.client(), 0, 0, 300, 200, VString("Writing"), 40, false, 0);
    TWinEditor reader(frame.client(), 0, 0, 300, 200, VString("Reading"), 40, true, 0);
    auto focus = [&](TWinEditor& editor) {
      editor.show();
      editor.setFocus();
      ASSERT_TRUE(QTest::qWaitFor([&] { return frame.currentEditor() == static_cast<VObject*>(&editor); }, 2000));
    };
    auto textOf = [](TWinEditor& editor) {
      TEditItems items = editor.editItems();
      std::string text;
      for (std::size_t i = 0; items && i < items->count(); ++i) {
        if (VString* run = textRun(items->at(i))) text += run->str();
      }
      return text;
    };
    auto clipboard = [] { return QApplication::clipboard()->text().toStdString(); };

    focus(writer);
    for (char c : std::string("soup")) writer.insertChar(c, std::string(1, c));
    EXPECT_EQ(frame.selectAll(), 1);
    frame.runScript(VString("Cut"));
    EXPECT_EQ(textOf(writer), "");
    EXPECT_EQ(clipboard(), "soup");
    frame.runScript(VString("Paste"));
    EXPECT_EQ(frame.paste(), 1);
    EXPECT_EQ(textOf(writer), "soupsoup");

    auto text = std::make_unique<VOrdCollect>();
    text->add(new VString("read me"));
    reader.insertItems(std::move(text));
    focus(reader);
    reader.selectAll();
    frame.runScript(VString("Copy"));
    EXPECT_EQ(clipboard(), "read me");
    EXPECT_EQ(frame.cut(), 0);
    EXPECT_EQ(frame.paste(), 0);
    EXPECT_EQ(textOf(reader), "read me");
  });
  EXPECT_TRUE(answers.done());
  EXPECT_FALSE(fs::exists(dir_ / "state" / "konferra" / "valdrop.err")) << "no script error";
}

}  // namespace
