#include "screen/signals.h"

#include <unistd.h>

#include <cerrno>
#include <iterator>

#include "screen/tty.h"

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
  RestoreTerminal(true);
  if (sig == SIGINT) _exit(130);
  SetHandler(sig, SIG_DFL);
  raise(sig);  // delivered with the default action once the handler returns
}

void OnCrash(int sig) {
  RestoreTerminal(true);
  SetHandler(sig, SIG_DFL);
  raise(sig);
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

struct Handled {
  int sig;
  void (*handler)(int);
};
constexpr Handled kHandled[] = {
    // signal  handler
    {SIGINT, OnTerminate}, {SIGTERM, OnTerminate}, {SIGHUP, OnTerminate}, {SIGSEGV, OnCrash},
    {SIGBUS, OnCrash},     {SIGFPE, OnCrash},      {SIGILL, OnCrash},     {SIGABRT, OnCrash},
    {SIGQUIT, OnCrash},    {SIGTSTP, OnStop},      {SIGCONT, OnContinue}, {SIGWINCH, OnResize},
};
struct sigaction g_previous[std::size(kHandled)];

// Ctrl-Z was ignored when we started: whoever started us (an SSH door,
// where no job-control shell could resume a stopped reader) wants the key
// to do nothing, for us and for the programs we start.
bool g_stop_ignored = false;

}  // namespace

// Our handlers; the first time, the dispositions they replace are kept
// for Finish to give back.
void InstallHandlers(bool keep_previous) {
  if (keep_previous) {
    struct sigaction stop {};
    sigaction(SIGTSTP, nullptr, &stop);
    g_stop_ignored = stop.sa_handler == SIG_IGN;
  }
  for (std::size_t i = 0; i < std::size(kHandled); ++i) {
    if (kHandled[i].sig == SIGTSTP && g_stop_ignored) {
      if (keep_previous) sigaction(SIGTSTP, nullptr, &g_previous[i]);
      continue;
    }
    struct sigaction sa {};
    sa.sa_handler = kHandled[i].handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(kHandled[i].sig, &sa, keep_previous ? &g_previous[i] : nullptr);
  }
}

void RestoreHandlers() {
  for (std::size_t i = 0; i < std::size(kHandled); ++i) {
    sigaction(kHandled[i].sig, &g_previous[i], nullptr);
  }
}

void DefaultHandlers() {
  for (const Handled& h : kHandled) {
    if (!(h.sig == SIGTSTP && g_stop_ignored)) signal(h.sig, SIG_DFL);
  }
}

}  // namespace kov
