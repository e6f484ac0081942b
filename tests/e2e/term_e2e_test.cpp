// The terminal backend end to end: the platform demo on a pseudo-terminal,
// read back through the harness's emulator.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/e2e/harness.h"

namespace kov::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Status rows of the demo on its 80x50 screen.
constexpr int kKeyRow = 47, kMouseRow = 48, kResultRow = 49;

SessionOptions Demo(int rows = 50, int cols = 80) {
  SessionOptions o;
  o.path = KOV_PLATFORM_DEMO;
  o.rows = rows;
  o.cols = cols;
  return o;
}

class TermE2eTest : public testing::Test {
 protected:
  void Open(SessionOptions o = Demo()) {
    s_ = std::make_unique<Session>(std::move(o));
    ASSERT_TRUE(s_->WaitForText("q quits")) << s_->Dump();
  }
  bool RowIs(int row, const std::string& text) {
    return s_->WaitFor([&] { return s_->RowText(row) == text; });
  }
  std::unique_ptr<Session> s_;
};

TEST_F(TermE2eTest, ShowsCharactersAndColours) {
  Open();
  EXPECT_TRUE(s_->AltScreen());
  EXPECT_EQ(s_->RowText(1), "kov platform demo");
  EXPECT_EQ(Hex(s_->Fg(1, 1)), "#FFFF55");
  EXPECT_EQ(Hex(s_->Bg(1, 1)), "#0000AA");
  EXPECT_EQ(s_->RowText(3), "╔═╗");
  EXPECT_EQ(s_->RowText(4), "ANSI green") << "standard output through the ANSI driver";
  EXPECT_EQ(Hex(s_->Fg(1, 4)), "#00AA00");
  EXPECT_FALSE(s_->CursorVisible());
  // The blinking word comes and goes.
  EXPECT_TRUE(s_->WaitFor([&] { return s_->RowText(2).empty(); })) << s_->Dump();
  EXPECT_TRUE(s_->WaitFor([&] { return s_->RowText(2) == "BLINK"; })) << s_->Dump();
  EXPECT_EQ(Hex(s_->Fg(1, 2)), "#FF5555");
}

TEST_F(TermE2eTest, KeysReachTheProgram) {
  Open();
  struct Case {
    const char* name;  // a harness key name, or raw bytes when `raw`
    bool raw;
    const char* shown;
  };
  const Case cases[] = {
      // key          raw    the demo shows
      {"Up", false, "key 0 72"},        {"a", true, "key 97"},
      {"F1", false, "key 0 59"},        {"Enter", false, "key 13"},
      {"F12", false, "key 0 134"},      {"Backspace", false, "key 8"},
      {"PgDn", false, "key 0 81"},      {"Ctrl-A", false, "key 1"},
      {"Escape", false, "key 27"},      {"ShiftTab", false, "key 0 15"},
      {"\x1b[1;5D", true, "key 0 115"}, {"\xc3\xa9", true, "key 130"},
      {"\x1bx", true, "key 0 45"},      {"Tab", false, "key 9"},
  };
  for (const Case& c : cases) {
    if (c.raw) {
      s_->Send(c.name);
    } else {
      s_->Key(c.name);
    }
    EXPECT_TRUE(RowIs(kKeyRow, c.shown)) << c.name << "\n" << s_->Dump();
  }
}

TEST_F(TermE2eTest, MouseReportsReachTheProgram) {
  Open();
  ASSERT_TRUE(s_->MouseSgr(10, 5, kLeftButton, true));
  EXPECT_TRUE(RowIs(kMouseRow, "mouse 10 5 1")) << s_->Dump();
  s_->MouseSgr(10, 5, kLeftButton, false);
  EXPECT_TRUE(RowIs(kMouseRow, "mouse 10 5 0"));
  ASSERT_TRUE(s_->MouseMove(20, 8));
  EXPECT_TRUE(RowIs(kMouseRow, "mouse 20 8 0"));
  // The pointer: the cell under it in inverted colours, light grey now.
  EXPECT_TRUE(s_->WaitFor([&] { return s_->Bg(20, 8) == 0xAAAAAA; })) << Hex(s_->Bg(20, 8));
  s_->MouseSgr(30, 9, kRightButton, true);
  EXPECT_TRUE(RowIs(kMouseRow, "mouse 30 9 2"));
  EXPECT_TRUE(s_->WaitFor([&] { return s_->Bg(20, 8) == 0x000000; })) << "the old cell is back";
}

TEST_F(TermE2eTest, IdleCostsAlmostNoCpu) {
  Open();
  ASSERT_TRUE(s_->WaitQuiet(150ms)) << "the blink draws every 267 ms";
  const Millis before = s_->ChildCpuTime();
  std::this_thread::sleep_for(1s);
  EXPECT_LT((s_->ChildCpuTime() - before).count(), 100) << "ms of CPU in one idle second";
}

TEST_F(TermE2eTest, NormalExitRestoresTheTerminalAndLeavesTheLastFrame) {
  Open();
  s_->Send("q");
  EXPECT_EQ(s_->WaitExit(), 0);
  EXPECT_EQ(s_->TerminalRestored(), "");
  EXPECT_EQ(s_->RowText(1), "Goodbye from the demo");
  EXPECT_EQ(s_->CursorPos(), (Pos{1, 2}));
}

TEST_F(TermE2eTest, SignalsRestoreTheTerminal) {
  struct Case {
    const char* what;
    int sig;  // 0: Ctrl-C typed
    int status;
  };
  const Case cases[] = {
      {"SIGTERM", SIGTERM, 128 + SIGTERM},
      {"SIGHUP", SIGHUP, 128 + SIGHUP},
      {"Ctrl-C", 0, 130},
      {"SIGSEGV", SIGSEGV, 128 + SIGSEGV},
  };
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);  // the demo inherits it
  for (const Case& c : cases) {
    Open();
    if (c.sig) {
      s_->Signal(c.sig);
    } else {
      s_->Send("\x03");
    }
    EXPECT_EQ(s_->WaitExit(), c.status) << c.what;
    EXPECT_EQ(s_->TerminalRestored(), "") << c.what;
  }
}

// Under a job-control shell: Ctrl-Z hands the terminal back while the demo
// is stopped, and fg brings raw mode and the whole screen back.
TEST_F(TermE2eTest, CtrlZSuspendsWithTheTerminalRestored) {
  Open(ShellScript(std::string("set -m; '") + KOV_PLATFORM_DEMO +
                   "'; stty -a | grep -q ' icanon' && echo stopped cooked; read x; fg"));
  s_->Send("\x1a");
  EXPECT_TRUE(s_->WaitForText("stopped cooked")) << s_->Dump();
  EXPECT_FALSE(s_->AltScreen());
  s_->Send("\n");
  EXPECT_TRUE(s_->WaitFor([&] { return s_->AltScreen(); }));
  EXPECT_TRUE(s_->WaitForRowText(1, "kov platform demo")) << s_->Dump();
  EXPECT_TRUE(s_->WaitForRowText(50, "q quits")) << s_->Dump();
  s_->Key("Up");
  EXPECT_TRUE(RowIs(kKeyRow, "key 0 72")) << "raw mode again";
  s_->Send("q");
  EXPECT_EQ(s_->WaitExit(), 0);
  EXPECT_EQ(s_->TerminalRestored(), "");
}

TEST_F(TermE2eTest, NarrowTerminalShowsANoticeUntilItGrows) {
  Open();
  s_->Resize(60, 50);
  EXPECT_TRUE(s_->WaitForText("Needed: 80 x 50")) << s_->Dump();
  EXPECT_TRUE(s_->WaitForText("This terminal: 60 x 50"));
  // Wider than the screen: centred, ten columns in.
  s_->Resize(100, 50);
  EXPECT_TRUE(s_->WaitForRowText(1, "kov platform demo")) << s_->Dump();
  EXPECT_TRUE(RowIs(50, std::string(10, ' ') + "q quits, s spawns, m memory, g getch"));
}

// 30 rows for the 50-row screen: the bottom stays in view while the demo
// runs, the prompt while it waits in getch, and mouse rows map through.
TEST_F(TermE2eTest, ShortTerminalShowsTheRowsThatMatter) {
  Open(Demo(30));
  EXPECT_EQ(s_->RowText(30), "q quits, s spawns, m memory, g getch");
  s_->MouseSgr(5, 30, kLeftButton, true);
  EXPECT_TRUE(RowIs(28, "mouse 5 50 1")) << s_->Dump();
  s_->Send("g");
  // Below the short terminal's hint on row 1: screen rows 1 on.
  EXPECT_TRUE(s_->WaitForRowText(1, "This window shows part of the 50 rows.")) << s_->Dump();
  EXPECT_TRUE(s_->WaitForRowText(11, "type a key:")) << s_->Dump();
  s_->Send("z");
  EXPECT_TRUE(RowIs(30, "q quits, s spawns, m memory, g getch")) << s_->Dump();
}

class SpawnE2eTest : public TermE2eTest {
 protected:
  // The child waits in the shell's own read when "slow" exists: a shell
  // waiting for a command of its own would hold a Ctrl-C back until the
  // command ends.
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kov-term-e2e-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    std::ofstream(dir_ / "child")
        << "#!/bin/sh\n"
           "case \"$(stty -a)\" in *' icanon'*) m=cooked;; *) m=raw;; esac\n"
           "echo \"child $1 $m\"\n"
           "[ -e slow ] && read line\n"
           "exit 3\n";
    fs::permissions(dir_ / "child", fs::perms::owner_all);
    SessionOptions o = Demo();
    o.cwd = dir_.string();
    Open(o);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(SpawnE2eTest, ChildRunsOnTheNormalTerminalAndItsStatusComesBack) {
  s_->Send("s");
  EXPECT_TRUE(RowIs(kResultRow, "spawn 3")) << s_->Dump();
  EXPECT_TRUE(s_->AltScreen());
  EXPECT_EQ(s_->RowText(1), "kov platform demo") << "drawn in full again";
  s_->Send("x");
  EXPECT_TRUE(RowIs(kResultRow, "spawn -1")) << "a missing program cannot start";
  s_->Send("q");
  EXPECT_EQ(s_->WaitExit(), 0);
  EXPECT_TRUE(s_->WaitForText("child one cooked")) << s_->Dump();
  EXPECT_EQ(s_->TerminalRestored(), "");
}

// Ctrl-C reaches the child alone, in the terminal's foreground; its end by
// the interrupt then ends the demo as Ctrl-C does there, terminal restored.
TEST_F(SpawnE2eTest, CtrlCEndsTheChildAndThenTheDemo) {
  std::ofstream(dir_ / "slow") << "";
  s_->Send("s");
  ASSERT_TRUE(s_->WaitFor([&] { return !s_->AltScreen(); }));
  ASSERT_TRUE(s_->WaitForText("child one cooked")) << s_->Dump();
  s_->Send("\x03");
  EXPECT_EQ(s_->WaitExit(), 130) << s_->Dump();
  EXPECT_EQ(s_->TerminalRestored(), "");
}

}  // namespace
}  // namespace kov::e2e
