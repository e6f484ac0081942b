// Program launch on the terminal: the screen given back while the child
// runs in front, and taken again when it ends.
#include "screen/terminal.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "screen/signals.h"
#include "screen/tty.h"

namespace kov {

namespace {

// Keys the terminal would turn into signals while a child runs in front.
constexpr int kChildKeySignals[] = {SIGINT, SIGQUIT, SIGTSTP};

// In the child: default signal handling, then the program. When exec
// fails, its errno goes up the close-on-exec pipe.
[[noreturn]] void ExecChild(const char* program, const char* const argv[], int report) {
  DefaultHandlers();
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execv(program, const_cast<char* const*>(argv));
  const int err = errno;
  (void)!write(report, &err, sizeof err);
  _exit(127);
}

// Whether the child wrote an exec error before the pipe closed.
bool ExecFailed(int report) {
  int err = 0;
  ssize_t n;
  while ((n = read(report, &err, sizeof err)) < 0 && errno == EINTR) {
  }
  return n == sizeof err;
}

}  // namespace

int TerminalBackend::Spawn(const char* path, const char* const argv[]) {
  if (!path || !*path || std::strchr(path, '/')) return -1;
  const std::string program = std::string("./") + path;
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return -1;
  LeaveMode();
  for (int sig : kChildKeySignals) signal(sig, SIG_IGN);
  const pid_t pid = fork();
  if (pid == 0) ExecChild(program.c_str(), argv, report[1]);
  close(report[1]);
  int status = pid < 0 ? -1 : WaitForChild(pid);
  if (pid > 0 && ExecFailed(report[0])) status = -1;
  close(report[0]);
  InstallHandlers(false);
  EnterMode();
  tcflush(kIn, TCIFLUSH);
  decoder_.Reset();
  QuerySize();
  return status;
}

// Waits for the child's end. When it is stopped (Ctrl-Z), we stop too, so
// that the shell takes the terminal back, and carry on together.
int TerminalBackend::WaitForChild(int pid) {
  for (;;) {
    int st = 0;
    if (waitpid(pid, &st, WUNTRACED) < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (WIFEXITED(st)) return WEXITSTATUS(st);
    if (WIFSIGNALED(st)) return 128 + WTERMSIG(st);
    if (WIFSTOPPED(st)) {
      kill(getpid(), SIGSTOP);
      kill(pid, SIGCONT);
    }
  }
}

}  // namespace kov
