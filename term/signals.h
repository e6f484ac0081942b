// The signal handlers of a program on the terminal (the reader and the
// picture viewer). Every signal whose default action ends the program (one
// table, kTerminatingSignals) ends a running child, restores the terminal
// and ends the program as it would have;
// Ctrl-Z gives the shell its terminal while stopped; a resize and a return
// from a stop are flagged for the frame loop. A signal that was ignored
// when the program started stays ignored, for it and for the programs it
// starts (a Ctrl-Z ignored in an SSH door, a hang-up under nohup).
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <csignal>
#include <cstddef>
#include <string_view>

namespace kov {

// Every signal whose default action ends the program.
inline constexpr int kTerminatingSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

// What the signal handlers use, prepared before they are installed.
struct SignalState {
  termios saved{};
  // What gives the terminal back: the program's own sequence (SetLeave).
  char leave[160] = {};
  volatile std::size_t leave_len = 0;
  // Ctrl-C ends the program with status 130 instead of dying of SIGINT.
  bool interrupt_exits = false;
  char size_back[32] = {};  // CSI 8;rows;cols t, to give back a size kov changed
  std::size_t size_back_len = 0;
  // The size kov asked the window for; the old one goes back only while
  // the window still has it, so a size the user chose since stays.
  unsigned short asked_rows = 0, asked_cols = 0;
  // A running child: its process id, and whether it leads a process group
  // of its own (then the group is signalled).
  volatile pid_t child = 0;
  volatile sig_atomic_t child_group = 0;
  // The terminal's foreground is the child's group: ours again on restore.
  volatile sig_atomic_t lent = 0;
  // We hold the foreground our parent's group lent us (the picture viewer
  // started by kov): it goes back to that group on restore, so that a
  // shell waiting there can read its terminal even when kov died unable to
  // take it back.
  volatile pid_t lender = 0;
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t resumed = 0;
};
extern SignalState g_signal;

// The sequence RestoreTerminal writes, as long as `leave` holds it; set
// before the handlers are installed and whenever it changes.
void SetLeave(std::string_view sequence);

// A set of one signal, and the set of all.
sigset_t SignalSet(int sig);
sigset_t AllSignals();

// `signals` held back for the guard's life; the mask before comes back
// after. Async-signal-safe.
class HeldBack {
 public:
  explicit HeldBack(const sigset_t& signals) { sigprocmask(SIG_BLOCK, &signals, &old_); }
  ~HeldBack() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  HeldBack(const HeldBack&) = delete;
  HeldBack& operator=(const HeldBack&) = delete;

 private:
  sigset_t old_;
};

// Our handlers, and every handled signal unblocked. The first time, the
// dispositions they replace are kept for Finish to give back.
void InstallHandlers(bool keep_previous);
void RestoreHandlers();
// In a child before exec: the dispositions the program started with for
// every handled signal (ignored stays ignored, the rest default), and no
// signal blocked.
void StartDispositions();
// Ends the running child, if any: SIGTERM to it (and SIGCONT, should it be
// stopped), SIGKILL after a second, and reaps it. Async-signal-safe.
void EndChild();
// The terminal hung up or failed: the child ends, and the program ends at
// once as SIGHUP ends it, whatever the signal's mask or disposition.
[[noreturn]] void HangUp();

}  // namespace kov
