// kov in a real xterm (Debian's, under Xvfb) with xterm's own TERM=xterm
// and no COLORTERM: xterm names itself, so kov repeats glyphs with REP and
// sends 24-bit colour, and every screen of a tour shows the same glyphs in
// xterm as libvterm shows of kov run directly. xterm takes an existing
// pseudo-terminal (-S), so the test types into it as the keyboard would,
// and reads xterm's screen back through its print-screen control (MC,
// CSI 0 i), which xterm pipes to a file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <poll.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/kov_support.h"

namespace kov::e2e {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Page = std::vector<std::string>;

// A real xterm on a display of its own, showing a pseudo-terminal that kov
// runs on.
class RealXterm {
 public:
  explicit RealXterm(const IssueDir& dir) : print_(dir / "xterm-print.txt") {
    master_ = Fd(posix_openpt(O_RDWR | O_NOCTTY));
    if (master_.get() < 0 || grantpt(master_.get()) != 0 || unlockpt(master_.get()) != 0) return;
    const std::string slave_name = ptsname(master_.get());
    slave_ = Fd(open(slave_name.c_str(), O_RDWR | O_NOCTTY));
    winsize ws{};
    ws.ws_row = 50;
    ws.ws_col = 80;
    ioctl(master_.get(), TIOCSWINSZ, &ws);
    StartXterm(slave_name.substr(std::string_view("/dev/").size()));
    // xterm first writes its window's id to the program's side, a line.
    if (!ReadLine()) return;
    StartKov(dir);
  }
  ~RealXterm() {
    if (kov_ > 0) {
      kill(kov_, SIGKILL);
      waitpid(kov_, nullptr, 0);
    }
    if (xterm_ > 0) {
      kill(-xterm_, SIGTERM);
      waitpid(xterm_, nullptr, 0);
    }
  }
  RealXterm(const RealXterm&) = delete;
  RealXterm& operator=(const RealXterm&) = delete;

  bool Running() const { return kov_ > 0; }

  // Keys, as xterm sends them for the keyboard.
  void Send(std::string_view bytes) const {
    [[maybe_unused]] const ssize_t n = write(master_.get(), bytes.data(), bytes.size());
  }

  // xterm's screen, printed again and again until `want` holds of it or
  // the time is up; the last page printed.
  Page PrintUntil(const std::function<bool(const Page&)>& want) {
    const auto deadline = Clock::now() + kKovTimeout;
    Page page;
    while (Clock::now() < deadline) {
      page = Print();
      if (want(page)) break;
      std::this_thread::sleep_for(Millis(100));
    }
    return page;
  }

 private:
  void StartXterm(const std::string& pty) {
    xterm_ = fork();
    if (xterm_ != 0) return;
    setpgid(0, 0);
    dup2(master_.get(), 3);
    close_range(4, ~0U, 0);
    const std::string printer = "XTerm*printerCommand: cat >> " + print_.string();
    execlp("xvfb-run", "xvfb-run", "-a", "xterm", "-geometry", "80x50", "-u8", "-xrm",
           printer.c_str(), "-xrm", "XTerm*printAttributes: 0", "-xrm",
           "XTerm*printerFormFeed: true", ("-S" + pty + "/3").c_str(), nullptr);
    _exit(127);
  }

  // A line from xterm, within the time allowed.
  bool ReadLine() const {
    const auto deadline = Clock::now() + kKovTimeout;
    std::string got;
    while (Clock::now() < deadline && got.find('\n') == std::string::npos) {
      pollfd pfd{slave_.get(), POLLIN, 0};
      if (poll(&pfd, 1, 100) > 0) {
        char buf[256];
        const ssize_t n = read(slave_.get(), buf, sizeof buf);
        if (n > 0) got.append(buf, static_cast<std::size_t>(n));
      }
    }
    return got.find('\n') != std::string::npos;
  }

  void StartKov(const IssueDir& dir) {
    termios t{};
    tcgetattr(slave_.get(), &t);
    cfmakeraw(&t);
    t.c_iflag |= ICRNL | IUTF8;
    t.c_oflag |= OPOST | ONLCR;
    t.c_lflag |= ISIG | ICANON | ECHO | ECHOE | IEXTEN;
    tcsetattr(slave_.get(), TCSANOW, &t);
    const std::string kov = (dir / "kov").string(), cwd = dir.path().string();
    kov_ = fork();
    if (kov_ != 0) return;
    setsid();
    ioctl(slave_.get(), TIOCSCTTY, 0);
    for (int fd = 0; fd < 3; ++fd) dup2(slave_.get(), fd);
    close_range(3, ~0U, 0);
    if (chdir(cwd.c_str()) != 0) _exit(127);
    setenv("TERM", "xterm", 1);  // Debian's xterm sets this, and no COLORTERM
    setenv("LANG", "C.UTF-8", 1);
    for (const char* name : {"COLORTERM", "LC_ALL", "LC_CTYPE", "TMUX", "STY", "XTERM_VERSION"}) {
      unsetenv(name);
    }
    execl(kov.c_str(), kov.c_str(), nullptr);
    _exit(127);
  }

  // The screen as xterm prints it, one line a row, after the pages before.
  Page Print() {
    constexpr char kPrintScreen[] = "\x1b[0i";  // MC: print the screen
    [[maybe_unused]] const ssize_t n = write(slave_.get(), kPrintScreen, sizeof kPrintScreen - 1);
    const auto deadline = Clock::now() + kKovTimeout;
    while (Clock::now() < deadline) {
      std::ifstream in(print_, std::ios::binary);
      const std::string all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      if (const std::size_t ff = all.find('\f', read_); ff != std::string::npos) {
        Page page;
        std::string line;
        for (std::size_t i = read_; i < ff; ++i) {
          if (all[i] == '\n') {
            page.push_back(line);
            line.clear();
          } else if (all[i] != '\r') {
            line += all[i];
          }
        }
        read_ = ff + 1;
        return page;
      }
      std::this_thread::sleep_for(Millis(20));
    }
    return {};
  }

  fs::path print_;
  std::size_t read_ = 0;  // what earlier prints used of the file
  Fd master_;
  Fd slave_;
  pid_t xterm_ = -1;
  pid_t kov_ = -1;
};

std::string Trimmed(std::string line) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// The rows of xterm's page that differ from the direct run's screen.
std::string Differences(const Page& page, const Session& direct) {
  std::string out;
  for (int row = 1; row <= direct.Rows(); ++row) {
    const std::string got =
        static_cast<std::size_t>(row) <= page.size() ? Trimmed(page[row - 1]) : "";
    const std::string want = direct.RowText(row);
    if (got != want) {
      out += "row " + std::to_string(row) + ": xterm \"" + got + "\"\n        libvterm \"" + want +
             "\"\n";
    }
  }
  return out;
}

bool PageHas(const Page& page, std::string_view text) {
  for (const std::string& line : page) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

TEST(RealXtermTest, EveryScreenOfTheTourShowsTheSameGlyphsAsTheDirectRun) {
  IssueDir dir;
  RealXterm xterm(dir);
  ASSERT_TRUE(xterm.Running()) << "xterm did not start under Xvfb";
  SessionOptions o = KovOptions(dir);
  o.term = "xterm";
  o.colorterm.clear();
  o.xtversion = "XTerm(379)";
  Session direct(o);
  struct Step {
    const char* what;
    const char* keys;  // what both are sent first
    const char* mark;  // text the screen then shows
  };
  const Step steps[] = {
      {"the opening", "", "Choice:"},
      {"the main menu", "y", "About This Issue"},
      {"an art page", "\r", "PRESS A KEY"},
      {"the main menu again", " ", "About This Issue"},
      {"the Lit 2 menu", "\x1b[C\x1b[C\x1b[C", "Inventory of a Drawer"},
      {"the article viewer", "\r", "Read:"},
  };
  for (const Step& step : steps) {
    for (const char* key = step.keys; *key;) {
      // One key at a time, each once the direct run has drawn what it did.
      const std::size_t len = *key == '\x1b' ? 3 : 1;
      const std::string k(key, len);
      key += len;
      const std::size_t before = direct.BytesReceived();
      xterm.Send(k);
      direct.Send(k);
      direct.WaitFor([&] { return direct.BytesReceived() != before; }, Millis(500));
      direct.WaitQuiet(Millis(300), kKovTimeout);
    }
    ASSERT_TRUE(direct.WaitForText(step.mark, kKovTimeout)) << step.what << "\n" << direct.Dump();
    ASSERT_TRUE(Settles(direct));
    Page page = xterm.PrintUntil(
        [&](const Page& p) { return PageHas(p, step.mark) && Differences(p, direct).empty(); });
    EXPECT_EQ(Differences(page, direct), "") << step.what;
  }
}

}  // namespace
}  // namespace kov::e2e
