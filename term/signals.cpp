#include "term/signals.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <iterator>

#include "term/tty.h"

namespace kov {

SignalState g_signal;

namespace {

void SetHandler(int sig, void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(sig, &sa, nullptr);
}

void OnTerminate(int sig) {
  EndChild();
  RestoreTerminal(true);
  if (sig == SIGINT && g_signal.interrupt_exits) _exit(130);
  SetHandler(sig, SIG_DFL);
  raise(sig);  // delivered with the default action once the handler returns
}

// Ctrl-Z: the shell gets its terminal back while we are stopped.
void OnStop(int) {
  const int saved_errno = errno;
  RestoreTerminal(false);
  SetHandler(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);  // stops here until SIGCONT
  SetHandler(SIGTSTP, OnStop);
  g_signal.resumed = 1;
  errno = saved_errno;
}

void OnContinue(int) {
  g_signal.resumed = 1;
}

void OnResize(int) {
  g_signal.resized = 1;
}

// The handler of each signal we handle; null for those we leave alone.
using Handler = void (*)(int);
Handler HandlerOf(int sig) {
  for (int t : kTerminatingSignals) {
    if (t == sig) return OnTerminate;
  }
  switch (sig) {
    case SIGTSTP:
      return OnStop;
    case SIGCONT:
      return OnContinue;
    case SIGWINCH:
      return OnResize;
    default:
      return nullptr;
  }
}

// A resize or a resume matters whatever our parent ignored.
bool KeptIgnored(int sig) {
  return sig != SIGCONT && sig != SIGWINCH;
}

struct sigaction g_previous[NSIG];
bool g_kept[NSIG] = {};

bool IgnoredAtStart(int sig) {
  return g_kept[sig] && g_previous[sig].sa_handler == SIG_IGN && KeptIgnored(sig);
}

sigset_t HandledSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig = 1; sig < NSIG; ++sig) {
    if (HandlerOf(sig)) sigaddset(&set, sig);
  }
  return set;
}

void Sleep10ms() {
  timespec ts{0, 10'000'000};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

}  // namespace

sigset_t SignalSet(int sig) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  return set;
}

sigset_t AllSignals() {
  sigset_t set;
  sigfillset(&set);
  return set;
}

void SetLeave(std::string_view sequence) {
  g_signal.leave_len = 0;  // a handler meanwhile writes nothing half-made
  const std::size_t n = std::min(sequence.size(), sizeof g_signal.leave);
  sequence.copy(g_signal.leave, n);
  g_signal.leave_len = n;
}

void InstallHandlers(bool keep_previous) {
  const sigset_t handled = HandledSet();
  for (int sig = 1; sig < NSIG; ++sig) {
    const Handler handler = HandlerOf(sig);
    if (!handler) continue;
    if (keep_previous) g_kept[sig] = sigaction(sig, nullptr, &g_previous[sig]) == 0;
    if (IgnoredAtStart(sig)) continue;
    struct sigaction sa {};
    sa.sa_handler = handler;
    sa.sa_mask = handled;  // one handler at a time
    sa.sa_flags = SA_RESTART;
    sigaction(sig, &sa, nullptr);
  }
  // Whoever started us may have blocked them (some supervisors do).
  if (keep_previous) sigprocmask(SIG_UNBLOCK, &handled, nullptr);
}

void RestoreHandlers() {
  for (int sig = 1; sig < NSIG; ++sig) {
    if (g_kept[sig]) sigaction(sig, &g_previous[sig], nullptr);
  }
}

void StartDispositions() {
  for (int sig = 1; sig < NSIG; ++sig) {
    if (HandlerOf(sig)) signal(sig, IgnoredAtStart(sig) ? SIG_IGN : SIG_DFL);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

void EndChild() {
  const pid_t child = g_signal.child;
  if (child <= 0) return;
  g_signal.child = 0;
  const pid_t target = g_signal.child_group ? -child : child;
  kill(target, SIGTERM);
  kill(target, SIGCONT);
  for (int i = 0; i < 100; ++i) {
    if (waitpid(child, nullptr, WNOHANG) != 0) return;  // reaped, or not ours
    Sleep10ms();
  }
  kill(target, SIGKILL);
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
}

void HangUp() {
  EndChild();
  RestoreTerminal(true);  // a failed terminal may still take it
  signal(SIGHUP, SIG_DFL);
  sigset_t hup;
  sigemptyset(&hup);
  sigaddset(&hup, SIGHUP);
  sigprocmask(SIG_UNBLOCK, &hup, nullptr);
  raise(SIGHUP);
  _exit(128 + SIGHUP);
}

}  // namespace kov
