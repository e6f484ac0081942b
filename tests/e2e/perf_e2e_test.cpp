// kov's costs as a terminal sees them: the bytes a change sends (beside
// less scrolling the same texts), the CPU a paced art page takes (beside
// pv pacing the same bytes), the CPU and wakeups while idle, the stated
// timings of the art prompt and the track, the time from a key to the
// first change on screen, the time to the first frame, and its peak
// memory. CPU costs are ratios to a peer measured in alternating rounds
// (median, a miss measured again up to three times, each time over more
// rounds); latencies are held to twice their targets, for a loaded
// machine; byte counts and memory exactly. A sanitizer build skips the timings and the memory,
// which it changes beyond recognition.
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

#include "reader/frame.h"
#include "reader/textoff.h"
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
constexpr double kMostArtOverPv = 2;       // CPU of a paced art page over pv's
constexpr int kLeastArtWrites = 15;        // the page builds up frame by frame
constexpr double kMostIdleWakeups = 2;     // voluntary context switches a second
constexpr double kPromptCycleMs = 400;     // four phases of 100 ms
constexpr double kTrackPageMs = 100;       // a held button on the track
constexpr double kMostTimingErrorMs = 10;  // over the mean of ten cycles
constexpr double kFrameMs = 1000.0 / 60;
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
  // Sits for kIdle: asserts nothing reached the terminal, the CPU time
  // stayed under its share and kov woke at most twice a second.
  void Idle(Session& s, const std::string& where) {
    ASSERT_TRUE(s.WaitQuiet(milliseconds(500)));
    const std::size_t bytes = s.BytesReceived();
    const Millis cpu = s.ChildCpuTime();
    const long woke = StatusKb(s.Pid(), "voluntary_ctxt_switches:").value_or(0);
    std::this_thread::sleep_for(kIdle);
    const double share = double((s.ChildCpuTime() - cpu).count()) / double(Millis(kIdle).count());
    const double wakeups =
        double(StatusKb(s.Pid(), "voluntary_ctxt_switches:").value_or(0) - woke) / 10.0;
    Figure("idle CPU, " + where, Format("%.2f%% of one core", 100 * share));
    Figure("idle wakeups, " + where, Format("%.1f a second", wakeups));
    EXPECT_EQ(s.BytesReceived() - bytes, 0u) << "bytes sent with nothing changed";
    EXPECT_LE(wakeups, kMostIdleWakeups);
    if (!kSanitized) {
      EXPECT_LT(share, kMostIdleShare * kTimingSlack);
    }
  }

  IssueDir dir_;
  std::optional<Session> session_;
};

// Costs that the machine's load does not change (bytes, wakeups, memory,
// the CPU of an idle reader): these run beside the other suites, the
// timed ones of PerfE2e alone.
class CostE2e : public PerfE2e {};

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

TEST_F(CostE2e, ChangeOfEntrySendsAtMost200Bytes) {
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

TEST_F(CostE2e, LineScrollSendsAtMost160BytesBesideLess) {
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

TEST_F(CostE2e, IdleAtTheMainMenuSendsNothing) {
  Session& s = Start();
  ToMainMenu(s);
  Idle(s, "main menu");
}

TEST_F(CostE2e, IdleInTheArticleViewerSendsNothing) {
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

TEST_F(PerfE2e, KeyToFirstChangeInTheArticleViewer) {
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
TEST_F(CostE2e, PeakMemoryStaysUnder8MB) {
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

// ---------------------------------------------------------------------------
// Playing an art page beside pv, and the stated timings

bool Installed(const char* program) {
  return std::system((std::string("command -v ") + program + " > /dev/null 2>&1").c_str()) == 0;
}

// Art entry `entry` as the art player copies it out of KOV1.DAT.
std::string ArtPageBytes(const IssueDir& dir, int entry) {
  const std::string dat = dir.Read("KOV1.DAT");
  const auto begin = static_cast<std::size_t>(TextOff[entry - 1]) + 1;
  return dat.substr(begin, dat.find('\xFA', begin) - begin);
}

// A count from /proc/PID/io, such as "syscw:" (write calls so far).
std::optional<long> IoCount(pid_t pid, std::string_view field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  long value = 0;
  while (in >> key >> value) {
    if (key == field) return value;
  }
  return std::nullopt;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

bool PromptShown(const Session& s) {
  return WhatIsShown(s) == Shown::kArtPrompt;
}

struct ArtRound {
  double cpu_ms = 0;
  long writes = 0;
};

// Art page 3 from the main menu (entry 3 current) to its prompt, and back.
ArtRound PlayArtPage(Session& s) {
  const auto cpu = s.ChildCpuMicros();
  const long writes = IoCount(s.Pid(), "syscw:").value_or(0);
  s.Key("Enter");
  EXPECT_TRUE(s.WaitFor([&] { return PromptShown(s); }, kLong)) << s.Dump();
  ArtRound r{double((s.ChildCpuMicros() - cpu).count()) / 1000.0,
             IoCount(s.Pid(), "syscw:").value_or(0) - writes};
  s.Send(" ");
  EXPECT_TRUE(s.WaitFor([&] { return WhatIsShown(s) == Shown::kMainMenu; }, kLong));
  EXPECT_TRUE(s.WaitQuiet(milliseconds(300)));
  return r;
}

// pv pacing the same bytes at the same rate to the same kind of terminal.
double PvCpuMs(const std::string& page) {
  SessionOptions o;
  o.path = "pv";
  o.args = {"-q", "-L", std::to_string(4800), page};
  Session pv(o);
  EXPECT_EQ(pv.WaitExit(kLong), 0);
  return double(pv.ChildCpuMicros().count()) / 1000.0;
}

TEST_F(PerfE2e, PacedArtPageCostsAtMostTwicePvAndBuildsUpFrameByFrame) {
  if (kSanitized) GTEST_SKIP() << "CPU costs mean nothing under the sanitizers";
  if (!Installed("pv")) GTEST_SKIP() << "pv is not installed";
  const std::string page = (dir_ / "page3.ans").string();
  dir_.Write("page3.ans", ArtPageBytes(dir_, 3));
  Session& s = Start();
  ToMainMenu(s);
  Presses(s, "Down", 2);
  double ratio = 0;
  std::vector<double> ours, theirs;
  long writes = 0;
  // A miss is measured again, over twice the rounds and one more, so that
  // a spell of load that spoilt one measurement is outlasted by the next.
  for (int measurement = 1, rounds = 5; measurement <= 3; ++measurement, rounds = 2 * rounds + 1) {
    ours.clear(), theirs.clear();
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
      const ArtRound a = PlayArtPage(s);
      const double pv = PvCpuMs(page);
      ours.push_back(a.cpu_ms);
      theirs.push_back(pv);
      ratios.push_back(a.cpu_ms / pv);
      writes = a.writes;
    }
    ratio = Median(ratios);
    if (ratio <= kMostArtOverPv) break;
  }
  Figure("CPU, paced art page 3",
         Format("%.1f ms (median of %.0f)", Median(ours), double(ours.size())));
  Figure("CPU, pv -q -L 4800 on the same page",
         Format("%.1f ms (median of %.0f)", Median(theirs), double(theirs.size())));
  Figure("kov over pv", Format("%.2fx (target at most 2x)", ratio));
  Figure("writes while art page 3 plays", std::to_string(writes));
  EXPECT_LE(ratio, kMostArtOverPv);
  EXPECT_GE(writes, kLeastArtWrites) << "the page must build up frame by frame";
}

// A key stops a playing page at once: the prompt follows within a frame.
TEST_F(PerfE2e, AKeyStopsAPlayingPageWithinAFrame) {
  if (kSanitized) GTEST_SKIP() << "timings mean nothing under the sanitizers";
  Session& s = Start();
  ToMainMenu(s);
  Presses(s, "Down", 2);
  std::vector<double> ms;
  for (int i = 0; i < 3; ++i) {
    const std::size_t before = s.BytesReceived();
    s.Key("Enter");
    EXPECT_TRUE(s.WaitFor([&] { return s.BytesReceived() > before + 2000; }, kLong));
    const auto sent = Clock::now();
    s.Send("x");
    EXPECT_TRUE(s.WaitFor([&] { return PromptShown(s); }, kLong)) << s.Dump();
    ms.push_back(Ms(Clock::now() - sent).count());
    s.Send(" ");
    EXPECT_TRUE(s.WaitFor([&] { return WhatIsShown(s) == Shown::kMainMenu; }, kLong));
    EXPECT_TRUE(s.WaitQuiet(milliseconds(300)));
  }
  Figure("key to the prompt, art page 3 playing", Format("median %.1f ms", Median(ms)));
  EXPECT_LE(Median(ms), kFrameMs * kTimingSlack);
}

// The cell of the first letter of "PRESS A KEY" turns white at the start
// of each cycle: ten cycles from the first such turn to the eleventh.
TEST_F(PerfE2e, ThePromptCycleTakes400ms) {
  if (kSanitized) GTEST_SKIP() << "timings mean nothing under the sanitizers";
  Session& s = Start();
  ToMainMenu(s);
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor([&] { return PromptShown(s); }, kLong)) << s.Dump();
  const int row = TermRow(s, 25), col = TermCol(s, 35);
  constexpr std::uint32_t kWhite = 0xFFFFFF;
  std::vector<Clock::time_point> whites;
  for (int i = 0; i <= 10; ++i) {
    ASSERT_TRUE(s.WaitFor([&] { return s.Fg(col, row) != kWhite; }));
    ASSERT_TRUE(s.WaitFor([&] { return s.Fg(col, row) == kWhite; }));
    whites.push_back(Clock::now());
  }
  const double cycle = Ms(whites.back() - whites.front()).count() / 10;
  Figure("art prompt cycle, mean of ten", Format("%.1f ms", cycle));
  EXPECT_NEAR(cycle, kPromptCycleMs, kMostTimingErrorMs);
  s.Send(" ");
}

// A button held on the track below the indicator pages down every 100 ms:
// the note on how the pictures were made (91 lines) pages five times.
TEST_F(PerfE2e, AHeldButtonOnTheTrackPagesEvery100ms) {
  if (kSanitized) GTEST_SKIP() << "timings mean nothing under the sanitizers";
  Session& s = Start();
  ToMainMenu(s);
  Presses(s, "Right", 1);
  Presses(s, "Down", 1);
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor([&] { return RowHas(s, TermRow(s, 3), "Read:"); }, kLong)) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet(milliseconds(300)));
  const auto percent = [&] { return s.RowText(TermRow(s, 3)); };
  std::vector<Clock::time_point> pages;
  std::string last = percent();
  ASSERT_TRUE(s.MouseMove(TermCol(s, 80), TermRow(s, 2)));
  ASSERT_TRUE(s.WaitQuiet(milliseconds(200)));
  last = percent();
  ASSERT_TRUE(s.MouseSgr(TermCol(s, 80), TermRow(s, 2), kLeftButton, true));
  while (pages.size() < 5 && s.WaitFor([&] { return percent() != last; }, milliseconds(1000))) {
    pages.push_back(Clock::now());
    last = percent();
  }
  s.MouseSgr(TermCol(s, 80), TermRow(s, 2), kLeftButton, false);
  ASSERT_EQ(pages.size(), 5u) << s.Dump();
  const double gap = Ms(pages.back() - pages.front()).count() / 4;
  Figure("track paging with the button held, mean of four", Format("%.1f ms", gap));
  EXPECT_NEAR(gap, kTrackPageMs, kMostTimingErrorMs);
}

// ---------------------------------------------------------------------------
// Scrolling every article beside less

// The body of text entry `entry` as the article viewer lays it out (a tab is five
// columns), for less.
std::vector<std::string> BodyLines(int entry) {
  char name[32];
  std::snprintf(name, sizeof name, "/issue/texts/e%02d.txt", entry);
  std::ifstream in(std::string(KOV_SOURCE_DIR) + name);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    std::string out;
    for (char ch : line) out += ch == '\t' ? std::string(5, ' ') : std::string(1, ch);
    lines.push_back(out);
  }
  lines.erase(lines.begin(), lines.begin() + std::min<std::size_t>(3, lines.size()));
  return lines;
}

// The bytes of one step (a key and what it brings, once output stops).
std::size_t StepBytes(Session& s, std::string_view key) {
  const std::size_t before = s.BytesReceived();
  s.Key(key);
  EXPECT_TRUE(s.WaitFor([&] { return s.BytesReceived() > before; })) << s.Dump();
  EXPECT_TRUE(s.WaitQuiet(milliseconds(40)));
  return s.BytesReceived() - before;
}

constexpr int kViewLines = kViewRows;

// less with a 17-line view (an 18-row terminal) scrolled a line at a time
// to the end of `lines`.
std::vector<std::size_t> LessSteps(const IssueDir& dir, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  dir.Write("body.txt", text);
  SessionOptions o;
  o.path = "less";
  o.args = {(dir / "body.txt").string()};
  o.rows = kViewLines + 1;
  o.env = {{"LESSHISTFILE", "-"}};
  o.unset_env = {"LESS", "LESSOPEN", "LESSCLOSE", "LESSKEY"};
  Session less(o);
  EXPECT_TRUE(less.WaitFor([&] { return less.BytesReceived() > 0; })) << less.Dump();
  EXPECT_TRUE(less.WaitQuiet(milliseconds(300)));
  std::vector<std::size_t> steps;
  for (std::size_t n = kViewLines; n < lines.size(); ++n) steps.push_back(StepBytes(less, "Down"));
  less.Send("q");
  EXPECT_EQ(less.WaitExit(), 0);
  return steps;
}

// The text entries of main menu `menu`, in menu order.
std::vector<int> TextEntries(int menu) {
  if (menu == 2) return {5};
  std::vector<int> entries;
  for (int n = 6 + (menu - 3) * 6; n < 12 + (menu - 3) * 6; ++n) entries.push_back(n);
  return entries;
}

// Every article of one menu a line at a time to its end, in kov and in
// less: no more bytes in total, nor per step (median). One menu a test,
// so that the menus run side by side.
class ScrollCostE2e : public CostE2e, public testing::WithParamInterface<int> {};

TEST_P(ScrollCostE2e, EveryArticleSendsNoMoreThanLess) {
  if (!Installed("less")) GTEST_SKIP() << "less is not installed";
  const int menu = GetParam();
  Session& s = Start();
  ToMainMenu(s);
  Presses(s, "Right", menu - 1);
  std::vector<double> ours, theirs;
  std::size_t our_total = 0, their_total = 0;
  const std::vector<int> entries = TextEntries(menu);
  for (int entry : entries) {
    // Menu 2's article is its second entry; the others' first is current.
    if (menu == 2 || entry != entries.front()) Presses(s, "Down", 1);
    s.Key("Enter");
    ASSERT_TRUE(s.WaitFor([&] { return RowHas(s, TermRow(s, 3), "Read:"); }, kLong)) << s.Dump();
    ASSERT_TRUE(s.WaitQuiet(milliseconds(200)));
    const std::vector<std::string> lines = BodyLines(entry);
    for (std::size_t n = kViewLines; n < lines.size(); ++n) {
      const std::size_t b = StepBytes(s, "Down");
      ours.push_back(double(b));
      our_total += b;
    }
    s.Key("Escape");
    ASSERT_TRUE(s.WaitFor([&] { return WhatIsShown(s) == Shown::kMainMenu; }, kLong));
    ASSERT_TRUE(s.WaitQuiet(milliseconds(200)));
    for (std::size_t b : LessSteps(dir_, lines)) {
      theirs.push_back(double(b));
      their_total += b;
    }
  }
  ASSERT_EQ(ours.size(), theirs.size());
  if (ours.empty()) return;  // no article of this menu needs scrolling
  Figure("one-line scrolls over the menu's articles", std::to_string(ours.size()));
  Figure("bytes in total, kov beside less",
         std::to_string(our_total) + " beside " + std::to_string(their_total));
  Figure("bytes per step (median), kov beside less",
         Format("%.0f beside %.0f", Median(ours), Median(theirs)));
  EXPECT_LE(our_total, their_total);
  EXPECT_LE(Median(ours), Median(theirs));
}

INSTANTIATE_TEST_SUITE_P(Menus, ScrollCostE2e, testing::Range(2, 10),
                         [](const testing::TestParamInfo<int>& info) {
                           return "Menu" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace kov::e2e
