#include "tests/picview/harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace kov::test {

namespace {

using Clock = std::chrono::steady_clock;

std::vector<char*> Argv(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// The child's side: the working folder, a fixed terminal type, then exec.
[[noreturn]] void Exec(const std::vector<std::string>& args, const std::string& cwd) {
  if (chdir(cwd.c_str()) != 0) _exit(126);
  setenv("TERM", "xterm-256color", 1);
  unsetenv("COLORTERM");
  std::string path = ViewerPath();
  std::vector<char*> argv = Argv("KOV2.DAT", args);
  execv(path.c_str(), argv.data());
  _exit(127);
}

void ReadAll(int fd, std::string& into) {
  char buf[4096];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return;
    into.append(buf, std::size_t(n));
  }
}

}  // namespace

std::string ViewerPath() {
  return KOV_PICVIEW_BIN;
}
std::string IssueDir() {
  return KOV_ISSUE_DIR;
}

RunResult RunViewer(const std::vector<std::string>& args, const std::string& cwd) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    Exec(args, cwd);
  }
  close(out[1]);
  close(err[1]);
  RunResult r;
  // The outputs are small one-liners: read one pipe after the other.
  ReadAll(out[0], r.out);
  ReadAll(err[0], r.err);
  close(out[0]);
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

PtyViewer::PtyViewer(const std::vector<std::string>& args, int cols, int rows, int xpixel,
                     int ypixel) {
  struct winsize ws = {};
  ws.ws_col = static_cast<unsigned short>(cols);
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_xpixel = static_cast<unsigned short>(xpixel);
  ws.ws_ypixel = static_cast<unsigned short>(ypixel);
  if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) return;
  tcgetattr(slave_, &before_);
  pid_ = fork();
  if (pid_ == 0) {
    setsid();
    ioctl(slave_, TIOCSCTTY, 0);
    dup2(slave_, 0);
    dup2(slave_, 1);
    dup2(slave_, 2);
    close(master_);
    Exec(args, IssueDir());
  }
}

PtyViewer::~PtyViewer() {
  if (pid_ > 0 && Wait(std::chrono::milliseconds(0)) == -1) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
}

// Reads what is there, waiting up to `wait` for the first bytes.
void PtyViewer::Drain(std::chrono::milliseconds wait) {
  struct pollfd pfd = {master_, POLLIN, 0};
  int timeout = int(wait.count());
  while (poll(&pfd, 1, timeout) > 0) {
    char buf[65536];
    ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return;
    output_.append(buf, std::size_t(n));
    timeout = 0;
  }
}

bool PtyViewer::ReadUntil(std::string_view needle, std::chrono::milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  while (output_.find(needle) == std::string::npos) {
    if (Clock::now() >= deadline) return false;
    Drain(std::chrono::milliseconds(20));
  }
  return true;
}

void PtyViewer::Send(std::string_view bytes) const {
  if (write(master_, bytes.data(), bytes.size()) < 0) return;
}

// The kernel tells the pty's foreground process with SIGWINCH.
void PtyViewer::Resize(int cols, int rows) const {
  struct winsize ws = {};
  ws.ws_col = static_cast<unsigned short>(cols);
  ws.ws_row = static_cast<unsigned short>(rows);
  ioctl(master_, TIOCSWINSZ, &ws);
}

void PtyViewer::Signal(int sig) const {
  kill(pid_, sig);
}

int PtyViewer::Wait(std::chrono::milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  for (;;) {
    int status = 0;
    Drain(std::chrono::milliseconds(0));
    if (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      Drain(std::chrono::milliseconds(50));  // what it wrote last
      return status;
    }
    if (Clock::now() >= deadline) return -1;
    Drain(std::chrono::milliseconds(10));
  }
}

struct termios PtyViewer::Now() const {
  struct termios t {};
  tcgetattr(slave_, &t);
  return t;
}

}  // namespace kov::test
