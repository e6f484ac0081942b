// Program launch on the terminal: the screen given back while the child
// runs in front, and taken again when it ends.
#include "term/terminal.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "term/signals.h"
#include "term/tty.h"

namespace kov {

namespace {

// In the child: a process group of its own in the terminal's foreground
// when we have the foreground to give, so that Ctrl-C and Ctrl-Z reach
// the child alone; the dispositions we started with; a SIGTERM should we
// die without ending it (SIGKILL), so that it gives the terminal back
// rather than hold it with nobody waiting; then the program. When exec
// fails, its errno goes up the close-on-exec pipe.
[[noreturn]] void ExecChild(const char* program, const char* const argv[], int report,
                            bool own_group, pid_t parent) {
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent) _exit(128 + SIGTERM);  // we died before that took hold
  if (own_group) {
    setpgid(0, 0);
    SetForeground(getpid());
  }
  StartDispositions();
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

// Starts the child, recorded for the handlers, which end it with us.
pid_t StartChild(const char* program, const char* const argv[], int report) {
  const bool own_group = tcgetpgrp(kIn) == getpgrp();
  // Every signal held back, so that none runs our handlers in the child
  // before it has its own dispositions.
  const HeldBack quiet(AllSignals());
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) ExecChild(program, argv, report, own_group, parent);
  if (pid < 0) return pid;
  if (own_group) {
    setpgid(pid, pid);  // also here, so that it holds before either goes on
    SetForeground(pid);
    g_signal.lent = 1;
  }
  g_signal.child_group = own_group;
  g_signal.child = pid;
  return pid;
}

// The child has ended: the terminal's foreground is ours again.
void ChildEnded() {
  g_signal.child = 0;
  if (g_signal.lent) SetForeground(0);
  g_signal.lent = 0;
}

}  // namespace

int TerminalBackend::Spawn(const char* path, const char* const argv[]) {
  if (!path || !*path || std::strchr(path, '/')) return -1;
  const std::string program = std::string("./") + path;
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return -1;
  LeaveMode();
  const pid_t pid = StartChild(program.c_str(), argv, report[1]);
  close(report[1]);
  const int st = pid < 0 ? -1 : WaitForChild(pid);
  ChildEnded();
  const bool failed = st == -1 || (pid > 0 && ExecFailed(report[0]));
  close(report[0]);
  // Ctrl-C or Ctrl-\ ended the child: it ends us too, as at our own
  // screens (one rule for the keys wherever they are pressed).
  if (!failed && WIFSIGNALED(st) && (WTERMSIG(st) == SIGINT || WTERMSIG(st) == SIGQUIT)) {
    raise(WTERMSIG(st));
  }
  g_signal.resumed = 0;  // a stop while the child ran: this is the return
  EnterMode();
  tcflush(kIn, TCIFLUSH);
  decoder_.Reset();
  QuerySize();
  if (failed) return -1;
  return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

// Waits for the child's end and returns its wait status, -1 when it cannot.
// When the child is stopped (Ctrl-Z), we stop too, with the terminal's
// foreground ours, so that the shell takes the terminal back; on our
// return the child gets the terminal again and carries on.
int TerminalBackend::WaitForChild(int pid) {
  for (;;) {
    int st = 0;
    if (waitpid(pid, &st, WUNTRACED) < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (!WIFSTOPPED(st)) return st;
    if (g_signal.lent) SetForeground(0);
    kill(getpid(), SIGSTOP);
    if (g_signal.lent) SetForeground(pid);
    kill(g_signal.child_group ? -pid : pid, SIGCONT);
  }
}

}  // namespace kov
