// The harness on small shell programs that need nothing of kov.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>

#include "tests/e2e/harness.h"

namespace kov::e2e {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;
using Clock = std::chrono::steady_clock;

bool GroupGone(pid_t pgid) {
  return kill(-pgid, 0) != 0 && errno == ESRCH;
}

int OpenFds() {
  const auto fds = std::filesystem::directory_iterator("/proc/self/fd");
  return static_cast<int>(std::distance(begin(fds), end(fds)));
}

TEST(Harness, ShowsCharactersColoursAndAttributesAsTheEmulatorDrawsThem) {
  struct Case {
    const char* sgr;
    std::uint32_t fg, bg;
    int fg_index, bg_index;
    bool bold_blink_reverse;
  };
  const Case cases[] = {
      // sgr                fg        bg        fg_index bg_index attributes
      {"38;2;170;85;0", 0xAA5500, 0x000000, -1, -1, false},      // truecolor
      {"33", 0xAA5500, 0x000000, 3, -1, false},                  // basic, in the VGA palette
      {"93;44", 0xFFFF55, 0x0000AA, 11, 4, false},               // bright, background
      {"38;5;67;48;5;232", 0x5F87AF, 0x080808, 67, 232, false},  // xterm's 256 colours
      {"1;5;7", 0xAAAAAA, 0x000000, -1, -1, true},
  };
  std::string script = "printf '";
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
    script += "\\033[" + std::to_string(i + 1) + ";1H\\033[" + cases[i].sgr + "mX\\033[0m";
  }
  script += "\\033[8;3H\\342\\226\\221\\342\\226\\210'";  // U+2591, U+2588
  Session s(ShellScript(script));
  ASSERT_EQ(s.WaitExit(), 0);

  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
    const Case& c = cases[i];
    const CellInfo cell = s.Cell(1, i + 1);
    SCOPED_TRACE(c.sgr);
    EXPECT_EQ(cell.text, "X");
    EXPECT_EQ(Hex(cell.fg), Hex(c.fg));
    EXPECT_EQ(Hex(cell.bg), Hex(c.bg));
    EXPECT_EQ(cell.fg_index, c.fg_index);
    EXPECT_EQ(cell.bg_index, c.bg_index);
    EXPECT_EQ(cell.bold && cell.blink && cell.reverse, c.bold_blink_reverse);
  }
  const CellInfo blank = s.Cell(2, 1);
  EXPECT_EQ(blank.text, " ");
  EXPECT_TRUE(blank.fg_default && blank.bg_default);
  EXPECT_EQ(Hex(blank.fg), "#AAAAAA");
  EXPECT_EQ(s.RowText(8), "  \u2591\u2588") << s.Dump();
  EXPECT_EQ(s.RowText(8, Trailing::kKeep).size(), 2 + 3 + 3 + 76u);
  EXPECT_EQ(s.CursorPos(), (Pos{5, 8}));
  EXPECT_THROW(s.Cell(81, 1), std::out_of_range);
}

// Sets every mode the harness follows, with a title and a coloured pen.
constexpr const char* kSetModes =
    "printf '\\033[?1049h\\033[?25l\\033[?1003h\\033[?1006h\\033[?1004h\\033[?2004h\\033[?1h"
    "\\033[?7l\\033[5;20r\\033]2;kov title\\007\\033[1;31m'; stty raw -echo; ";

TEST(Harness, TracksTerminalModesAndReportsEachOneLeftSet) {
  Session s(ShellScript(std::string(kSetModes) + "echo ready; head -c1 >/dev/null"));
  ASSERT_TRUE(s.WaitForText("ready")) << s.Dump();
  EXPECT_TRUE(s.AltScreen());
  EXPECT_FALSE(s.CursorVisible());
  EXPECT_EQ(s.MouseMode(), MouseTracking::kMove);
  EXPECT_EQ(s.Title(), "kov title");
  EXPECT_TRUE(s.PrivateMode(1004));
  EXPECT_THAT(s.TerminalRestored(), HasSubstr("still running"));

  s.Send("x");
  ASSERT_EQ(s.WaitExit(), 0);
  const std::string faults = s.TerminalRestored();
  for (const char* fault :
       {"termios ICANON off", "termios ECHO off", "termios OPOST off", "alternate screen",
        "cursor hidden", "mouse reporting", "application cursor keys", "autowrap off",
        "focus reporting", "bracketed paste", "scrolling region",
        "pen not reset: bold, foreground colour"}) {
    EXPECT_THAT(faults, HasSubstr(fault));
  }
  EXPECT_THAT(faults, Not(HasSubstr("running")));
}

TEST(Harness, FindsNothingWrongWhenAProgramRestoresTheTerminal) {
  Session s(ShellScript("saved=$(stty -g); " + std::string(kSetModes) +
                        "stty \"$saved\"; printf '\\033[0m\\033[r\\033[?7h\\033[?1l\\033[?2004l"
                        "\\033[?1004l\\033[?1006l\\033[?1003l\\033[?25h\\033[?1049l'"));
  ASSERT_EQ(s.WaitExit(), 0);
  EXPECT_EQ(s.TerminalRestored(), "");
}

TEST(Harness, EchoesTypedKeysThroughTheLineDiscipline) {
  Session s("cat");
  s.Send("hello");
  s.Key("Enter");
  ASSERT_TRUE(s.WaitForRowText(2, "hello")) << s.Dump();
  EXPECT_EQ(s.RowText(1), "hello");
  EXPECT_EQ(s.CursorPos(), (Pos{1, 3}));
  EXPECT_THROW(s.Key("Hyper-Q"), std::invalid_argument);
}

TEST(Harness, SendsKeysAndMouseReportsAsTheProgramsModesAskForThem) {
  Session s(
      ShellScript("stty raw -echo; printf '\\033[?1h\\033[?1000h\\033[?1006h'; echo ready; "
                  "od -An -tx1 -w32 -N17; stty sane"));
  ASSERT_TRUE(s.WaitForText("ready")) << s.Dump();
  EXPECT_FALSE(s.MouseMove(3, 3)) << "click tracking reports no motion";
  s.Key("Up");      // application cursor keys: ESC O A
  s.Key("Ctrl-C");  // a plain byte in raw mode
  s.Key("PgDn");
  EXPECT_TRUE(s.MouseSgr(5, 7, kLeftButton, true));
  EXPECT_TRUE(s.WaitForText("1b 4f 41 03 1b 5b 36 7e 1b 5b 3c 30 3b 35 3b 37 4d")) << s.Dump();
  EXPECT_EQ(s.WaitExit(), 0);
}

TEST(Harness, GivesTheWindowSizeAndPassesAResizeOn) {
  Session s(ShellScript("trap 'stty size' WINCH; stty size; while :; do sleep 0.05; done"));
  ASSERT_TRUE(s.WaitForText("50 80")) << s.Dump();
  s.Resize(100, 30);
  EXPECT_TRUE(s.WaitForText("30 100")) << s.Dump();
  EXPECT_EQ(s.Cols(), 100);
  EXPECT_EQ(s.Rows(), 30);
  EXPECT_EQ(s.Text(100, 30), " ");
}

TEST(Harness, ReportsTheExitStatusAndStopsWaitingOnceTheProgramHasEnded) {
  struct Case {
    const char* script;
    int status;
  };
  for (const Case& c : {Case{"echo bye; exit 3", 3}, Case{"echo bye; kill -TERM $$", 128 + SIGTERM},
                        Case{"echo bye", 0}}) {
    SCOPED_TRACE(c.script);
    Session s(ShellScript(c.script));
    const auto start = Clock::now();
    EXPECT_FALSE(s.WaitForText("never shown", 10s));
    EXPECT_LT(Clock::now() - start, 3s);
    EXPECT_EQ(s.RowText(1), "bye");
    EXPECT_EQ(s.WaitExit(), c.status);
  }
}

TEST(Harness, KillsTheProcessGroupOfAProgramThatOutlivesItsTimeout) {
  Session s(ShellScript("sleep 30 & sleep 30"));
  const auto start = Clock::now();
  EXPECT_EQ(s.WaitExit(300ms), -1);
  EXPECT_LT(Clock::now() - start, 3s);
  EXPECT_TRUE(GroupGone(s.Pid())) << "the background sleep survived";
}

TEST(Harness, ReportsAndEndsProcessesLeftBehind) {
  const int fds = OpenFds();
  pid_t pid;
  {
    Session s(ShellScript("trap '' HUP; sleep 30 & exit 0"));
    pid = s.Pid();
    ASSERT_EQ(s.WaitExit(), 0);
    EXPECT_THAT(s.TerminalRestored(), HasSubstr("processes of its group are still running"));
  }
  EXPECT_TRUE(GroupGone(pid));
  EXPECT_EQ(OpenFds(), fds);
}

TEST(Harness, AnswersTerminalQueriesUnlessToldToStaySilent) {
  for (const bool answer : {true, false}) {
    SessionOptions o = ShellScript(
        "stty raw -echo min 0 time 5; printf '\\033[5;7H\\033[6n'; "
        "a=$(dd bs=1 count=6 2>/dev/null); stty sane; "
        "printf '\\033[10;1Hanswer:%s.' \"$(printf %s \"$a\" | tr -d '\\033')\"");
    o.answer_queries = answer;
    Session s(o);
    ASSERT_EQ(s.WaitExit(), 0);
    EXPECT_EQ(s.RowText(10), answer ? "answer:[5;7R." : "answer:.") << s.Dump();
  }
}

TEST(Harness, MeasuresOutputQuietAndCpuTime) {
  Session quiet(ShellScript("printf '%01000d' 0; exec sleep 30"));
  EXPECT_TRUE(quiet.WaitQuiet(100ms));
  EXPECT_EQ(quiet.BytesReceived(), 1000u);
  EXPECT_LT(quiet.ChildCpuTime(), 100ms);

  Session chatty(ShellScript("while :; do echo x; sleep 0.01; done"));
  EXPECT_FALSE(chatty.WaitQuiet(200ms, 600ms));

  Session busy(ShellScript("while :; do :; done"));
  EXPECT_TRUE(busy.WaitFor([&] { return busy.ChildCpuTime() >= 200ms; }));
}

}  // namespace
}  // namespace kov::e2e
