#include "picview/terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "screen/signals.h"

namespace kov::picview {

namespace {

constexpr char kEnter[] = "\x1b[?1049h\x1b[?25l";
constexpr char kMouseOn[] = "\x1b[?1000h\x1b[?1006h";
// Mouse off, attributes reset, cursor shown, main screen back.
constexpr char kLeave[] = "\x1b[?1006l\x1b[?1000l\x1b[0m\x1b[?25h\x1b[?1049l";
constexpr char kLeaveKitty[] = "\x1b_Ga=d\x1b\\\x1b[?1006l\x1b[?1000l\x1b[0m\x1b[?25h\x1b[?1049l";

// What the signal handlers need, set before they are installed.
struct termios g_saved;
int g_fd = -1;
int g_out_fd = -1;
volatile sig_atomic_t g_active = 0;
volatile sig_atomic_t g_kitty = 0;
volatile sig_atomic_t g_mouse = 0;
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_resumed = 0;
struct sigaction g_old_actions[NSIG];
bool g_installed[NSIG] = {};

void WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= std::size_t(n);
  }
}

// Only async-signal-safe calls: write(2) and tcsetattr(3).
void Restore() {
  if (g_kitty) {
    WriteAll(g_out_fd, kLeaveKitty, sizeof kLeaveKitty - 1);
  } else {
    WriteAll(g_out_fd, kLeave, sizeof kLeave - 1);
  }
  tcsetattr(g_fd, TCSAFLUSH, &g_saved);
}

struct termios RawMode(struct termios t);

// Raw mode, the alternate screen and the mouse again, after a stop.
void Reenter() {
  struct termios raw = RawMode(g_saved);
  tcsetattr(g_fd, TCSAFLUSH, &raw);
  WriteAll(g_out_fd, kEnter, sizeof kEnter - 1);
  if (g_mouse) WriteAll(g_out_fd, kMouseOn, sizeof kMouseOn - 1);
}

void SetHandler(int sig, void (*handler)(int)) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = handler;
  sigaction(sig, &sa, nullptr);
}

void OnFatalSignal(int sig) {
  int saved_errno = errno;
  if (g_active) Restore();
  g_active = 0;
  signal(sig, SIG_DFL);
  raise(sig);
  errno = saved_errno;
}

// Ctrl-Z: the terminal as it was while we are stopped; the picture again
// when we go on.
void OnStop(int) {
  int saved_errno = errno;
  if (g_active) Restore();
  signal(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // stopped here until SIGCONT
  SetHandler(SIGTSTP, OnStop);
  g_resumed = 1;
  errno = saved_errno;
}

void OnResize(int) {
  g_resized = 1;
}

// A signal ignored when we started stays ignored (Ctrl-Z in an SSH door).
void Install(int sig, void (*handler)(int)) {
  struct sigaction old;
  if (sigaction(sig, nullptr, &old) != 0) return;
  if (old.sa_handler == SIG_IGN && sig != SIGWINCH) return;
  g_old_actions[sig] = old;
  g_installed[sig] = true;
  SetHandler(sig, handler);
}

void InstallHandlers() {
  for (int sig : kTerminatingSignals) Install(sig, OnFatalSignal);
  Install(SIGTSTP, OnStop);
  // SIGWINCH stays blocked except while Read waits, so none is missed.
  Install(SIGWINCH, OnResize);
  sigset_t winch;
  sigemptyset(&winch);
  sigaddset(&winch, SIGWINCH);
  sigprocmask(SIG_BLOCK, &winch, nullptr);
}

void RemoveHandlers() {
  for (int sig = 1; sig < NSIG; ++sig) {
    if (g_installed[sig]) sigaction(sig, &g_old_actions[sig], nullptr);
    g_installed[sig] = false;
  }
  sigset_t winch;
  sigemptyset(&winch);
  sigaddset(&winch, SIGWINCH);
  sigprocmask(SIG_UNBLOCK, &winch, nullptr);
}

struct termios RawMode(struct termios t) {
  t.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  t.c_oflag &= ~tcflag_t(OPOST);
  // ISIG stays on: Ctrl-C, Ctrl-\ and Ctrl-Z raise their signals.
  t.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | IEXTEN);
  t.c_cflag = (t.c_cflag & ~tcflag_t(CSIZE | PARENB)) | CS8;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

}  // namespace

bool TerminalSession::Begin(int in_fd, int out_fd) {
  if (active_ || tcgetattr(in_fd, &g_saved) != 0) return false;
  in_fd_ = in_fd;
  out_fd_ = out_fd;
  g_fd = in_fd;
  g_out_fd = out_fd;
  g_kitty = 0;
  g_mouse = 0;
  g_resized = 0;
  g_resumed = 0;
  g_active = 1;
  InstallHandlers();
  struct termios raw = RawMode(g_saved);
  if (tcsetattr(in_fd, TCSAFLUSH, &raw) != 0) {
    g_active = 0;
    RemoveHandlers();
    return false;
  }
  active_ = true;
  Write(kEnter);
  return true;
}

void TerminalSession::EnableMouse() {
  g_mouse = 1;
  Write(kMouseOn);
}

void TerminalSession::UseKittyCleanup() {
  g_kitty = 1;
}

void TerminalSession::End() {
  if (!active_) return;
  Restore();
  g_active = 0;
  RemoveHandlers();
  active_ = false;
}

void TerminalSession::Write(std::string_view bytes) const {
  WriteAll(out_fd_, bytes.data(), bytes.size());
}

TerminalSession::ReadResult TerminalSession::Read(std::optional<std::chrono::milliseconds> timeout,
                                                  std::string& out) const {
  struct pollfd pfd = {in_fd_, POLLIN, 0};
  struct timespec ts;
  if (timeout) {
    ts.tv_sec = timeout->count() / 1000;
    ts.tv_nsec = long(timeout->count() % 1000) * 1000000L;
  }
  sigset_t during;  // the current mask without SIGWINCH
  sigprocmask(SIG_SETMASK, nullptr, &during);
  sigdelset(&during, SIGWINCH);
  int n = ppoll(&pfd, 1, timeout ? &ts : nullptr, &during);
  if (g_resumed) {
    g_resumed = 0;
    g_resized = 0;
    Reenter();
    return ReadResult::kResized;  // everything to draw again
  }
  if (g_resized) {
    g_resized = 0;
    return ReadResult::kResized;
  }
  if (n < 0) return errno == EINTR ? ReadResult::kTimeout : ReadResult::kClosed;
  if (n == 0) return ReadResult::kTimeout;
  char buf[4096];
  ssize_t got = read(in_fd_, buf, sizeof buf);
  if (got <= 0) return (got < 0 && errno == EINTR) ? ReadResult::kTimeout : ReadResult::kClosed;
  out.append(buf, std::size_t(got));
  return ReadResult::kInput;
}

bool TerminalSession::WindowSize(int& cols, int& rows, int& xpixel, int& ypixel) const {
  struct winsize ws;
  if (ioctl(out_fd_, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return false;
  cols = ws.ws_col;
  rows = ws.ws_row;
  xpixel = ws.ws_xpixel;
  ypixel = ws.ws_ypixel;
  return true;
}

}  // namespace kov::picview
