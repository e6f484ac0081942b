// kov's costs as a terminal sees them: the bytes a change sends (beside
// less scrolling the same text), the CPU it takes while idle, the time from
// a key to the first change on screen, the time to the first frame, and
// its peak memory. Timings are held to twice their targets, for a loaded
// machine; byte counts and memory exactly. A sanitizer build skips the
// timings and the memory, which it changes beyond recognition.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/kov_support.h"

namespace kov::e2e {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using Ms = std::chrono::duration<double, std::milli>;

constexpr milliseconds kLong{15000};
constexpr milliseconds kIdle{10000};
constexpr int kTries = 20;

// Targets, and the slack timings get.
constexpr std::size_t kMostEntryBytes = 200;
constexpr std::size_t kMostScrollBytes = 160;
constexpr double kMostIdleShare = 0.01;  // of one core
constexpr double kMostKeyMs = 16;
constexpr double kMostFirstFrameMs = 20;
constexpr long kMostPeakKb = 8 * 1024;
constexpr double kTimingSlack = 2;
constexpr bool kSanitized = KOV_SANITIZED;

// A figure on the test's output and in its XML report.
void Figure(const std::string& name, const std::string& value) {
  std::printf("[ figure   ] %s: %s\n", name.c_str(), value.c_str());
  testing::Test::RecordProperty(name, value);
}

std::string Format(const char* format, double a, double b = 0) {
  char text[64];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

// A figure of /proc/PID/status in kB, such as "VmHWM:"; none once it is gone.
std::optional<long> StatusKb(pid_t pid, std::string_view field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  while (in >> key) {
    if (key == field) {
      long kb = 0;
      in >> kb;
      return kb;
    }
    std::getline(in, key);
  }
  return std::nullopt;
}

struct Spread {
  double median = 0, worst = 0;
};

Spread SpreadOf(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms.back()};
}

class PerfE2e : public testing::Test {
 protected:
  Session& Start() {
    session_.emplace(KovOptions(dir_));
    return *session_;
  }
  // Answers the opening question and waits for the main menu to settle.
  void ToMainMenu(Session& s) {
    ASSERT_TRUE(s.WaitForText("Choice:")) << s.Dump();
    s.Send("y");
    ASSERT_TRUE(s.WaitForRowText(49, "Info", kLong)) << s.Dump();
    ASSERT_TRUE(s.WaitQuiet(milliseconds(300))) << s.Dump();
  }
  // From the main menu to "Inventory of a Drawer", 40 lines, at its top.
  void ToArticle(Session& s) {
    Presses(s, "Right", 3);
    ASSERT_TRUE(s.WaitForText("Inventory of a Drawer", kLong)) << s.Dump();
    ASSERT_TRUE(s.WaitQuiet(milliseconds(300)));
    s.Key("Enter");
    ASSERT_TRUE(s.WaitForRowText(TermRow(s, 3), "Inventory of a Drawer")) << s.Dump();
    ASSERT_TRUE(s.WaitQuiet(milliseconds(300)));
  }
  // The bytes the change `key` brings, once `shown` holds and output stops.
  std::size_t BytesFor(Session& s, std::string_view key, const std::function<bool()>& shown) {
    const std::size_t before = s.BytesReceived();
    s.Key(key);
    EXPECT_TRUE(s.WaitFor(shown)) << s.Dump();
    EXPECT_TRUE(s.WaitQuiet(milliseconds(300)));
    return s.BytesReceived() - before;
  }
  // Milliseconds from writing `key` to the pty to the first output it
  // brings, over kTries presses, each from a quiet screen. kov sends only
  // what changed, so its first output is the first visible change. The
  // presses fall at random points of kov's frame interval.
  Spread KeyToFirstChange(Session& s, std::string_view key, milliseconds settle) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> phase_us(0, 1'000'000 / 60);
    std::vector<double> ms;
    for (int i = 0; i < kTries; ++i) {
      EXPECT_TRUE(s.WaitQuiet(settle));
      std::this_thread::sleep_for(std::chrono::microseconds(phase_us(rng)));
      const std::size_t before = s.BytesReceived();
      const auto sent = Clock::now();
      s.Key(key);
      EXPECT_TRUE(s.WaitFor([&] { return s.BytesReceived() > before; })) << s.Dump();
      ms.push_back(Ms(Clock::now() - sent).count());
    }
    EXPECT_TRUE(s.WaitQuiet(settle));
    return SpreadOf(ms);
  }
  // Sits for kIdle: asserts nothing reached the terminal and the CPU time
  // stayed under its share.
  void Idle(Session& s, const std::string& where) {
    ASSERT_TRUE(s.WaitQuiet(milliseconds(500)));
    const std::size_t bytes = s.BytesReceived();
    const Millis cpu = s.ChildCpuTime();
    std::this_thread::sleep_for(kIdle);
    const double share = double((s.ChildCpuTime() - cpu).count()) / double(Millis(kIdle).count());
    Figure("idle CPU, " + where, Format("%.2f%% of one core", 100 * share));
    EXPECT_EQ(s.BytesReceived() - bytes, 0u) << "bytes sent with nothing changed";
    if (!kSanitized) {
      EXPECT_LT(share, kMostIdleShare * kTimingSlack);
    }
  }

  IssueDir dir_;
  std::optional<Session> session_;
};

// The cell of the first letter of `title`, or none.
std::optional<Pos> Find(const Session& s, std::string_view title) {
  for (int row = 1; row <= s.Rows(); ++row) {
    for (int col = 1; col + int(title.size()) - 1 <= s.Cols(); ++col) {
      if (s.Text(col, row) != title.substr(0, 1)) continue;
      std::string text;
      for (int c = col; c < col + int(title.size()); ++c) text += s.Text(c, row);
      if (text == title) return Pos{col, row};
    }
  }
  return std::nullopt;
}

TEST_F(PerfE2e, ChangeOfEntrySendsAtMost200Bytes) {
  Session& s = Start();
  ToMainMenu(s);
  // The second title turns from the plain to the current colours.
  const std::optional<Pos> at = Find(s, "Keys, Mouse and Menus");
  ASSERT_TRUE(at.has_value()) << s.Dump();
  const std::uint32_t before = s.Fg(at->col, at->row);
  const std::size_t bytes = BytesFor(s, "Down", [&] { return s.Fg(at->col, at->row) != before; });
  Figure("bytes, change of entry", std::to_string(bytes));
  EXPECT_LE(bytes, kMostEntryBytes);
}

// The 40 lines of the article's body, for less.
std::vector<std::string> ArticleLines() {
  std::ifstream in(KOV_SOURCE_DIR "/issue/texts/e12.txt");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  lines.erase(lines.begin(), lines.begin() + std::min<std::size_t>(3, lines.size()));
  return lines;  // after the title, the author and the blank line
}

// less on an 80x25 terminal, where 40 lines need scrolling: the bytes of
// one Down, or none when less is not installed.
std::optional<std::size_t> LessScrollBytes(const IssueDir& dir) {
  if (std::system("command -v less > /dev/null 2>&1") != 0) return std::nullopt;
  const std::vector<std::string> lines = ArticleLines();
  EXPECT_EQ(lines.size(), 40u);
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  dir.Write("drawer.txt", text);
  SessionOptions o;
  o.path = "less";
  o.args = {(dir / "drawer.txt").string()};
  o.rows = 25;
  o.env = {{"LESSHISTFILE", "-"}};
  o.unset_env = {"LESS", "LESSOPEN", "LESSCLOSE", "LESSKEY"};
  Session less(o);
  EXPECT_TRUE(less.WaitFor([&] { return less.RowText(1) == lines[0]; })) << less.Dump();
  EXPECT_TRUE(less.WaitQuiet(milliseconds(300)));
  const std::size_t before = less.BytesReceived();
  less.Key("Down");
  EXPECT_TRUE(less.WaitFor([&] { return less.RowText(1) == lines[1]; })) << less.Dump();
  EXPECT_TRUE(less.WaitQuiet(milliseconds(300)));
  const std::size_t bytes = less.BytesReceived() - before;
  less.Send("q");
  EXPECT_EQ(less.WaitExit(), 0);
  return bytes;
}

TEST_F(PerfE2e, LineScrollSendsAtMost160BytesBesideLess) {
  Session& s = Start();
  ToMainMenu(s);
  ToArticle(s);
  const std::string second = s.RowText(TermRow(s, 6));
  const std::size_t bytes = BytesFor(s, "Down", [&] { return s.RowText(TermRow(s, 5)) == second; });
  Figure("bytes, one-line scroll", std::to_string(bytes));
  EXPECT_LE(bytes, kMostScrollBytes);
  if (const auto less = LessScrollBytes(dir_)) {
    Figure("bytes, one-line scroll in less", std::to_string(*less));
    Figure("kov over less", Format("%.2f", double(bytes) / double(*less)));
  } else {
    Figure("bytes, one-line scroll in less", "less is not installed");
  }
}

TEST_F(PerfE2e, IdleAtTheMainMenuSendsNothing) {
  Session& s = Start();
  ToMainMenu(s);
  Idle(s, "main menu");
}

TEST_F(PerfE2e, IdleInTheViewerSendsNothing) {
  Session& s = Start();
  ToMainMenu(s);
  ToArticle(s);
  Idle(s, "article viewer");
}

void ExpectQuick(const std::string& what, Spread spread) {
  Figure("key to first change, " + what,
         Format("median %.2f ms, worst %.2f ms", spread.median, spread.worst));
  if (!kSanitized) {
    EXPECT_LE(spread.worst, kMostKeyMs * kTimingSlack) << what;
  }
}

TEST_F(PerfE2e, KeyToFirstChangeOnTheMainMenu) {
  Session& s = Start();
  ToMainMenu(s);
  ExpectQuick("change of entry (Down)", KeyToFirstChange(s, "Down", milliseconds(100)));
  // The erase of the old menu comes first, before its 150 ms pause.
  ExpectQuick("change of menu (Right)", KeyToFirstChange(s, "Right", milliseconds(300)));
}

TEST_F(PerfE2e, KeyToFirstChangeInTheViewer) {
  Session& s = Start();
  ToMainMenu(s);
  ToArticle(s);
  ExpectQuick("one-line scroll (Down)", KeyToFirstChange(s, "Down", milliseconds(100)));
  // Line 17 + 20 of 40 at the bottom of the view: each press moved one line.
  EXPECT_NE(s.RowText(TermRow(s, 3)).find("92%"), std::string::npos) << s.Dump();
}

TEST_F(PerfE2e, FirstFrameComesQuickly) {
  if (kSanitized) GTEST_SKIP() << "timings mean nothing under the sanitizers";
  std::vector<double> ms;
  for (int i = 0; i < 5; ++i) {
    const auto spawned = Clock::now();
    Session s(KovOptions(dir_));
    ASSERT_TRUE(s.WaitForText("Choice:")) << s.Dump();
    ms.push_back(Ms(Clock::now() - spawned).count());
    s.Send("n");
    ASSERT_EQ(s.WaitExit(), 0);
  }
  const Spread spread = SpreadOf(ms);
  Figure("spawn to first frame",
         Format("median %.2f ms, worst %.2f ms of 5", spread.median, spread.worst));
  EXPECT_LE(spread.worst, kMostFirstFrameMs * kTimingSlack);
}

// Through an art page and an article to the closing screen, where the
// peak resident memory of the whole run is read.
TEST_F(PerfE2e, PeakMemoryStaysUnder8MB) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers' shadow memory is counted too";
  Session& s = Start();
  ToMainMenu(s);
  s.Key("Enter");
  ASSERT_TRUE(s.WaitForRowText(TermRow(s, 25), "PRESS A KEY", kLong)) << s.Dump();
  s.Send(" ");
  ASSERT_TRUE(s.WaitForRowText(49, "Info", kLong)) << s.Dump();
  ToArticle(s);
  s.Key("End");
  ASSERT_TRUE(
      s.WaitFor([&] { return s.RowText(TermRow(s, 3)).find("100%") != std::string::npos; }));
  s.Key("Escape");
  ASSERT_TRUE(s.WaitForRowText(49, "Info", kLong)) << s.Dump();
  s.Key("Escape");
  ASSERT_TRUE(s.WaitForText("Choice :", kLong)) << s.Dump();
  s.Send("n");
  ASSERT_TRUE(s.WaitForText("Press any key to continue!", kLong)) << s.Dump();
  const std::optional<long> peak = StatusKb(s.Pid(), "VmHWM:");
  ASSERT_TRUE(peak.has_value());
  Figure("peak resident memory", std::to_string(*peak) + " kB");
  EXPECT_LT(*peak, kMostPeakKb);
  s.Send("x");
  EXPECT_EQ(s.WaitExit(kLong), 0);
}

}  // namespace
}  // namespace kov::e2e
