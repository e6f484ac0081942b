#include "picview/terminal.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "term/signals.h"
#include "term/tty.h"

namespace kov::picview {

namespace {

constexpr char kEnter[] = KOV_ALT_SCREEN_ON KOV_CURSOR_OFF;
// Button presses and releases, SGR style.
constexpr char kMouseOn[] = "\x1b[?1000h\x1b[?1006h";
// Mouse off, attributes reset, cursor shown, main screen back.
#define PICVIEW_LEAVE "\x1b[?1006l\x1b[?1000l" KOV_PEN_RESET KOV_CURSOR_ON KOV_ALT_SCREEN_OFF
constexpr std::string_view kLeave = PICVIEW_LEAVE;
// The same, kitty's images deleted first.
constexpr std::string_view kLeaveKitty = "\x1b_Ga=d\x1b\\" PICVIEW_LEAVE;
#undef PICVIEW_LEAVE

void BlockResize(int how) {
  const sigset_t winch = SignalSet(SIGWINCH);
  sigprocmask(how, &winch, nullptr);
}

}  // namespace

// The reader's signal handlers restore the terminal with our sequence;
// SIGWINCH stays blocked except while Read waits, so none is missed.
bool TerminalSession::Begin() {
  if (active_ || tcgetattr(kIn, &g_signal.saved) != 0) return false;
  SetLeave(kLeave);
  // The foreground was lent to our group by our parent's (kov's launch):
  // whatever ends us gives it back.
  const pid_t parent_group = getpgid(getppid());
  g_signal.lender = tcgetpgrp(kIn) == getpgrp() && parent_group > 0 && parent_group != getpgrp()
                        ? parent_group
                        : 0;
  g_signal.resized = 0;
  g_signal.resumed = 0;
  mouse_ = false;
  InstallHandlers(true);
  BlockResize(SIG_BLOCK);
  const termios raw = RawMode(g_signal.saved);
  if (tcsetattr(kIn, TCSAFLUSH, &raw) != 0) {
    RestoreHandlers();
    BlockResize(SIG_UNBLOCK);
    return false;
  }
  active_ = true;
  Write(kEnter);
  return true;
}

void TerminalSession::EnableMouse() {
  mouse_ = true;
  Write(kMouseOn);
}

void TerminalSession::UseKittyCleanup() {
  SetLeave(kLeaveKitty);
}

void TerminalSession::End() {
  if (!active_) return;
  // Unread input dropped while the terminal is still ours: the restore
  // gives its foreground back to kov.
  tcflush(kIn, TCIFLUSH);
  RestoreTerminal(false);
  RestoreHandlers();
  BlockResize(SIG_UNBLOCK);
  active_ = false;
}

// Raw mode, the alternate screen and the mouse again, after a stop.
void TerminalSession::Reenter() const {
  const termios raw = RawMode(g_signal.saved);
  tcsetattr(kIn, TCSAFLUSH, &raw);
  Write(kEnter);
  if (mouse_) Write(kMouseOn);
}

void TerminalSession::Write(std::string_view bytes) const {
  WriteAll(bytes.data(), bytes.size());
}

TerminalSession::ReadResult TerminalSession::Read(std::optional<std::chrono::milliseconds> timeout,
                                                  std::string& out) const {
  struct pollfd pfd = {kIn, POLLIN, 0};
  struct timespec ts;
  if (timeout) {
    ts.tv_sec = timeout->count() / 1000;
    ts.tv_nsec = long(timeout->count() % 1000) * 1000000L;
  }
  sigset_t during;  // the current mask without SIGWINCH
  sigprocmask(SIG_SETMASK, nullptr, &during);
  sigdelset(&during, SIGWINCH);
  int n = ppoll(&pfd, 1, timeout ? &ts : nullptr, &during);
  if (g_signal.resumed) {
    g_signal.resumed = 0;
    g_signal.resized = 0;
    Reenter();
    return ReadResult::kResized;  // everything to draw again
  }
  if (g_signal.resized) {
    g_signal.resized = 0;
    return ReadResult::kResized;
  }
  if (n < 0) return errno == EINTR ? ReadResult::kTimeout : ReadResult::kClosed;
  if (n == 0) return ReadResult::kTimeout;
  char buf[4096];
  ssize_t got = read(kIn, buf, sizeof buf);
  if (got <= 0) return (got < 0 && errno == EINTR) ? ReadResult::kTimeout : ReadResult::kClosed;
  out.append(buf, std::size_t(got));
  return ReadResult::kInput;
}

bool TerminalSession::WindowSize(int& cols, int& rows, int& xpixel, int& ypixel) const {
  winsize ws{};
  if (!kov::WindowSize(ws)) return false;
  cols = ws.ws_col;
  rows = ws.ws_row;
  xpixel = ws.ws_xpixel;
  ypixel = ws.ws_ypixel;
  return true;
}

}  // namespace kov::picview
