// Child processes for the tests and benchmarks that run the real program: a program started with extra
// environment, ended and reaped when it goes out of scope, and an Xvfb server on a display it picks itself.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vorlune::testing {

class ChildProcess {
 public:
  // The program's standard output and error go to `outFd` (-1: they are inherited).
  ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env, int outFd = -1) {
    pid_ = ::fork();
    if (pid_ != 0) return;
    if (outFd >= 0) {
      ::dup2(outFd, 1);
      ::dup2(outFd, 2);
    }
    for (const std::string& e : env)
      ::putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv)
      args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    std::_Exit(127);
  }

  // The program's standard output and error come back through a pipe, read by WaitForLine.
  static std::unique_ptr<ChildProcess> Piped(const std::vector<std::string>& argv,
                                             const std::vector<std::string>& env) {
    int fds[2];
    if (::pipe(fds) != 0) return nullptr;
    auto child = std::make_unique<ChildProcess>(argv, env, fds[1]);
    ::close(fds[1]);
    child->output_ = fds[0];
    return child;
  }

  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // SIGTERM, and SIGKILL when it has not ended after 2.5 s.
  ~ChildProcess() {
    if (output_ >= 0) ::close(output_);
    if (pid_ <= 0 || reaped_) return;
    ::kill(pid_, SIGTERM);
    for (int i = 0; i < 50; ++i) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }

  pid_t Pid() const { return pid_; }
  // False once the child has ended, which reaps it.
  bool Running() const {
    if (pid_ <= 0 || reaped_) return false;
    int status = 0;
    const pid_t waited = ::waitpid(pid_, &status, WNOHANG);
    if (waited == 0) return true;
    reaped_ = true;
    if (waited == pid_) status_ = status;
    return false;
  }
  // Of a child that Running() saw end: its exit code, or 128 + the signal that ended it (134: it aborted);
  // -1 before that.
  int ExitCode() const {
    if (!reaped_ || status_ < 0) return -1;
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
  }

  // Of a piped child: reads its output until a line contains `text`; false at the end of its output or after
  // `limit`.
  bool WaitForLine(const std::string& text, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (output_ >= 0 && std::chrono::steady_clock::now() < end) {
      pollfd p{output_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char buf[512];
      const ssize_t n = ::read(output_, buf, sizeof buf);
      if (n <= 0) return false;
      seen_.append(buf, static_cast<std::size_t>(n));
      if (seen_.find(text) != std::string::npos) return true;
    }
    return false;
  }

 private:
  pid_t pid_ = -1;
  mutable bool reaped_ = false;
  mutable int status_ = -1;  // the wait status, once reaped
  int output_ = -1;
  std::string seen_;
};

// An Xvfb server (1280 x 1024, no TCP); Display() is ":N", or empty when it did not start.
class XvfbServer {
 public:
  XvfbServer() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    const int devnull = ::open("/dev/null", O_WRONLY);
    server_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24",
                                 "-nolisten", "tcp"},
        std::vector<std::string>{}, devnull);
    ::close(fds[1]);
    ::close(devnull);
    std::string number;
    char c = 0;
    while (::read(fds[0], &c, 1) == 1 && c != '\n')
      number += c;
    ::close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  const std::string& Display() const { return display_; }

 private:
  std::unique_ptr<ChildProcess> server_;
  std::string display_;
};

}  // namespace vorlune::testing
