// A child process for tests between processes. It runs `body` and exits
// with body's result, without running the destructors it shares with the
// parent; body's argument is a pipe to the parent, for telling it that the
// child is ready or what the child found. A child still running when its
// Child goes, as when a failed assertion ends the test early, is killed
// and reaped: no test leaves processes behind.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <utility>

class Child {
 public:
  explicit Child(const std::function<int(int toParent)>& body) {
    int fds[2];
    if (pipe(fds) != 0) {
      ADD_FAILURE() << "no pipe for a child: " << std::strerror(errno);
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      _exit(body(fds[1]));
    }
    ::close(fds[1]);
    fromChild_ = fds[0];
    if (pid_ < 0) ADD_FAILURE() << "no child process: " << std::strerror(errno);
  }
  Child(Child&& other) noexcept
      : pid_(std::exchange(other.pid_, -1)), fromChild_(std::exchange(other.fromChild_, -1)), result_(other.result_) {}
  Child& operator=(Child&&) = delete;
  ~Child() {
    if (pid_ > 0) {
      kill9();
      wait();
    }
    if (fromChild_ >= 0) ::close(fromChild_);
  }

  // In the child: tells the parent a value, which it reads whole.
  template <class T>
  static bool tell(int toParent, const T& value) {
    return ::write(toParent, &value, sizeof value) == static_cast<ssize_t>(sizeof value);
  }
  static bool tellReady(int toParent) { return tell(toParent, 'r'); }

  // Waits until the child says it is ready.
  bool ready() {
    char c = 0;
    return read(c);
  }
  // Waits for a value the child tells; false once the child is gone
  // without telling more.
  template <class T>
  bool read(T& value) {
    return ::read(fromChild_, &value, sizeof value) == static_cast<ssize_t>(sizeof value);
  }
  void kill9() {
    if (pid_ > 0) kill(pid_, SIGKILL);
  }
  // Waits for the child's end: its exit status, or minus the signal that
  // ended it (127 for a child that never started).
  int wait() {
    if (pid_ > 0) {
      int status = 0;
      waitpid(pid_, &status, 0);
      pid_ = -1;
      result_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }
    return result_;
  }

 private:
  pid_t pid_ = -1;
  int fromChild_ = -1;
  int result_ = 127;
};
