// What a picture costs whatever size the terminal claims: a client of the
// SSH door sets the window size the picture viewer reads, so a claim of 65535 by
// 65535 cells (and as many pixels) must cost no more than twice what an
// 80x50 terminal costs, in memory (the picture viewer's peak resident size) and
// in CPU time, for both pictures, drawn in block symbols in 24-bit and in
// 256 colours and as sixels. The picture viewer runs on a pty of its own with that
// size; the test answers its probe and reads what it draws without an
// emulator, since no emulator of that size could be had.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/picview/run.h"

namespace kov::picview {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(60);

struct Cost {
  long rss_kb = -1;  // peak resident size, VmHWM
  double cpu_ms = -1;
};

// The peak resident size of `pid` in kB, from /proc; -1 when unknown.
long PeakKb(pid_t pid) {
  std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
  if (f == nullptr) return -1;
  long kb = -1;
  char line[256];
  while (std::fgets(line, sizeof line, f) != nullptr) {
    if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
  }
  std::fclose(f);
  return kb;
}

struct Claim {
  unsigned short cols, rows, xpixel, ypixel;
};

struct DrawCase {
  const char* name;
  const char* colorterm;  // empty: none
  const char* answer;     // to the probe's DA1
  const char* drawn;      // the last bytes of a drawn picture
};

// Reads what the child writes until `done` holds of it or time is up.
template <typename Done>
bool ReadUntil(int fd, std::string& got, Done done) {
  const auto deadline = Clock::now() + kPatience;
  while (!done(got)) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd pfd{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&pfd, 1, int(left.count())) <= 0) return false;
    char buf[65536];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    got.append(buf, std::size_t(n));
  }
  return true;
}

// One showing of `file` in `mode` on a pty that claims `claim`: the probe
// answered, the picture drawn whole, a key, and the picture viewer's costs.
Cost Showing(const DrawCase& c, const char* mode, const char* file, const Claim& claim) {
  winsize ws{claim.rows, claim.cols, claim.xpixel, claim.ypixel};
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid == 0) {
    if (chdir(test::IssueDir().c_str()) != 0) _exit(126);
    setenv("TERM", "xterm-256color", 1);
    if (*c.colorterm) {
      setenv("COLORTERM", c.colorterm, 1);
    } else {
      unsetenv("COLORTERM");
    }
    const std::string viewer = test::ViewerPath();
    execl(viewer.c_str(), "KOV2.DAT", "-SUPPRESS", "-Q", "-M", mode, file,
          static_cast<char*>(nullptr));
    _exit(127);
  }
  Cost cost;
  std::string got;
  const bool probed = ReadUntil(
      master, got, [](const std::string& s) { return s.find("\x1b[c") != std::string::npos; });
  if (probed) {
    const std::string answer = c.answer;
    (void)!write(master, answer.data(), answer.size());
    const std::string drawn = c.drawn;
    const std::size_t from = got.size();
    if (ReadUntil(master, got, [&](const std::string& s) {
          return s.size() > from + drawn.size() && s.ends_with(drawn);
        })) {
      // Drawn and waiting for a key: its peak is behind it. (The child's
      // own maxrss would count the test's memory it had before exec.)
      cost.rss_kb = PeakKb(pid);
      (void)!write(master, "q", 1);
    }
  }
  // Whatever happened, the picture viewer ends, and its output is read to the end.
  std::string rest;
  ReadUntil(master, rest, [](const std::string&) { return false; });
  kill(pid, SIGKILL);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  close(master);
  if (!probed || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    cost.rss_kb = -1;
  } else {
    cost.cpu_ms = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                  (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  }
  return cost;
}

template <typename T>
T Median(std::vector<T> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

TEST(PicViewCostTest, AClaimedHugeTerminalCostsAtMostTwiceAn80x50One) {
  const DrawCase kDraws[] = {
      // name          COLORTERM    DA1 answer          last bytes drawn
      {"symbols24", "truecolor", "\x1b[?62;22c", "\x1b[0;48;2;0;0;0m"},
      {"symbols256", "", "\x1b[?62;22c", "\x1b[0;48;5;16m"},
      {"sixel", "truecolor", "\x1b[?62;4;22c", "\x1b[0;48;2;0;0;0m"},
  };
  const Claim kSmall{80, 50, 640, 800};
  // The largest a window size can claim, in cells and pixels, in cells
  // alone, and an 80x50 window of the largest cells.
  const Claim kHuge[] = {
      {65535, 65535, 65535, 65535}, {65535, 65535, 0, 0}, {80, 50, 65535, 65535}};
  for (const auto& [mode, file] :
       {std::pair{"320x200x256", "KOV4.DAT"}, {"640x480x256", "KOV3.DAT"}}) {
    for (const DrawCase& c : kDraws) {
      for (const Claim& huge : kHuge) {
        const std::string what = std::string(file) + " " + c.name + " claiming " +
                                 std::to_string(huge.cols) + "x" + std::to_string(huge.rows) +
                                 " cells, " + std::to_string(huge.xpixel) + "x" +
                                 std::to_string(huge.ypixel) + " pixels";
        SCOPED_TRACE(what);
        // Alternating rounds, the medians; a near miss is measured again,
        // so that a busy machine does not fail the check.
        double cpu_ratio = 0, rss_ratio = 0;
        for (int attempt = 0; attempt < 3; ++attempt) {
          std::vector<double> small_cpu, huge_cpu;
          std::vector<long> small_rss, huge_rss;
          for (int round = 0; round < 3; ++round) {
            const Cost a = Showing(c, mode, file, kSmall);
            const Cost b = Showing(c, mode, file, huge);
            ASSERT_GT(a.rss_kb, 0) << "the 80x50 showing failed";
            ASSERT_GT(b.rss_kb, 0) << "the huge showing failed";
            small_cpu.push_back(a.cpu_ms);
            huge_cpu.push_back(b.cpu_ms);
            small_rss.push_back(a.rss_kb);
            huge_rss.push_back(b.rss_kb);
          }
          // A floor of 10 ms, so that a few milliseconds of scheduling
          // do not make a ratio.
          cpu_ratio = std::max(Median(huge_cpu), 10.0) / std::max(Median(small_cpu), 10.0);
          rss_ratio = double(Median(huge_rss)) / double(Median(small_rss));
          std::printf("%s: %ld kB %.1f ms, at 80x50 %ld kB %.1f ms\n", what.c_str(),
                      Median(huge_rss), Median(huge_cpu), Median(small_rss), Median(small_cpu));
          if ((cpu_ratio <= 2 && rss_ratio <= 2) || cpu_ratio > 4) break;
        }
        EXPECT_LE(rss_ratio, 2.0) << "peak memory";
        EXPECT_LE(cpu_ratio, 2.0) << "CPU time";
      }
    }
  }
}

}  // namespace
}  // namespace kov::picview
