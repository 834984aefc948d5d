// One workstation of the two-workstation road: the program itself, with
// its real dialogs, windows and interpreter, run offscreen for one user
// on a database directory. It takes its steps one line at a time from
// standard input, once its frame is in the message loop, and answers each
// with one line on standard output ("ok ..." or "fail ..."). The user's
// own directories are the environment's (HOME and the XDG directories),
// so two of them side by side are two users on two machines.
//
//   road-workstation <login name> <database directory>
//
// Steps: open <topic>, comment, type <text>, enter, picture, send, next,
// hold, release, end, read, state, shot <file>, answer <button>, exit,
// idle (until the user counts as idle), wait <milliseconds> <field>=<value>
// (until the state line holds it).
#include <QApplication>
#include <QLabel>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>

#include <unistd.h>

#include <chrono>
#include <deque>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "editor/model/teditblock.h"
#include "editor/twineditor.h"
#include "frame/tstatusbar.h"
#include "frame/window/ctopview.h"
#include "konferra/program.h"
#include "platform/help/helpwindow.h"
#include "platform/sound/vsound.h"
#include "platform/views/kernel/vapplication.h"
#include "platform/views/kernel/vlook.h"
#include "platform/views/kernel/vnotifier.h"
#include "platform/win/winmsgbox.h"
#include "platform/win/winnet.h"
#include "store/search/cquery.h"
#include "store/topics/cappend.h"
#include "store/topics/conference.h"
#include "tests/konferra/road/roadpicture.h"
#include "tests/support/commentitems.h"
#include "tests/support/modal.h"
#include "windows/controls/tviewbutton.h"
#include "windows/conversation/cappendheader.h"
#include "windows/conversation/cconfviewer.h"
#include "windows/conversation/cdvconview.h"
#include "windows/topic/cmdiview.h"

namespace {

// The chime is played into a buffer; what counts is how often it sounded.
class CountingSound : public BufferSoundDevice {
 public:
  void play(const std::vector<std::int16_t>& samples) override {
    ++plays;
    BufferSoundDevice::play(samples);
  }
  int plays = 0;
};

// One line to the conductor; line ends inside it are written as \r and \n.
void say(const std::string& line) {
  std::string out;
  for (char c : line) {
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  out += "\n";
  for (std::size_t at = 0; at < out.size();) {
    ssize_t n = ::write(1, out.data() + at, out.size() - at);
    if (n <= 0) return;
    at += static_cast<std::size_t>(n);
  }
}

std::string restOf(std::istringstream& words) {
  std::string rest;
  std::getline(words, rest);
  if (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
  return rest;
}

class Workstation {
 public:
  Workstation() {
    input_ = new QSocketNotifier(0, QSocketNotifier::Read);
    QObject::connect(input_, &QSocketNotifier::activated, [this] { readInput(); });
    pump_.setInterval(10);
    QObject::connect(&pump_, &QTimer::timeout, [this] { pump(); });
    pump_.start();
    // The unsent-comment question is answered with the button asked for.
    answerer_.setInterval(10);
    QObject::connect(&answerer_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || answers_.empty()) return;
      if (auto* question = modal->findChild<QLabel*>("message")) asked_.push_back(question->text().toStdString());
      clickButton(modal, QString::fromStdString(answers_.front()));
      answers_.pop_front();
    });
    answerer_.start();
  }
  ~Workstation() { delete input_; }

  // What the program's end leaves to tell: the boxes shown, the questions
  // answered and the answers no question came for.
  std::string farewell() const {
    std::string texts, questions;
    for (const auto& box : boxes.boxes) texts += "[" + box.text + "]";
    for (const std::string& question : asked_) questions += "[" + question + "]";
    return "boxes=" + texts + "\tasked=" + questions + "\tunanswered=" + std::to_string(answers_.size());
  }

  ScriptedMessageBoxes boxes;
  CountingSound sound;

 private:
  void readInput() {
    char buffer[4096];
    ssize_t n = ::read(0, buffer, sizeof buffer);
    if (n <= 0) {
      // The conductor is gone: nobody is left to ask for the end.
      input_->setEnabled(false);
      if (gFrame && !exiting_) gFrame->exit();
      return;
    }
    pending_.append(buffer, static_cast<std::size_t>(n));
    for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
      steps_.push_back(pending_.substr(0, end));
      pending_.erase(0, end + 1);
    }
  }

  // Steps run from the main loop only, one at a time, as a user's actions
  // come one after the other.
  void pump() {
    VNotifier& notifier = VNotifier::instance();
    if (!gFrame || !notifier.isRunning() || notifier.dispatchDepth() != 1) return;
    if (!ready_) {
      ready_ = true;
      say("ready");
    }
    if (waiting_) {
      checkWait();
      return;
    }
    if (steps_.empty() || exiting_) return;
    std::string step = steps_.front();
    steps_.pop_front();
    run(step);
  }

  CMDIView* activeWindow() const { return dynamic_cast<CMDIView*>(gFrame->activeTopicWindow()); }

  std::string counts() const {
    TStatusBar* bar = gFrame->statusBar();
    return bar && bar->countBox() ? bar->countBox()->text().str() : std::string();
  }

  std::string state() const {
    CTopViewSub& frame = *gFrame;
    std::string active;
    if (CMDIView* window = activeWindow()) active = window->title().str();
    std::string windows;
    for (TTopicWindow* window : frame.topicWindows()) {
      if (!windows.empty()) windows += ",";
      windows += window->title().str();
    }
    std::string texts;
    for (const auto& box : boxes.boxes) texts += "[" + box.text + "]";
    return "\tcounts=" + counts() + "\tcaption=" + frame.title().str() +
           "\tupdated=" + std::to_string(frame.isUpdated() ? 1 : 0) + "\tactive=" + active + "\twindows=" + windows +
           "\tbeeps=" + std::to_string(boxes.beeps.size()) + "\tchimes=" + std::to_string(sound.plays) +
           "\tboxes=" + texts + "\t";
  }

  // What the conversation shows at its top: the comment's number, its
  // writer, whether it is marked new, and its items after the header.
  std::string reading() const {
    CMDIView* window = activeWindow();
    if (!window || !window->conversation()) return "fail no conversation";
    CConfViewer* viewer = window->conversation()->viewer();
    TEditBlock* block = viewer->currentBlock();
    auto* header = block && block->itemCount() > 0 ? dynamic_cast<CAppendHeader*>(block->at(0)) : nullptr;
    if (!header) return "fail no comment shown";
    std::string items;
    // The header's line ends after it; the comment's own items follow.
    for (std::size_t i = 2; i < block->itemCount(); ++i) items += describeItem(block->at(i));
    return "ok " + std::to_string(viewer->query()->position() + 1) + "|" + header->writerName()->str() + "|" +
           (header->isNew() ? "new" : "read") + "|" + items;
  }

  TWinEditor* editor() const {
    CMDIView* window = activeWindow();
    return window && window->conversation() ? window->conversation()->commentEditor() : nullptr;
  }

  static void click(VWindow* button) {
    QTest::mouseClick(button->widget(), Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
  }

  void run(const std::string& step) {
    CTopViewSub& frame = *gFrame;
    std::istringstream words(step);
    std::string verb;
    words >> verb;
    if (verb == "open") {
      frame.runScript(CTopViewSub::openTopicScript(VString(restOf(words))));
      CMDIView* window = activeWindow();
      say(window ? "ok " + window->title().str() : "fail no window");
    } else if (verb == "comment") {
      CMDIView* window = activeWindow();
      if (!window || !window->conversation()) return say("fail no conversation");
      // The Comment button opens the editor, or closes it when open.
      if (!window->conversation()->isEditorOpen()) click(window->conversation()->commentButton());
      say(window->conversation()->isEditorOpen() ? "ok" : "fail the editor stays closed");
    } else if (verb == "type" || verb == "enter" || verb == "picture") {
      TWinEditor* into = editor();
      if (!into) return say("fail no editor");
      if (verb == "type") QTest::keyClicks(into->widget(), QString::fromStdString(restOf(words)));
      else if (verb == "enter") QTest::keyClick(into->widget(), Qt::Key_Return);
      else into->insertItems(road_test::mapPicture());
      say(into->isModified() ? "ok" : "fail nothing written");
    } else if (verb == "send") {
      int result = frame.send();
      CMDIView* window = activeWindow();
      Conference* topic = window ? window->getConference() : nullptr;
      say("ok " + std::to_string(result) + " " + std::to_string(topic ? topic->lastAppendNumber() : -1));
    } else if (verb == "next" || verb == "hold" || verb == "release") {
      int result = verb == "next" ? frame.nextUpdate() : verb == "hold" ? frame.holdTopic() : frame.releaseTopic();
      CMDIView* window = activeWindow();
      say("ok " + std::to_string(result) + " " + (window ? window->title().str() : std::string()));
    } else if (verb == "end") {
      CMDIView* window = activeWindow();
      if (!window || !window->conversation()) return say("fail no conversation");
      click(window->conversation()->tapeButton(CDVConView::kEnd));
      say("ok");
    } else if (verb == "read") {
      say(reading());
    } else if (verb == "state") {
      say("ok" + state());
    } else if (verb == "shot") {
      QApplication::processEvents();
      say(frame.widget()->grab().save(QString::fromStdString(restOf(words))) ? "ok" : "fail not saved");
    } else if (verb == "answer") {
      answers_.push_back(restOf(words));
      say("ok");
    } else if (verb == "wait") {
      long bound = 0;
      words >> bound;
      std::string expected = "\t" + restOf(words) + "\t";
      // The poll waits for an idle user: more than two whole seconds
      // without input. The bound counts from then.
      VNotifier& notifier = VNotifier::instance();
      awaitUntil([this, expected] { return gFrame->isUpdated() && state().find(expected) != std::string::npos; },
                 std::max(notifier.now(), idleFrom()) + bound);
    } else if (verb == "idle") {
      awaitUntil([] { return VNotifier::instance().now() > idleFrom(); }, idleFrom() + 1000);
    } else if (verb == "exit") {
      exiting_ = true;
      frame.exit();
    } else {
      say("fail unknown step " + verb);
    }
  }

  // When the user counts as idle, as the frame's timer sees it.
  static std::int64_t idleFrom() { return VNotifier::instance().lastInputTime() + 3000; }

  void awaitUntil(std::function<bool()> condition, std::int64_t deadline) {
    until_ = std::move(condition);
    waitStart_ = VNotifier::instance().now();
    waitDeadline_ = deadline;
    waiting_ = true;
    checkWait();
  }

  void checkWait() {
    std::int64_t now = VNotifier::instance().now();
    bool met = until_();
    if (!met && now <= waitDeadline_) return;
    waiting_ = false;
    if (met) say("ok " + std::to_string(now - waitStart_) + state());
    else say("fail not in time: " + state());
  }

  QSocketNotifier* input_ = nullptr;
  QTimer pump_, answerer_;
  std::string pending_;
  std::deque<std::string> steps_;
  std::deque<std::string> answers_;
  std::vector<std::string> asked_;
  bool ready_ = false, exiting_ = false, waiting_ = false;
  std::function<bool()> until_;
  std::int64_t waitStart_ = 0, waitDeadline_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    say("fail usage: road-workstation <login name> <database directory>");
    return 2;
  }
  VApplication application(argc, argv);
  vApplyClassicLook("logo1icon");
  installHelpWindow();
  std::string name = argv[1];
  setNetworkUserSource([name] { return name; });
  int code = 0;
  {
    Workstation workstation;
    code = konferraProgram({std::string("-d") + argv[2]});
    say("ok exit " + std::to_string(code) + "\t" + workstation.farewell());
  }
  return code;
}
