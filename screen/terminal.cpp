#include "screen/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

#include "mouse/pointer.h"
#include "screen/conio.h"
#include "screen/textscreen.h"

namespace kov {

namespace {

constexpr Duration kFrameInterval = std::chrono::nanoseconds(1'000'000'000 / 60);
// Each way of the blink, as a VGA adapter shows it.
constexpr Duration kBlinkHalf = std::chrono::milliseconds(267);
// How long an idle poll may sleep when no timer falls due sooner. Input
// ends the sleep at once, and nothing else can change what an idle loop
// sees, so the sleep may be long; it keeps an idle reader near no CPU.
constexpr Duration kIdleWait = std::chrono::milliseconds(40);
constexpr Duration kForever = Duration::max();
// Reads of 4 KB in one gathering of input: more than any person types or
// moves the mouse, while a flood waits in the terminal's buffer, not ours.
constexpr int kMaxReadsPerGather = 16;
constexpr int kIn = STDIN_FILENO;
constexpr int kOut = STDOUT_FILENO;

// Alternate screen, autowrap off (the last column stays put), cursor off.
constexpr char kEnterScreen[] = "\x1b[?1049h\x1b[?7l\x1b[?25l";
// Any-motion mouse tracking with SGR reports.
constexpr char kMouseOn[] = "\x1b[?1003h\x1b[?1006h";
constexpr char kFocusOn[] = "\x1b[?1004h";
// Everything the session changed, back as a shell expects it.
constexpr char kLeave[] = "\x1b[?1004l\x1b[?1006l\x1b[?1003l\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

// What the signal handlers use, prepared before they are installed.
struct SignalState {
  termios saved{};
  char size_back[32] = {};  // CSI 8;rows;cols t when the size was changed
  std::size_t size_back_len = 0;
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t resumed = 0;
};
SignalState g_signal;
TerminalBackend* g_active = nullptr;

// One write() after another until all is out; async-signal-safe.
void WriteAll(const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = write(kOut, p, n);
    if (w > 0) {
      p += w;
      n -= static_cast<std::size_t>(w);
    } else if (w < 0 && errno == EAGAIN) {
      pollfd pfd{kOut, POLLOUT, 0};
      poll(&pfd, 1, 100);
    } else if (!(w < 0 && errno == EINTR)) {
      return;  // the terminal is gone
    }
  }
}

void WriteAll(const std::string& s) {
  WriteAll(s.data(), s.size());
}

// From a handler too: only async-signal-safe calls.
void RestoreTerminal(bool size) {
  WriteAll(kLeave, sizeof kLeave - 1);
  if (size) WriteAll(g_signal.size_back, g_signal.size_back_len);
  tcsetattr(kIn, TCSANOW, &g_signal.saved);
}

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

// Keys the terminal would turn into signals while a child runs in front.
constexpr int kChildKeySignals[] = {SIGINT, SIGQUIT, SIGTSTP};

// Our handlers; the first time, the dispositions they replace are kept
// for Finish to give back.
void InstallHandlers(bool keep_previous) {
  for (std::size_t i = 0; i < std::size(kHandled); ++i) {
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

// In the child: default signal handling, then the program. When exec
// fails, its errno goes up the close-on-exec pipe.
[[noreturn]] void ExecChild(const char* program, const char* const argv[], int report) {
  for (const Handled& h : kHandled) signal(h.sig, SIG_DFL);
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

void FinishAtExit() {
  if (g_active) g_active->Finish();
}

termios RawMode(termios t) {
  t.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  // ISIG stays on: Ctrl-C, Ctrl-\ and Ctrl-Z raise their signals.
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  t.c_cflag |= CS8;
  t.c_cc[VMIN] = 0;  // a read returns what has arrived, or nothing
  t.c_cc[VTIME] = 0;
  return t;
}

// A figure from a "Name:  1234 kB" file of /proc, in bytes.
std::optional<std::uint64_t> ProcKilobytes(const char* file, const char* name) {
  std::ifstream in(file);
  std::string key;
  std::uint64_t kb = 0;
  while (in >> key >> kb) {
    if (key == name) return kb * 1024;
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  return std::nullopt;
}

std::uint64_t BoundByLimit(std::uint64_t avail, int resource, const char* used_name) {
  rlimit lim{};
  if (getrlimit(resource, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY) return avail;
  const std::uint64_t used = ProcKilobytes("/proc/self/status", used_name).value_or(0);
  return std::min<std::uint64_t>(avail, lim.rlim_cur > used ? lim.rlim_cur - used : 0);
}

}  // namespace

TerminalBackend::TerminalBackend() : start_(std::chrono::steady_clock::now()) {}

TerminalBackend::~TerminalBackend() {
  Finish();
}

bool TerminalBackend::Start() {
  if (active_) return true;
  if (!isatty(kIn) || !isatty(kOut) || tcgetattr(kIn, &saved_) != 0) {
    std::fputs("kov: standard input and output must be a terminal\n", stderr);
    return false;
  }
  const char* term = std::getenv("TERM");
  mouse_ = term && *term && std::strcmp(term, "dumb") != 0;
  color_mode_ = ColorModeFor(term, std::getenv("COLORTERM"));
  renderer_ = Renderer(color_mode_);
  g_signal.saved = saved_;
  g_signal.size_back_len = 0;
  QuerySize();
  InstallHandlers(true);
  EnterMode();
  AskToGrow();
  static bool at_exit = false;
  Screen();  // the console outlives the exit handler registered after it
  if (!at_exit) at_exit = std::atexit(FinishAtExit) == 0;
  g_active = this;
  active_ = true;
  SetBackend(this);
  return true;
}

void TerminalBackend::Finish() {
  if (!active_) return;
  active_ = false;
  RestoreTerminal(true);
  WriteAll(RenderFarewell(Screen(), color_mode_));
  tcflush(kIn, TCIFLUSH);
  RestoreHandlers();
  if (CurrentBackend() == this) SetBackend(nullptr);
  if (g_active == this) g_active = nullptr;
}

// Once, at start-up: a terminal smaller than 80x50 is asked to grow, and
// gets its old size back at the end.
void TerminalBackend::AskToGrow() {
  if (rows_ >= kMaxRows && cols_ >= kScreenCols) return;
  const std::string ask = "\x1b[8;" + std::to_string(std::max(rows_, kMaxRows)) + ';' +
                          std::to_string(std::max(cols_, kScreenCols)) + 't';
  WriteAll(ask);
  const int n =
      std::snprintf(g_signal.size_back, sizeof g_signal.size_back, "\x1b[8;%d;%dt", rows_, cols_);
  g_signal.size_back_len = n > 0 ? static_cast<std::size_t>(n) : 0;
}

void TerminalBackend::EnterMode() {
  const termios raw = RawMode(saved_);
  tcsetattr(kIn, TCSANOW, &raw);
  std::string enter = kEnterScreen;
  if (mouse_) enter += kMouseOn;
  enter += kFocusOn;
  WriteAll(enter);
  renderer_.Invalidate();
  frame_wanted_ = true;
}

void TerminalBackend::LeaveMode() {
  WriteAll(kLeave, sizeof kLeave - 1);
  tcsetattr(kIn, TCSANOW, &saved_);
}

void TerminalBackend::QuerySize() {
  winsize ws{};
  if (ioctl(kOut, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    rows_ = ws.ws_row;
    cols_ = ws.ws_col;
  }
}

Duration TerminalBackend::Now() {
  return std::chrono::steady_clock::now() - start_;
}

// Each wait first offers a frame: the program may have drawn since its
// last wait. The idle wait of a poll does not: its poll has just done so.
void TerminalBackend::WaitUntil(Duration until) {
  frame_wanted_ = true;
  Run(until, false, false);
}

void TerminalBackend::Poll(bool idle) {
  const long before = delivered_;
  frame_wanted_ = true;
  Run(Now(), false, false);
  if (idle && delivered_ == before) Run(Now() + kIdleWait, true, false);
}

void TerminalBackend::WaitForInput() {
  frame_wanted_ = true;
  Run(kForever, true, true);
}

// The one loop every wait runs: frames when due, input as it comes, until
// `until` or, with `until_event`, the first event delivered.
void TerminalBackend::Run(Duration until, bool until_event, bool waiting) {
  const long before = delivered_;
  for (;;) {
    HandleSignalFlags();
    const Duration now = Now();
    if (renderer_.HasBlink() && ((now / kBlinkHalf) % 2 == 0) != blink_phase_) {
      frame_wanted_ = true;
    }
    if (frame_wanted_ && now >= next_frame_) Present(now, waiting);
    if (until_event && delivered_ != before) return;
    Gather(now >= until ? Duration{0} : std::min(until, NextWake(now)) - now);
    if (Now() >= until) return;
  }
}

// The next timer: a frame still to draw, a blink change, the Escape timeout.
Duration TerminalBackend::NextWake(Duration now) const {
  Duration wake = kForever;
  if (frame_wanted_) wake = next_frame_;
  if (renderer_.HasBlink()) wake = std::min(wake, (now / kBlinkHalf + 1) * kBlinkHalf);
  if (auto deadline = decoder_.Deadline()) wake = std::min(wake, *deadline);
  return std::max(wake, now);
}

void TerminalBackend::Present(Duration now, bool waiting) {
  const TextScreen& s = Screen();
  RenderView view{1, rows_, cols_};
  view.top = viewport_.Place(s, rows_, waiting);
  blink_phase_ = (now / kBlinkHalf) % 2 == 0;
  const std::string frame = renderer_.Render(s, CurrentPointer(), blink_phase_, view);
  WriteAll(frame);
  // Only a frame sent holds the next one back, so that the first change
  // after a quiet spell goes out at once.
  if (!frame.empty()) next_frame_ = now + kFrameInterval;
  frame_wanted_ = false;
}

// Reads what the terminal has sent, waiting up to `timeout` for it, and
// delivers the events it completes.
void TerminalBackend::Gather(Duration timeout) {
  pollfd pfd{kIn, POLLIN, 0};
  // Long waits go in slices; the caller's loop takes up the rest.
  const auto ns = std::min<Duration>(timeout, std::chrono::hours(1)).count();
  const timespec ts{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
  const int ready = ppoll(&pfd, 1, &ts, nullptr);
  std::vector<InputEvent> events;
  if (ready > 0 && (pfd.revents & POLLIN)) {
    char buf[4096];
    ssize_t n;
    for (int reads = 0; reads < kMaxReadsPerGather && (n = read(kIn, buf, sizeof buf)) > 0;
         ++reads) {
      auto more = decoder_.Feed(std::string_view(buf, static_cast<std::size_t>(n)), Now());
      events.insert(events.end(), more.begin(), more.end());
    }
  }
  if (ready > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL))) raise(SIGHUP);  // gone
  auto late = decoder_.Expire(Now());
  events.insert(events.end(), late.begin(), late.end());
  for (const InputEvent& e : events) Deliver(e);
}

void TerminalBackend::Deliver(const InputEvent& e) {
  switch (e.kind) {
    case InputEvent::Kind::kKey:
      if (e.extended) DeliverKey(0);
      DeliverKey(e.code);
      break;
    case InputEvent::Kind::kMouse: {
      if (!mouse_) return;
      const int col = std::clamp(e.col, 1, kScreenCols);
      const int row = std::clamp(viewport_.ScreenRow(e.row), 1, Screen().rows);
      DeliverMouse(8 * (col - 1), 8 * (row - 1), e.buttons);
      frame_wanted_ = true;  // the pointer moves
      break;
    }
    case InputEvent::Kind::kFocusLost:
      DeliverFocusLost();
      break;
  }
  ++delivered_;
}

// What the handlers only flagged: a new size, a return from Ctrl-Z.
void TerminalBackend::HandleSignalFlags() {
  if (g_signal.resumed) {
    g_signal.resumed = 0;
    EnterMode();
    g_signal.resized = 1;
  }
  if (g_signal.resized) {
    g_signal.resized = 0;
    QuerySize();
    renderer_.Invalidate();
    frame_wanted_ = true;
  }
}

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

std::uint32_t TerminalBackend::FreeMemory(bool far_heap) {
  std::uint64_t avail = 0;
  if (auto mem = ProcKilobytes("/proc/meminfo", "MemAvailable:")) {
    avail = *mem;
  } else {
    const long pages = sysconf(_SC_AVPHYS_PAGES), size = sysconf(_SC_PAGESIZE);
    avail = pages > 0 && size > 0
                ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(size)
                : 0;
  }
  avail = BoundByLimit(avail, RLIMIT_AS, "VmSize:");
  avail = BoundByLimit(avail, RLIMIT_DATA, "VmData:");
  const std::uint64_t limit = far_heap ? 0xFFFFFFFFu : 0xFFFFu;
  return static_cast<std::uint32_t>(std::min(avail, limit));
}

}  // namespace kov
