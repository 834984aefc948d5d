// What the benchmarks of a logged-in frame share: the frame's dialogs,
// answered without showing anything, and the answers to the input boxes
// the set-up and the first login open.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "frame/window/ctopview.h"
#include "store/server/server.h"

namespace bench {

// The login's pen-name question answered; nothing else is shown.
class Dialogs : public TFrameDialogs {
 public:
  bool login(VWindow*, VString&, VString&) override { return false; }
  std::unique_ptr<VString> ask(const VString&, const VString&, VWindow*, const VString&) override {
    return std::make_unique<VString>("Bench");
  }
  bool supervisorOptions(VWindow*, Server&, ConfManager&) override { return true; }
  std::unique_ptr<TStartupView> startupView(VWindow*) override { return nullptr; }
  std::unique_ptr<TProgressBox> progressBox(VWindow*, const VString&, bool*, bool) override { return nullptr; }
  void about(VWindow*, Server*) override {}
  void deleteExpired(VWindow*, ConfManager&) override {}
  std::unique_ptr<TStickersWindow> stickers(CTopView&, CUserData&) override { return nullptr; }
};

// Answers each input box that opens (the set-up's supervisor and company,
// the first login's pen name) from the list, then Return, as at the
// keyboard. The timer goes with the application.
inline void answerInputBoxes(std::vector<std::string> list) {
  auto answers = std::make_shared<std::vector<std::string>>(std::move(list));
  auto answered = std::make_shared<QPointer<QWidget>>();
  auto* timer = new QTimer(qApp);
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, answers, answered] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == answered->data() || answers->empty()) return;
    auto* edit = modal->findChild<QLineEdit*>();
    if (!edit) return;
    *answered = modal;
    edit->setText(QString::fromStdString(answers->front()));
    answers->erase(answers->begin());
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(edit, &press);
    QApplication::sendEvent(edit, &release);
    if (answers->empty()) timer->deleteLater();
  });
  timer->start();
}

// A fresh database directory holding the program's configuration file,
// removed however the run ends.
class Directory {
 public:
  Directory(const std::string& name, const std::filesystem::path& sourceDir)
      : path_(std::filesystem::temp_directory_path() / name) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    std::filesystem::copy_file(sourceDir / "resources" / "QORVCT.CFG", path_ / "QORVCT.CFG");
  }
  ~Directory() { std::filesystem::remove_all(path_); }
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string config() const { return (path_ / "QORVCT.CFG").string(); }

 private:
  std::filesystem::path path_;
};

// A frame over the server, its user logged in, its timer stopped and its
// first poll done, so that the polls a benchmark times are its own.
struct LoggedInFrame {
  Dialogs dialogs;
  CTopViewSub frame;
  bool start(std::unique_ptr<Server> server) {
    CTopView::Neighbours neighbours;
    neighbours.dialogs = &dialogs;
    frame.setNeighbours(neighbours);
    frame.addServer(std::move(server));
    if (frame.login(1, 0) != 1) return false;
    frame.frameTimer().stop();
    frame.checkUpdates();
    return true;
  }
};

}  // namespace bench
