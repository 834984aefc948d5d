// Another program on the desktop, for the roads that drag data into the
// program: a small window that starts a drag of what its arguments name as
// soon as the mouse is pressed on it and moved, as a file manager drags
// files and a browser a picture or a piece of text.
//
//   konferra-dragsource X Y --files PATH...   text/uri-list of the files
//   konferra-dragsource X Y --png PATH        image/png, the file's bytes
//   konferra-dragsource X Y --text TEXT       text/plain
//
// The window stands at X, Y of the screen. Its id goes to descriptor 9 once
// it is shown ("window 1234"); each drag's outcome goes to standard output
// ("dropped copy", "dropped none").
#include <unistd.h>

#include <QApplication>
#include <QDrag>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <memory>
#include <string>

namespace {

const char* nameOf(Qt::DropAction action) {
  switch (action) {
    case Qt::CopyAction:
      return "copy";
    case Qt::MoveAction:
      return "move";
    case Qt::LinkAction:
      return "link";
    default:
      return "none";
  }
}

class Source : public QLabel {
 public:
  explicit Source(QStringList args) : QLabel("Drag me"), args_(std::move(args)) {
    setWindowTitle("Drag source");
    setAlignment(Qt::AlignCenter);
    setAutoFillBackground(true);
    setStyleSheet("background: #ffff80; border: 2px solid black;");
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    pressed_ = event->button() == Qt::LeftButton;
    start_ = event->position().toPoint();
  }
  void mouseReleaseEvent(QMouseEvent*) override { pressed_ = false; }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!pressed_ || (event->position().toPoint() - start_).manhattanLength() < QApplication::startDragDistance())
      return;
    pressed_ = false;
    auto* drag = new QDrag(this);
    drag->setMimeData(data().release());
    // What the source would do with the keys held: Ctrl+Shift a link,
    // Shift a move, a copy otherwise, as a file manager offers them.
    Qt::DropAction done = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
    std::printf("dropped %s\n", nameOf(done));
    std::fflush(stdout);
  }

 private:
  std::unique_ptr<QMimeData> data() const {
    auto mime = std::make_unique<QMimeData>();
    const QString kind = args_.value(0);
    if (kind == "--files") {
      QList<QUrl> urls;
      for (qsizetype i = 1; i < args_.size(); ++i) urls.append(QUrl::fromLocalFile(args_[i]));
      mime->setUrls(urls);
    } else if (kind == "--png") {
      QFile file(args_.value(1));
      if (file.open(QIODevice::ReadOnly)) mime->setData("image/png", file.readAll());
    } else if (kind == "--text") {
      mime->setText(args_.value(1));
    }
    return mime;
  }

  QStringList args_;
  bool pressed_ = false;
  QPoint start_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QStringList args = QApplication::arguments().mid(1);
  if (args.size() < 4) {
    std::fprintf(stderr, "usage: konferra-dragsource X Y --files PATH... | --png PATH | --text TEXT\n");
    return 2;
  }
  Source source(args.mid(2));
  source.setGeometry(args[0].toInt(), args[1].toInt(), 160, 80);
  source.show();
  QTimer::singleShot(0, &source, [&source] {
    std::string told = "window " + std::to_string(source.winId()) + "\n";
    if (write(9, told.data(), told.size()) < 0) std::perror("descriptor 9");
  });
  return QApplication::exec();
}
