// Verifies the clipboard between two instances of the program on one X
// display: the first copies formatted items and serves the clipboard, the
// second finds the private format there, pastes, and gets the text alone,
// since the archive behind that format is the first instance's. Run as
// "clipboard_instances"; it starts both instances itself.
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QMimeData>
#include <cstdio>
#include <cstring>
#include <string>

#include "editor/input/tclipboardarchive.h"
#include "tests/editor/editorfixture.h"

// Runs one executable in three roles. Without a role argument, main starts itself as copier and
// then as paster, using two pipes to the copier: one brings back its "ready" line, the other keeps
// it alive until closed. Each role reports through its exit code, which main turns into the result
// of the test.
extern char** environ;

namespace {

int copier() {
  int argc = 1;
  char name[] = "copier";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  VBitMap window(4, 4, false);
  vSetClipboardWindow(&window);
  Owner owner;
  TestEditor editor(&owner, 0, 0, 400, 200, false, 0);
  auto* bold = new TEditTextFormat;
  bold->style = TEditTextFormat::kBold;
  editor.setBlock(0, makeBlock({bold, "copied ", picture(16, 16), "text\r\nline two"}));
  editor.selectAll();
  // Leaving before "ready" is printed closes the pipe, which main sees as a failed copy.
  if (!editor.copy()) return 2;
  std::printf("ready\n");
  // Output to a pipe is buffered, so without the flush main would go on waiting for the line.
  std::fflush(stdout);
  // The clipboard is served from here until the parent lets go.
  while (true) {
    // Requests for the clipboard arrive as X events, so the paster gets its data only while this
    // loop runs.
    app.processEvents(QEventLoop::AllEvents, 20);
    pollfd in{0, POLLIN, 0};
    if (::poll(&in, 1, 10) > 0) {
      char c;
      // Nothing is ever written to this pipe; read returns 0 once main closes its end, and that
      // ends the loop.
      if (::read(0, &c, 1) <= 0) break;
    }
  }
  releaseClipboardFile();
  return 0;
}

int paster() {
  int argc = 1;
  char name[] = "paster";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  VBitMap window(4, 4, false);
  vSetClipboardWindow(&window);
  const QString privateType = QString::fromStdString(vClipboardMimeType(FormattedDataFormat()));
  QElapsedTimer waited;
  waited.start();
  // The copy is announced through X events, so they are processed until the private format shows
  // up, for about 10 seconds at most.
  while (!QApplication::clipboard()->mimeData() || !QApplication::clipboard()->mimeData()->hasFormat(privateType)) {
    if (waited.elapsed() > 10000) {
      std::printf("the other instance's copy never came\n");
      return 3;
    }
    app.processEvents(QEventLoop::AllEvents, 50);
  }
  Owner owner;
  TestEditor editor(&owner, 0, 0, 400, 200, false, 0);
  if (!editor.canPaste()) {
    std::printf("nothing to paste\n");
    return 4;
  }
  editor.paste();
  const std::string got = describeDocument(editor);
  // No '/' appears because a single text run is expected: the bold format and the picture are
  // gone.
  const std::string want = "copied text\r\nline two";
  if (got != want) {
    std::printf("pasted \"%s\", wanted \"%s\"\n", got.c_str(), want.c_str());
    return 1;
  }
  std::printf("pasted the text alone\n");
  return 0;
}

pid_t spawn(const char* role, int in[2], int out[2]) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (in) {
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    // A copier still holding the write end of its own stdin would never see it close.
    posix_spawn_file_actions_addclose(&actions, in[1]);
  }
  if (out) {
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
  }
  char self[4096];
  // readlink adds no terminator, hence the byte kept free for it.
  ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return -1;
  self[n] = 0;
  char* args[] = {self, const_cast<char*>(role), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, self, &actions, nullptr, args, environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int exitCode(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  // Death by a signal maps above 128, for example signal 9 to 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "copy") == 0) return copier();
  if (argc > 1 && std::strcmp(argv[1], "paste") == 0) return paster();

  int in[2], out[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0) return 10;
  pid_t first = spawn("copy", in, out);
  if (first < 0) return 11;
  ::close(in[0]);
  ::close(out[1]);
  char line[16] = {};
  ssize_t got = ::read(out[0], line, sizeof line - 1);
  if (got <= 0 || std::strncmp(line, "ready", 5) != 0) {
    std::fprintf(stderr, "the copying instance did not copy\n");
    ::close(in[1]);
    exitCode(first);
    return 12;
  }
  pid_t second = spawn("paste", nullptr, nullptr);
  // Waits for the paster before the pipe is closed, since the copier must serve the clipboard
  // until the paste is done.
  int pasted = second < 0 ? 13 : exitCode(second);
  ::close(in[1]);
  int copied = exitCode(first);
  if (pasted != 0) std::fprintf(stderr, "the pasting instance failed: %d\n", pasted);
  if (copied != 0) std::fprintf(stderr, "the copying instance failed: %d\n", copied);
  // The paster's failure takes precedence over the copier's.
  return pasted != 0 ? pasted : copied;
}
