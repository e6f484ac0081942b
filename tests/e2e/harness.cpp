#include "tests/e2e/harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "tests/vterm/terminal.h"

extern char** environ;

namespace kov::e2e {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// How long a wait sleeps at most before it looks whether the program ended.
constexpr Millis kExitCheck{50};
// Output written just before the exit can still be on its way through the
// pty's buffers; it counts as drained when nothing arrived for this long.
constexpr Millis kDrainQuiet{20};
constexpr Millis kDrainTimeout{1000};
// How long the destructor waits for a killed process group to disappear.
constexpr Millis kReapTimeout{2000};

struct KeyBytes {
  std::string_view name;
  std::string_view normal;       // what an xterm sends
  std::string_view application;  // ... in application cursor key mode (DECCKM on)
};
constexpr KeyBytes kKeys[] = {
    // name       normal      application
    {"Enter", "\r", "\r"},
    {"Escape", "\x1b", "\x1b"},
    {"Tab", "\t", "\t"},
    {"ShiftTab", "\x1b[Z", "\x1b[Z"},
    {"Backspace", "\x7f", "\x7f"},
    {"Space", " ", " "},
    {"Up", "\x1b[A", "\x1bOA"},
    {"Down", "\x1b[B", "\x1bOB"},
    {"Right", "\x1b[C", "\x1bOC"},
    {"Left", "\x1b[D", "\x1bOD"},
    {"Home", "\x1b[H", "\x1bOH"},
    {"End", "\x1b[F", "\x1bOF"},
    {"Insert", "\x1b[2~", "\x1b[2~"},
    {"Delete", "\x1b[3~", "\x1b[3~"},
    {"PgUp", "\x1b[5~", "\x1b[5~"},
    {"PgDn", "\x1b[6~", "\x1b[6~"},
    {"F1", "\x1bOP", "\x1bOP"},
    {"F2", "\x1bOQ", "\x1bOQ"},
    {"F3", "\x1bOR", "\x1bOR"},
    {"F4", "\x1bOS", "\x1bOS"},
    {"F5", "\x1b[15~", "\x1b[15~"},
    {"F6", "\x1b[17~", "\x1b[17~"},
    {"F7", "\x1b[18~", "\x1b[18~"},
    {"F8", "\x1b[19~", "\x1b[19~"},
    {"F9", "\x1b[20~", "\x1b[20~"},
    {"F10", "\x1b[21~", "\x1b[21~"},
    {"F11", "\x1b[23~", "\x1b[23~"},
    {"F12", "\x1b[24~", "\x1b[24~"},
};

// Terminal settings a program must give back as it found them.
struct TermiosFlag {
  tcflag_t termios::*field;
  tcflag_t bit;
  const char* name;
};
constexpr TermiosFlag kTermiosFlags[] = {
    // field             bit     name
    {&termios::c_lflag, ICANON, "ICANON"}, {&termios::c_lflag, ECHO, "ECHO"},
    {&termios::c_lflag, ISIG, "ISIG"},     {&termios::c_lflag, IEXTEN, "IEXTEN"},
    {&termios::c_iflag, ICRNL, "ICRNL"},   {&termios::c_iflag, IXON, "IXON"},
    {&termios::c_oflag, OPOST, "OPOST"},   {&termios::c_oflag, ONLCR, "ONLCR"},
};

// Private modes whose leftover state spoils the shell after the program.
struct ModeFault {
  int mode;
  bool fault_when;  // the state that is wrong after the exit
  const char* what;
};
constexpr ModeFault kModeFaults[] = {
    // mode  fault_when  what
    {1, true, "application cursor keys on"},
    {7, false, "autowrap off"},
    {1004, true, "focus reporting on"},
    {2004, true, "bracketed paste on"},
};

struct PenAttr {
  VTermAttr attr;
  const char* name;
};
constexpr PenAttr kPenAttrs[] = {
    {VTERM_ATTR_BOLD, "bold"},   {VTERM_ATTR_UNDERLINE, "underline"}, {VTERM_ATTR_ITALIC, "italic"},
    {VTERM_ATTR_BLINK, "blink"}, {VTERM_ATTR_REVERSE, "reverse"},     {VTERM_ATTR_STRIKE, "strike"},
};

std::system_error Errno(const char* what) {
  return {errno, std::generic_category(), what};
}

std::uint32_t Pack(const VTermColor& c) {
  return static_cast<std::uint32_t>(c.rgb.red << 16 | c.rgb.green << 8 | c.rgb.blue);
}

// Colours 16-255 as xterm shows them; libvterm's own cube and grey ramp
// differ from what every common terminal uses.
std::uint32_t XtermColor(int index) {
  if (index >= 232) return static_cast<std::uint32_t>(8 + 10 * (index - 232)) * 0x010101;
  const auto level = [](int n) { return static_cast<std::uint32_t>(n == 0 ? 0 : 55 + 40 * n); };
  const int i = index - 16;
  return level(i / 36) << 16 | level(i / 6 % 6) << 8 | level(i % 6);
}

std::uint32_t Resolve(const VTermScreen* screen, VTermColor c) {
  if (VTERM_COLOR_IS_INDEXED(&c) && c.indexed.idx >= 16) return XtermColor(c.indexed.idx);
  vterm_screen_convert_color_to_rgb(screen, &c);
  return Pack(c);
}

int IndexOf(const VTermColor& c) {
  return VTERM_COLOR_IS_INDEXED(&c) ? c.indexed.idx : -1;
}

void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | cp >> 18);
    out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string CellText(const VTermScreenCell& cell) {
  if (cell.chars[0] == static_cast<std::uint32_t>(-1)) return "";
  if (cell.chars[0] == 0) return " ";
  std::string text;
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
    AppendUtf8(text, cell.chars[i]);
  }
  return text;
}

std::string KeyBytesFor(std::string_view name, bool application) {
  for (const KeyBytes& key : kKeys) {
    if (key.name == name) return std::string(application ? key.application : key.normal);
  }
  if (name.size() == 6 && name.starts_with("Ctrl-") &&
      std::isalpha(static_cast<unsigned char>(name[5]))) {
    return std::string(1,
                       static_cast<char>(std::toupper(static_cast<unsigned char>(name[5])) & 0x1F));
  }
  throw std::invalid_argument("unknown key name: " + std::string(name));
}

std::string SgrMouse(int button, int col, int row, bool press) {
  return "\x1b[<" + std::to_string(button) + ";" + std::to_string(col) + ";" + std::to_string(row) +
         (press ? "M" : "m");
}

Millis ToMillis(const timeval& tv) {
  return Millis{static_cast<long long>(tv.tv_sec) * 1000 + tv.tv_usec / 1000};
}

int ExitCode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

std::string Join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (const std::string& part : parts) {
    if (!out.empty()) out += sep;
    out += part;
  }
  return out;
}

// argv and envp for execve, built before fork: the child of a threaded
// process may only make async-signal-safe calls.
struct ExecPlan {
  std::string path;
  std::vector<std::string> strings;
  std::vector<char*> argv;
  std::vector<char*> envp;
};

std::string FindInPath(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return name;
}

std::map<std::string, std::string> ChildEnvironment(const SessionOptions& o) {
  std::map<std::string, std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string_view entry(*e);
    const auto eq = entry.find('=');
    if (eq != std::string_view::npos) env[std::string(entry.substr(0, eq))] = entry.substr(eq + 1);
  }
  // The size comes from the pty alone.
  env.erase("LINES");
  env.erase("COLUMNS");
  env.erase("TERM");
  env.erase("COLORTERM");
  // A UTF-8 locale, as the emulator decodes UTF-8, whatever the test runs under.
  env.erase("LC_ALL");
  env.erase("LC_CTYPE");
  env["LANG"] = "C.UTF-8";
  if (!o.term.empty()) env["TERM"] = o.term;
  if (!o.colorterm.empty()) env["COLORTERM"] = o.colorterm;
  for (const auto& [name, value] : o.env) env[name] = value;
  for (const std::string& name : o.unset_env) env.erase(name);
  return env;
}

ExecPlan MakePlan(const SessionOptions& o) {
  ExecPlan plan;
  plan.path = FindInPath(o.path);
  plan.strings.push_back(o.path);
  plan.strings.insert(plan.strings.end(), o.args.begin(), o.args.end());
  const std::size_t argc = plan.strings.size();
  for (const auto& [name, value] : ChildEnvironment(o)) plan.strings.push_back(name + "=" + value);
  for (std::size_t i = 0; i < plan.strings.size(); ++i) {
    (i < argc ? plan.argv : plan.envp).push_back(plan.strings[i].data());
  }
  plan.argv.push_back(nullptr);
  plan.envp.push_back(nullptr);
  return plan;
}

[[noreturn]] void ChildFail(const char* message, int code) {
  [[maybe_unused]] const ssize_t n =
      write(STDERR_FILENO, message, std::char_traits<char>::length(message));
  _exit(code);
}

// In the child: a session of its own with the pty as controlling terminal
// and standard streams, default signals, nothing else inherited.
[[noreturn]] void RunChild(const ExecPlan& plan, int slave, const char* cwd) {
  setsid();
  ioctl(slave, TIOCSCTTY, 0);
  for (int fd = 0; fd < 3; ++fd) {
    dup2(slave, fd);
    fcntl(fd, F_SETFD, 0);
  }
  close_range(3, ~0U, 0);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (cwd != nullptr && chdir(cwd) != 0)
    ChildFail("e2e harness: cannot enter the directory\r\n", 126);
  execve(plan.path.c_str(), plan.argv.data(), plan.envp.data());
  ChildFail("e2e harness: cannot run the program\r\n", 127);
}

}  // namespace

SessionOptions ShellScript(std::string script) {
  SessionOptions o;
  o.path = "/bin/sh";
  o.args = {"-c", std::move(script)};
  return o;
}

std::ostream& operator<<(std::ostream& out, const Pos& pos) {
  return out << "(" << pos.col << "," << pos.row << ")";
}

std::string Hex(std::uint32_t rgb) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%06X", static_cast<unsigned>(rgb & 0xFFFFFF));
  return buf;
}

// ---------------------------------------------------------------------------
// ModeTracker

void ModeTracker::Feed(std::string_view bytes) {
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    switch (state_) {
      case State::kGround:
        if (c == 0x1B) state_ = State::kEscape;
        break;
      case State::kEscape:
        OnEscape(c);
        break;
      case State::kCsi:
        OnCsi(c);
        break;
    }
  }
}

void ModeTracker::OnEscape(unsigned char c) {
  if (c == 0x1B) return;
  state_ = State::kGround;
  if (c == '[') {
    params_.clear();
    state_ = State::kCsi;
  } else if (c == 'c') {  // RIS: ESC c
    Reset();
  }
}

void ModeTracker::OnCsi(unsigned char c) {
  if (c >= 0x40 && c <= 0x7E) {
    state_ = State::kGround;
    FinishCsi(static_cast<char>(c));
  } else if (c == 0x1B) {
    state_ = State::kEscape;
  } else if (c == 0x18 || c == 0x1A) {  // CAN, SUB abort the sequence
    state_ = State::kGround;
  } else if (c >= 0x20) {
    params_ += static_cast<char>(c);
  }
}

void ModeTracker::FinishCsi(char final_byte) {
  const std::string_view p(params_);
  if (p.starts_with('?') && (final_byte == 'h' || final_byte == 'l')) {
    SetModes(p.substr(1), final_byte == 'h');  // DECSET / DECRST: ESC[?Pm h / l
  } else if (final_byte == 'r' && p.find_first_not_of("0123456789;") == std::string_view::npos) {
    SetRegion(p);  // DECSTBM: ESC[top;bottom r
  } else if (final_byte == 'p' && p == "!") {
    modes_.erase(1);  // DECSTR: ESC[!p, a soft reset
    modes_.erase(7);
    modes_.erase(25);
    region_top_ = region_bottom_ = 0;
  } else if (final_byte == 'q' && (p == ">" || p == ">0")) {
    ++version_queries_;  // XTVERSION: ESC[>q
  }
}

void ModeTracker::SetModes(std::string_view list, bool on) {
  while (!list.empty()) {
    const auto semi = list.find(';');
    const std::string_view item = list.substr(0, semi);
    int mode = 0;
    if (std::from_chars(item.data(), item.data() + item.size(), mode).ec == std::errc()) {
      modes_[mode] = on;
    }
    if (semi == std::string_view::npos) break;
    list.remove_prefix(semi + 1);
  }
}

void ModeTracker::SetRegion(std::string_view list) {
  const auto semi = list.find(';');
  const std::string_view top = list.substr(0, semi);
  const std::string_view bottom = semi == std::string_view::npos ? "" : list.substr(semi + 1);
  region_top_ = region_bottom_ = 0;
  std::from_chars(top.data(), top.data() + top.size(), region_top_);
  std::from_chars(bottom.data(), bottom.data() + bottom.size(), region_bottom_);
}

void ModeTracker::Reset() {
  modes_.clear();
  region_top_ = region_bottom_ = 0;
}

bool ModeTracker::Mode(int mode) const {
  const auto it = modes_.find(mode);
  if (it != modes_.end()) return it->second;
  return mode == 7 || mode == 25;
}

bool ModeTracker::RegionSet(int rows) const {
  return region_top_ > 1 || (region_bottom_ != 0 && region_bottom_ < rows);
}

// ---------------------------------------------------------------------------
// Fd

Fd& Fd::operator=(Fd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.Release();
  }
  return *this;
}

Fd::~Fd() {
  if (fd_ >= 0) close(fd_);
}

int Fd::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

// ---------------------------------------------------------------------------
// Emulator callbacks: they run inside vterm calls, which hold the mutex.

struct EmulatorCallbacks {
  static int SetTermProp(VTermProp prop, VTermValue* val, void* user);
  static void Output(const char* bytes, std::size_t len, void* user);
  static constexpr VTermScreenCallbacks kScreen = {
      .damage = nullptr,
      .moverect = nullptr,
      .movecursor = nullptr,
      .settermprop = &SetTermProp,
      .bell = nullptr,
      .resize = nullptr,
      .sb_pushline = nullptr,
      .sb_popline = nullptr,
  };
};

int EmulatorCallbacks::SetTermProp(VTermProp prop, VTermValue* val, void* user) {
  auto* self = static_cast<Session*>(user);
  switch (prop) {
    case VTERM_PROP_CURSORVISIBLE:  // DECTCEM: ESC[?25h / l
      self->cursor_visible_ = val->boolean != 0;
      break;
    case VTERM_PROP_ALTSCREEN:  // ESC[?1049h / l, ?1047, ?47
      self->alt_screen_ = val->boolean != 0;
      break;
    case VTERM_PROP_MOUSE:  // ESC[?1000h, ?1002h, ?1003h
      self->mouse_ = val->number;
      break;
    case VTERM_PROP_TITLE:  // OSC 0 / OSC 2
      self->title_ = val->string != nullptr ? val->string : "";
      break;
    default:
      break;
  }
  return 1;
}

void EmulatorCallbacks::Output(const char* bytes, std::size_t len, void* user) {
  auto* self = static_cast<Session*>(user);
  if (self->options_.answer_queries) self->answers_.append(bytes, len);
}

void Session::VTermDeleter::operator()(VTerm* vt) const {
  vterm_free(vt);
}

// ---------------------------------------------------------------------------
// Starting and stopping

Session::Session(std::string path, std::vector<std::string> args)
    : Session([&] {
        SessionOptions o;
        o.path = std::move(path);
        o.args = std::move(args);
        return o;
      }()) {}

Session::Session(SessionOptions options) : options_(std::move(options)) {
  // Orphaned descendants come to us, so that leftovers can be reaped and
  // their process group really disappears.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  OpenPty();
  SetUpEmulator();
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw Errno("pipe2");
  wake_read_ = Fd(fds[0]);
  wake_write_ = Fd(fds[1]);
  last_output_ = Clock::now();
  StartChild();
  try {
    reading_thread_ = std::thread(&Session::ReadLoop, this);
  } catch (...) {
    KillGroup(SIGKILL);
    Reap(true);
    throw;
  }
}

Session::~Session() {
  if (!exited_) {
    KillGroup(SIGKILL);
    Reap(true);
  }
  KillGroup(SIGKILL);
  ReapGroup(kReapTimeout);
  [[maybe_unused]] const ssize_t n = write(wake_write_.get(), "x", 1);
  if (reading_thread_.joinable()) reading_thread_.join();
}

void Session::OpenPty() {
  master_ = Fd(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (master_.get() < 0) throw Errno("posix_openpt");
  char name[128];
  if (grantpt(master_.get()) != 0 || unlockpt(master_.get()) != 0 ||
      ptsname_r(master_.get(), name, sizeof name) != 0) {
    throw Errno("pty slave");
  }
  slave_ = Fd(open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (slave_.get() < 0) throw Errno("open pty slave");
  termios t{};
  if (tcgetattr(slave_.get(), &t) != 0) throw Errno("tcgetattr");
  t.c_iflag |= IUTF8;
  if (tcsetattr(slave_.get(), TCSANOW, &t) != 0 ||
      tcgetattr(slave_.get(), &initial_termios_) != 0) {
    throw Errno("tcsetattr");
  }
  winsize ws{};
  if (options_.report_size) {
    ws.ws_row = static_cast<unsigned short>(options_.rows);
    ws.ws_col = static_cast<unsigned short>(options_.cols);
    ws.ws_xpixel = static_cast<unsigned short>(options_.xpixel);
    ws.ws_ypixel = static_cast<unsigned short>(options_.ypixel);
  }
  if (ioctl(master_.get(), TIOCSWINSZ, &ws) != 0) throw Errno("TIOCSWINSZ");
  if (fcntl(master_.get(), F_SETFL, fcntl(master_.get(), F_GETFL) | O_NONBLOCK) != 0) {
    throw Errno("O_NONBLOCK");
  }
}

void Session::SetUpEmulator() {
  vt::TermSetup setup;
  setup.altscreen = true;
  setup.vga_palette = options_.vga_palette;
  setup.light_theme = options_.light_theme;
  setup.callbacks = &EmulatorCallbacks::kScreen;
  setup.user = this;
  vt_.reset(vt::NewTerm(options_.rows, options_.cols, setup).release());
  if (!vt_) throw std::runtime_error("vterm_new failed");
  state_ = vterm_obtain_state(vt_.get());
  screen_ = vterm_obtain_screen(vt_.get());
  vterm_output_set_callback(vt_.get(), &EmulatorCallbacks::Output, this);
}

void Session::StartChild() {
  const ExecPlan plan = MakePlan(options_);
  const char* cwd = options_.cwd.empty() ? nullptr : options_.cwd.c_str();
  pid_ = fork();
  if (pid_ < 0) throw Errno("fork");
  if (pid_ == 0) RunChild(plan, slave_.get(), cwd);
}

bool Session::Reap(bool block) {
  if (exited_) return true;
  int status = 0;
  rusage usage{};
  pid_t r;
  do {
    r = wait4(pid_, &status, block ? 0 : WNOHANG, &usage);
  } while (r < 0 && errno == EINTR);
  if (r != pid_) return false;
  exited_ = true;
  status_ = status;
  exit_cpu_ = ToMillis(usage.ru_utime) + ToMillis(usage.ru_stime);
  const auto us = [](const timeval& tv) {
    return std::chrono::seconds(tv.tv_sec) + std::chrono::microseconds(tv.tv_usec);
  };
  exit_cpu_us_ = us(usage.ru_utime) + us(usage.ru_stime);
  return true;
}

// Reaps what is left of the program's process group, waiting up to
// `timeout` for members that still run.
void Session::ReapGroup(Millis timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    while (waitpid(-pid_, nullptr, WNOHANG) > 0) {
    }
    if (kill(-pid_, 0) != 0 || Clock::now() >= deadline) return;
    std::this_thread::sleep_for(1ms);
  }
}

void Session::KillGroup(int sig) {
  if (pid_ <= 0) return;
  kill(-pid_, sig);
  // Right after fork the child may not lead its group yet.
  if (!exited_) kill(pid_, sig);
}

void Session::Signal(int sig) {
  if (!exited_) kill(pid_, sig);
}

// Waits until everything the program wrote before its exit has been fed to
// the emulator: nothing queued in the pty, no read in flight, and no new
// output, for kDrainQuiet on end.
void Session::DrainOutput() {
  const auto deadline = Clock::now() + kDrainTimeout;
  auto clean_since = Clock::now();
  std::uint64_t seen = ~std::uint64_t{0};
  while (Clock::now() < deadline) {
    int queued = 0;
    if (ioctl(master_.get(), FIONREAD, &queued) != 0) queued = 0;
    const bool busy = reading_;
    std::uint64_t generation;
    {
      std::lock_guard lock(mu_);
      if (reading_done_) return;
      generation = generation_;
    }
    if (queued > 0 || busy || generation != seen) {
      clean_since = Clock::now();
      seen = generation;
    } else if (Clock::now() - clean_since >= kDrainQuiet) {
      return;
    }
    std::this_thread::sleep_for(2ms);
  }
}

bool Session::ExitedAndDrained() {
  if (!exited_ && !Reap(false)) return false;
  if (!drained_) {
    DrainOutput();
    drained_ = true;
  }
  return true;
}

// ---------------------------------------------------------------------------
// The reading thread

void Session::ReadLoop() {
  std::vector<char> buf(std::size_t{1} << 16);
  for (;;) {
    const Flush flush = FlushAnswers();
    pollfd fds[2] = {
        {master_.get(), static_cast<short>(POLLIN | (flush == Flush::kBlocked ? POLLOUT : 0)), 0},
        {wake_read_.get(), POLLIN, 0},
    };
    if (poll(fds, 2, flush == Flush::kBusy ? 5 : -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents != 0 || (fds[0].revents & POLLNVAL) != 0) break;
    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
    const Read read = ReadChunk(buf.data(), buf.size());
    if (read == Read::kEnd || (read == Read::kNothing && (fds[0].revents & POLLIN) == 0)) break;
  }
  {
    std::lock_guard lock(mu_);
    reading_done_ = true;
  }
  changed_.notify_all();
}

Session::Read Session::ReadChunk(char* buf, std::size_t size) {
  reading_ = true;
  const ssize_t n = read(master_.get(), buf, size);
  const int error = errno;
  if (n > 0) Feed(buf, static_cast<std::size_t>(n));
  reading_ = false;
  if (n > 0) return Read::kData;
  return n < 0 && (error == EINTR || error == EAGAIN) ? Read::kNothing : Read::kEnd;
}

namespace {

// How many bytes at the end of `bytes` begin a UTF-8 character that is
// not complete yet.
std::size_t IncompleteUtf8Tail(std::string_view bytes) {
  for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
    const auto c = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if (c < 0x80) return 0;
    if (c >= 0xc0) {
      const std::size_t length = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : 2;
      return length > back ? back : 0;
    }
  }
  return 0;
}

}  // namespace

void Session::Feed(const char* bytes, std::size_t len) {
  {
    std::lock_guard lock(mu_);
    // Before the emulator's own answers to the same bytes (DA1 after
    // XTVERSION), as a terminal answers in order.
    modes_.Feed(std::string_view(bytes, len));
    for (int n = modes_.TakeVersionQueries(); n > 0 && options_.answer_queries; --n) {
      if (!options_.xtversion.empty()) answers_ += "\x1bP>|" + options_.xtversion + "\x1b\\";
    }
    // libvterm decodes a character split across two writes as U+FFFD, so
    // the start of one waits for the rest.
    utf8_tail_.append(bytes, len);
    const std::size_t keep = IncompleteUtf8Tail(utf8_tail_);
    vterm_input_write(vt_.get(), utf8_tail_.data(), utf8_tail_.size() - keep);
    utf8_tail_.erase(0, utf8_tail_.size() - keep);
    if (options_.keep_output) output_.append(bytes, len);
    bytes_ += len;
    last_output_ = Clock::now();
    ++generation_;
  }
  changed_.notify_all();
}

// Writes the emulator's replies without ever blocking the reading thread: when a
// test is sending, or the program reads no input, they wait for later.
Session::Flush Session::FlushAnswers() {
  std::string pending;
  {
    std::lock_guard lock(mu_);
    if (answers_.empty()) return Flush::kDone;
    pending.swap(answers_);
  }
  std::unique_lock writer(write_mu_, std::try_to_lock);
  std::size_t done = 0;
  while (writer.owns_lock() && done < pending.size()) {
    const ssize_t n = write(master_.get(), pending.data() + done, pending.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      break;
    }
  }
  if (done == pending.size()) return Flush::kDone;
  std::lock_guard lock(mu_);
  answers_.insert(0, pending, done);
  return writer.owns_lock() ? Flush::kBlocked : Flush::kBusy;
}

// ---------------------------------------------------------------------------
// Input

void Session::Send(std::string_view bytes) {
  std::lock_guard writer(write_mu_);
  const auto deadline = Clock::now() + kDefaultTimeout;
  while (!bytes.empty()) {
    const ssize_t n = write(master_.get(), bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno != EINTR && errno != EAGAIN) throw Errno("write to the pty");
    const auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now());
    if (left <= 0ms) throw std::runtime_error("the program reads no input: the pty is full");
    pollfd p{master_.get(), POLLOUT, 0};
    poll(&p, 1, static_cast<int>(left.count()));
  }
}

void Session::Key(std::string_view name) {
  bool application;
  {
    std::lock_guard lock(mu_);
    application = modes_.Mode(1);
  }
  Send(KeyBytesFor(name, application));
}

bool Session::MouseSgr(int col, int row, int button, bool press) {
  {
    std::lock_guard lock(mu_);
    if (mouse_ == VTERM_PROP_MOUSE_NONE || !modes_.Mode(1006)) return false;
  }
  Send(SgrMouse(button, col, row, press));
  return true;
}

bool Session::MouseMove(int col, int row, int button) {
  {
    std::lock_guard lock(mu_);
    const bool reported =
        mouse_ == VTERM_PROP_MOUSE_MOVE || (mouse_ == VTERM_PROP_MOUSE_DRAG && button != kNoButton);
    if (!reported || !modes_.Mode(1006)) return false;
  }
  Send(SgrMouse(32 + button, col, row, true));
  return true;
}

void Session::Resize(int cols, int rows) {
  {
    std::lock_guard lock(mu_);
    vterm_set_size(vt_.get(), rows, cols);
    ++generation_;
  }
  changed_.notify_all();
  ReportSize(cols, rows);
}

void Session::ReportSize(int cols, int rows) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  if (ioctl(master_.get(), TIOCSWINSZ, &ws) != 0) throw Errno("TIOCSWINSZ");
}

// ---------------------------------------------------------------------------
// The screen

int Session::Cols() const {
  std::lock_guard lock(mu_);
  int rows, cols;
  vterm_get_size(vt_.get(), &rows, &cols);
  return cols;
}

int Session::Rows() const {
  std::lock_guard lock(mu_);
  int rows, cols;
  vterm_get_size(vt_.get(), &rows, &cols);
  return rows;
}

CellInfo Session::CellLocked(int col, int row) const {
  int rows, cols;
  vterm_get_size(vt_.get(), &rows, &cols);
  if (col < 1 || col > cols || row < 1 || row > rows) {
    throw std::out_of_range("cell (" + std::to_string(col) + "," + std::to_string(row) +
                            ") is off the screen");
  }
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell);
  CellInfo info;
  info.text = CellText(cell);
  info.fg = Resolve(screen_, cell.fg);
  info.bg = Resolve(screen_, cell.bg);
  info.fg_index = IndexOf(cell.fg);
  info.bg_index = IndexOf(cell.bg);
  info.fg_default = VTERM_COLOR_IS_DEFAULT_FG(&cell.fg);
  info.bg_default = VTERM_COLOR_IS_DEFAULT_BG(&cell.bg);
  info.bold = cell.attrs.bold != 0;
  info.underline = cell.attrs.underline != 0;
  info.italic = cell.attrs.italic != 0;
  info.blink = cell.attrs.blink != 0;
  info.reverse = cell.attrs.reverse != 0;
  return info;
}

std::string Session::RowLocked(int row, Trailing trailing) const {
  int rows, cols;
  vterm_get_size(vt_.get(), &rows, &cols);
  std::string text;
  for (int col = 1; col <= cols; ++col) text += CellLocked(col, row).text;
  if (trailing == Trailing::kTrim) text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

CellInfo Session::Cell(int col, int row) const {
  std::lock_guard lock(mu_);
  return CellLocked(col, row);
}

std::string Session::Text(int col, int row) const {
  return Cell(col, row).text;
}

std::string Session::RowText(int row, Trailing trailing) const {
  std::lock_guard lock(mu_);
  return RowLocked(row, trailing);
}

Pos Session::CursorPos() const {
  std::lock_guard lock(mu_);
  VTermPos pos;
  vterm_state_get_cursorpos(state_, &pos);
  return {pos.col + 1, pos.row + 1};
}

bool Session::CursorVisible() const {
  std::lock_guard lock(mu_);
  return cursor_visible_;
}

bool Session::AltScreen() const {
  std::lock_guard lock(mu_);
  return alt_screen_;
}

MouseTracking Session::MouseMode() const {
  std::lock_guard lock(mu_);
  return static_cast<MouseTracking>(mouse_);
}

std::string Session::Title() const {
  std::lock_guard lock(mu_);
  return title_;
}

bool Session::PrivateMode(int mode) const {
  std::lock_guard lock(mu_);
  return modes_.Mode(mode);
}

std::size_t Session::BytesReceived() const {
  std::lock_guard lock(mu_);
  return bytes_;
}

std::string Session::Output() const {
  std::lock_guard lock(mu_);
  return output_;
}

// The reading thread stops first, so that the descriptor it polls is not closed
// under it.
void Session::HangUp() {
  [[maybe_unused]] const ssize_t n = write(wake_write_.get(), "x", 1);
  if (reading_thread_.joinable()) reading_thread_.join();
  master_ = Fd();
}

std::string Session::Dump() const {
  std::lock_guard lock(mu_);
  int rows, cols;
  vterm_get_size(vt_.get(), &rows, &cols);
  VTermPos cursor;
  vterm_state_get_cursorpos(state_, &cursor);
  std::ostringstream out;
  out << cols << "x" << rows << " screen, cursor at " << Pos{cursor.col + 1, cursor.row + 1}
      << (cursor_visible_ ? " shown" : " hidden") << (alt_screen_ ? ", alternate screen" : "")
      << "\n";
  int last = rows;
  while (last > 0 && RowLocked(last, Trailing::kTrim).empty()) --last;
  for (int row = 1; row <= last; ++row) {
    out << (row < 10 ? " " : "") << row << "|" << RowLocked(row, Trailing::kTrim) << "\n";
  }
  if (last < rows) out << "(rows " << last + 1 << "-" << rows << " blank)\n";
  return out.str();
}

// ---------------------------------------------------------------------------
// Waiting

bool Session::WaitFor(const std::function<bool()>& predicate, Millis timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    std::uint64_t seen;
    {
      std::lock_guard lock(mu_);
      seen = generation_;
    }
    if (predicate()) return true;
    // Once the program has ended and its output is in, nothing more changes.
    if (ExitedAndDrained()) return predicate();
    const auto now = Clock::now();
    if (now >= deadline) return false;
    std::unique_lock lock(mu_);
    changed_.wait_until(lock, std::min(deadline, now + kExitCheck),
                        [&] { return generation_ != seen || reading_done_; });
    if (reading_done_ && generation_ == seen) {
      lock.unlock();
      return predicate();
    }
  }
}

bool Session::WaitForText(std::string_view text, Millis timeout) {
  return WaitFor(
      [&] {
        std::lock_guard lock(mu_);
        int rows, cols;
        vterm_get_size(vt_.get(), &rows, &cols);
        for (int row = 1; row <= rows; ++row) {
          if (RowLocked(row, Trailing::kKeep).find(text) != std::string::npos) return true;
        }
        return false;
      },
      timeout);
}

bool Session::WaitForRowText(int row, std::string_view text, Millis timeout) {
  return WaitFor([&] { return RowText(row, Trailing::kKeep).find(text) != std::string::npos; },
                 timeout);
}

bool Session::WaitQuiet(Millis quiet, Millis timeout) {
  const auto deadline = Clock::now() + timeout;
  std::unique_lock lock(mu_);
  for (;;) {
    const auto quiet_at = last_output_ + quiet;
    const auto now = Clock::now();
    if (now >= quiet_at) return true;
    if (now >= deadline) return false;
    changed_.wait_until(lock, std::min(quiet_at, deadline));
  }
}

int Session::WaitExit(Millis timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!ExitedAndDrained()) {
    if (Clock::now() >= deadline) {
      KillGroup(SIGKILL);
      Reap(true);
      exited_ = killed_ = true;
      ReapGroup(kReapTimeout);
      return -1;
    }
    std::this_thread::sleep_for(2ms);
  }
  return killed_ ? -1 : ExitCode(status_);
}

bool Session::Exited() {
  return ExitedAndDrained();
}

termios Session::Termios() const {
  termios now{};
  if (tcgetattr(slave_.get(), &now) != 0) throw Errno("tcgetattr");
  return now;
}

Millis Session::ChildCpuTime() const {
  if (exited_) return exit_cpu_;
  std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
  std::string line;
  std::getline(in, line);
  const auto close = line.rfind(')');
  if (close == std::string::npos) return exit_cpu_;
  // Fields 3 (state) to 13 come before utime and stime.
  std::istringstream fields(line.substr(close + 1));
  std::string skip;
  for (int field = 3; field <= 13; ++field) fields >> skip;
  long long utime = 0, stime = 0;
  fields >> utime >> stime;
  return Millis{(utime + stime) * 1000 / sysconf(_SC_CLK_TCK)};
}

std::chrono::microseconds Session::ChildCpuMicros() const {
  if (exited_) return exit_cpu_us_;
  std::ifstream in("/proc/" + std::to_string(pid_) + "/schedstat");
  long long ns = 0;
  if (!(in >> ns)) return exit_cpu_us_;
  return std::chrono::microseconds(ns / 1000);
}

// ---------------------------------------------------------------------------
// The terminal after the exit

void Session::TermiosFaults(std::vector<std::string>& faults) const {
  termios now{};
  if (tcgetattr(slave_.get(), &now) != 0) {
    faults.push_back("the termios cannot be read");
    return;
  }
  for (const TermiosFlag& flag : kTermiosFlags) {
    const bool was = (initial_termios_.*flag.field & flag.bit) != 0;
    const bool is = (now.*flag.field & flag.bit) != 0;
    if (was != is) faults.push_back(std::string("termios ") + flag.name + (is ? " on" : " off"));
  }
}

void Session::ScreenFaults(std::vector<std::string>& faults) const {
  std::lock_guard lock(mu_);
  if (alt_screen_) faults.push_back("alternate screen still on");
  if (!cursor_visible_) faults.push_back("cursor hidden");
  if (mouse_ != VTERM_PROP_MOUSE_NONE) faults.push_back("mouse reporting on");
  for (const ModeFault& m : kModeFaults) {
    if (modes_.Mode(m.mode) == m.fault_when) faults.push_back(m.what);
  }
  int rows, cols;
  vterm_get_size(vt_.get(), &rows, &cols);
  if (modes_.RegionSet(rows)) faults.push_back("scrolling region left set");
  std::vector<std::string> pen;
  for (const PenAttr& a : kPenAttrs) {
    VTermValue v{};
    vterm_state_get_penattr(state_, a.attr, &v);
    const bool on = vterm_get_attr_type(a.attr) == VTERM_VALUETYPE_BOOL ? v.boolean : v.number;
    if (on) pen.push_back(a.name);
  }
  VTermValue fg{}, bg{};
  vterm_state_get_penattr(state_, VTERM_ATTR_FOREGROUND, &fg);
  vterm_state_get_penattr(state_, VTERM_ATTR_BACKGROUND, &bg);
  if (!VTERM_COLOR_IS_DEFAULT_FG(&fg.color)) pen.push_back("foreground colour");
  if (!VTERM_COLOR_IS_DEFAULT_BG(&bg.color)) pen.push_back("background colour");
  if (!pen.empty()) faults.push_back("pen not reset: " + Join(pen, ", "));
}

std::string Session::TerminalRestored() {
  std::vector<std::string> faults;
  if (!ExitedAndDrained()) faults.push_back("the program is still running");
  TermiosFaults(faults);
  ScreenFaults(faults);
  if (exited_) {
    ReapGroup(0ms);
    if (kill(-pid_, 0) == 0) faults.push_back("processes of its group are still running");
  }
  return Join(faults, "; ");
}

}  // namespace kov::e2e
