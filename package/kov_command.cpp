// The installed `kov` command: starts the reader in the issue folder that
// is installed beside it, found from the command's own location, so that an
// unpacked package runs where it lies. The reader itself takes no
// arguments and reads its files from the current directory.
//
// As an SSH door's ForceCommand or login shell it adds two things the
// reader has no business knowing about: an idle limit (--idle), watched
// through inotify on the terminal so that an idle reader costs no
// wakeups, and Ctrl-Z ignored where no job-control shell could resume it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The command's name (KOV_COMMAND), its issue (KOV_ISSUE_TITLE) and where
// the issue folder lies from the folder of this command (KOV_ISSUE_FOLDER)
// come from the build, which names them after the issue.
constexpr const char* kIssueFromCommand = KOV_ISSUE_FOLDER;
// The idle limit of a login shell (sshd starting the door's account
// without the door's sshd block, `su kov`), as the block sets it.
constexpr std::chrono::minutes kLoginShellIdle{20};
constexpr const char* kUsage =
    "Usage: " KOV_COMMAND
    " [--idle=TIME]\n"
    "       " KOV_COMMAND
    " -c COMMAND\n"
    "       " KOV_COMMAND
    " --help | --version\n"
    "\n"
    "Starts the reader of " KOV_ISSUE_TITLE
    ", in its issue folder.\n"
    "\n"
    "  --idle=TIME  end the reader when no key comes for TIME: seconds, or a\n"
    "               number followed by s, m or h (20m); 0 means no limit\n"
    "  -c COMMAND   as a login shell: start the reader whatever COMMAND asks,\n"
    "               taking only an --idle option from a kov command; without\n"
    "               one, as a login shell started without -c, --idle=20m\n"
    "  --help       this text\n"
    "  --version    the version\n"
    "\n"
    "Keys, the terminal it wants and its files: man 6 " KOV_COMMAND ".\n";

struct Options {
  std::chrono::seconds idle{0};
  std::string idle_text;  // as given, for the message at its end
  bool help = false;
  bool version = false;
  bool shell = false;  // -c: never refuse, always the reader
  std::string error;   // the first argument that could not be used
};

// "90", "90s", "20m", "1h" as seconds; nothing for anything else.
std::optional<std::chrono::seconds> ParseTime(std::string_view text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  long unit = 1;
  switch (text.back()) {
    case 's':
      text.remove_suffix(1);
      break;
    case 'm':
      unit = 60;
      text.remove_suffix(1);
      break;
    case 'h':
      unit = 3600;
      text.remove_suffix(1);
      break;
  }
  if (text.empty()) return std::nullopt;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  // Nine characters at most: no overflow here, but the deadline is
  // now plus the time on the steady clock, which counts nanoseconds; a time
  // that does not fit there is refused rather than wrapped into the past.
  const auto most = std::chrono::duration_cast<std::chrono::seconds>(
      std::chrono::steady_clock::time_point::max() - std::chrono::steady_clock::now());
  if (value > most.count() / unit) return std::nullopt;
  return std::chrono::seconds(value * unit);
}

void ParseOption(std::string_view arg, Options& options) {
  constexpr std::string_view kIdle = "--idle=";
  if (arg == "--help") {
    options.help = true;
  } else if (arg == "--version") {
    options.version = true;
  } else if (arg.starts_with(kIdle) && ParseTime(arg.substr(kIdle.size()))) {
    options.idle = *ParseTime(arg.substr(kIdle.size()));
    options.idle_text = arg.substr(kIdle.size());
  } else if (options.error.empty()) {
    options.error = arg;
  }
}

// The words of a login shell's COMMAND. When they are a kov command, its
// --idle option counts; whatever else a client asks for is dropped.
void ParseShellCommand(const std::string& command, Options& options) {
  std::istringstream words(command);
  std::string word;
  if (!(words >> word)) return;
  const auto slash = word.rfind('/');
  if (word.substr(slash == std::string::npos ? 0 : slash + 1) != KOV_COMMAND) return;
  while (words >> word) {
    if (word.starts_with("--idle=")) ParseOption(word, options);
  }
}

// The options of a login shell: the idle limit of the door, unless a kov
// command in COMMAND (the door's ForceCommand, run through this shell)
// says otherwise.
Options LoginShell(const char* command) {
  Options options;
  options.shell = true;
  options.idle = kLoginShellIdle;
  options.idle_text = std::to_string(kLoginShellIdle.count()) + "m";
  if (command != nullptr) ParseShellCommand(command, options);
  return options;
}

Options ParseArgs(int argc, char** argv) {
  // A login shell's name starts with '-' (sshd, login and su run it so).
  if (argc > 0 && argv[0] != nullptr && argv[0][0] == '-' && argc == 1) {
    return LoginShell(nullptr);
  }
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-c") return LoginShell(i + 1 < argc ? argv[i + 1] : nullptr);
    ParseOption(arg, options);
  }
  return options;
}

// The issue folder beside this command, as an absolute path.
std::optional<std::string> IssueFolder() {
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return std::nullopt;
  std::string path(self, static_cast<std::size_t>(n));
  path = path.substr(0, path.rfind('/') + 1) + kIssueFromCommand;
  char real[PATH_MAX];
  if (!realpath(path.c_str(), real)) return std::nullopt;
  return std::string(real);
}

// Ctrl-Z stops a program only for a shell with job control to resume it;
// such a shell puts its jobs in process groups of their own. In the
// session leader's group (a door, `ssh host kov`, a terminal that starts
// kov itself) nobody could, so the key does nothing.
void IgnoreStopWithoutJobControl() {
  if (getpgrp() == getsid(0)) signal(SIGTSTP, SIG_IGN);
}

[[noreturn]] void ExecReader(const std::string& folder) {
  const std::string reader = folder + "/kov";
  char* const argv[] = {const_cast<char*>("kov"), nullptr};
  execv(reader.c_str(), argv);
  std::fprintf(stderr, "kov: cannot start %s: %s\n", reader.c_str(), std::strerror(errno));
  _exit(127);
}

volatile sig_atomic_t g_terminate = 0;

void OnTerminate(int) {
  g_terminate = 1;
}

// The reader's end as an exit status: its own, or 128 + the signal.
int StatusOf(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return 1;
}

// Ends the reader as a hang-up of the terminal would; its handler ends
// the picture viewer, if one runs, and a viewer whose reader died anyway
// is ended by the kernel (the reader's launch asks for that). Only what we
// started: the process group is a calling script's too.
void HangUpReader(pid_t reader) {
  kill(reader, SIGHUP);
}

// Runs the reader as a child and ends it when the terminal has had no input
// for `idle`. Every read of the terminal, by the reader or the picture
// viewer, raises IN_ACCESS on its inode, so waiting costs one timer.
int RunWithIdleLimit(const std::string& folder, const Options& options, int watch) {
  const pid_t child = fork();
  if (child < 0) ExecReader(folder);  // no second process: the reader without the limit
  if (child == 0) ExecReader(folder);
  // A terminal's keys and hang-up reach the reader; we wait for its end.
  for (int sig : {SIGINT, SIGQUIT, SIGHUP}) signal(sig, SIG_IGN);
  // SIGTERM is let through only inside ppoll, so that it cannot slip in
  // between the look at the flag and the wait.
  struct sigaction sa {};
  sa.sa_handler = OnTerminate;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigset_t term, during_wait;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  sigprocmask(SIG_BLOCK, &term, &during_wait);
  sigdelset(&during_wait, SIGTERM);
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));

  using Clock = std::chrono::steady_clock;
  auto deadline = Clock::now() + options.idle;
  std::optional<Clock::time_point> hung_up;
  for (;;) {
    const auto now = Clock::now();
    if (!hung_up && (g_terminate || now >= deadline)) {
      HangUpReader(child);
      hung_up = now;
    } else if (hung_up && now - *hung_up > std::chrono::seconds(5)) {
      kill(child, SIGKILL);  // a reader that does not end on a hang-up
    }
    // Without a pidfd (a kernel before 5.3) we look for the child's end
    // every second.
    auto wait = hung_up ? std::chrono::milliseconds(1000)
                        : std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    if (pidfd < 0) wait = std::min(wait, std::chrono::milliseconds(1000));
    const timespec ts{static_cast<time_t>(wait.count() / 1000),
                      static_cast<long>(wait.count() % 1000) * 1000000};
    pollfd fds[] = {{watch, POLLIN, 0}, {pidfd, POLLIN, 0}};
    const int ready = ppoll(fds, pidfd >= 0 ? 2 : 1, &ts, &during_wait);
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) {
      if (hung_up && !g_terminate) {
        std::fprintf(stderr, "\r\nkov: no key for %s; the reader has ended.\r\n",
                     options.idle_text.c_str());
      }
      return StatusOf(status);
    }
    if (ready > 0 && (fds[0].revents & POLLIN)) {
      char events[4096];
      while (read(watch, events, sizeof events) > 0) {
      }
      deadline = Clock::now() + options.idle;
    }
  }
}

int Run(const Options& options) {
  const auto folder = IssueFolder();
  if (!folder || access((*folder + "/kov").c_str(), X_OK) != 0) {
    std::fprintf(stderr, "kov: the issue folder %s is missing beside this command\n",
                 kIssueFromCommand);
    return 1;
  }
  if (chdir(folder->c_str()) != 0) {
    std::fprintf(stderr, "kov: cannot enter %s: %s\n", folder->c_str(), std::strerror(errno));
    return 1;
  }
  IgnoreStopWithoutJobControl();
  const char* terminal = ttyname(STDIN_FILENO);
  if (options.idle.count() > 0 && terminal) {
    const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch >= 0 && inotify_add_watch(watch, terminal, IN_ACCESS) >= 0) {
      return RunWithIdleLimit(*folder, options, watch);
    }
    std::fprintf(stderr, "kov: cannot watch %s for keys: %s\n", terminal, std::strerror(errno));
    return 1;
  }
  ExecReader(*folder);
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseArgs(argc, argv);
  if (options.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (options.version) {
    std::printf("kov %s\n", KOV_VERSION);
    return 0;
  }
  if (!options.error.empty()) {
    std::fprintf(stderr, "kov: cannot use '%s'\nTry 'kov --help'.\n", options.error.c_str());
    return 2;
  }
  return Run(options);
}
