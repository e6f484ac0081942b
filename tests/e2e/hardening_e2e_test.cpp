// kov and its picture viewer against faults that outlive the moment: a
// picture viewer that cannot start a thread, a data file that never ends, a child
// left running or leaving its terminal modes behind, signals nobody
// handles, odd terminals and locales, and what kov asks of the window. Each
// case starts the real programs on a pty and checks what the emulator
// shows, the exit status, and the terminal afterwards.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "dos/cp437.h"
#include "tests/e2e/kov_support.h"

namespace kov::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::AssertionResult;
using testing::AssertionSuccess;

// From menu 1, Right until menu `menu` is open.
AssertionResult ToMenu(Session& s, int menu) {
  Presses(s, "Right", menu - 1);
  return Open(s, menu);
}

// The picture entry of menu 2, its picture shown and settled.
AssertionResult ToPicture(Session& s) {
  if (auto r = ToMenu(s, 2); !r) return r;
  s.Key("Enter");
  if (!s.WaitFor([&] { return PictureShown(s); }, kKovTimeout)) return Failed(s, "no picture");
  if (!s.WaitQuiet(300ms, kKovTimeout)) return Failed(s, "the picture never settles");
  return AssertionSuccess();
}

// The children of process `pid`, from /proc.
std::vector<pid_t> Children(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  std::vector<pid_t> kids;
  for (pid_t kid; in >> kid;) kids.push_back(kid);
  return kids;
}

// Whether `pid` is gone: no process, or only a zombie waiting for init.
bool Gone(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return true;
  const auto close = line.rfind(')');
  return close != std::string::npos && line.substr(close + 2, 1) == "Z";
}

bool Running(const std::string& cmd) {
  return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0;
}

// A user of our own for the limits of one run: a per-user process limit
// counts every process of that user, so no other test may share it.
std::string OwnUid() {
  return std::to_string(60000 + getpid() % 5000);
}

// Writes `bytes` to kov's terminal behind its back, as `wall` would.
void ForeignOutput(const Session& s, std::string_view bytes) {
  std::ofstream tty("/proc/" + std::to_string(s.Pid()) + "/fd/1", std::ios::binary);
  tty.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// ---------------------------------------------------------------------------
// The picture viewer under a process or memory limit

struct LimitCase {
  const char* name;
  bool drop_root;  // as a user of our own, whom the limit binds
  std::vector<std::string> prlimit;
};

const LimitCase kLimitCases[] = {
    // name, drop_root, limits: what they take from the picture viewer
    {"TwoProcesses", true, {"--nproc=2"}},           // any thread
    {"SixteenMegabytes", false, {"--as=16777216"}},  // room for a thread's stack
};

void PrintTo(const LimitCase& c, std::ostream* out) {
  *out << c.name;
}

class PictureViewerLimitTest : public testing::TestWithParam<LimitCase> {
 protected:
  SessionOptions Options() {
    SessionOptions o = KovOptions(dir_);
    std::vector<std::string> args;
    if (GetParam().drop_root) {
      chmod(dir_.path().c_str(), 0755);
      args = {"--reuid=" + OwnUid(), "--regid=" + OwnUid(), "--clear-groups", "prlimit"};
    }
    args.insert(args.end(), GetParam().prlimit.begin(), GetParam().prlimit.end());
    args.push_back(o.path);
    o.path = GetParam().drop_root ? "setpriv" : "prlimit";
    o.args = args;
    return o;
  }
  IssueDir dir_;
};

// The picture viewer draws without threads, or says it lacks memory and ends; kov
// is back at its menu either way, and keys work.
TEST_P(PictureViewerLimitTest, PictureViewerShowsThePictureOrEndsAndKovCarriesOn) {
  if (GetParam().drop_root &&
      (geteuid() != 0 || !Running("setpriv --reuid=" + OwnUid() + " true"))) {
    GTEST_SKIP() << "a process limit binds root only through another user";
  }
  if (!GetParam().drop_root && KOV_SANITIZED) {
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
  }
  Session s(Options());
  ASSERT_TRUE(ToMainMenu(s));
  ASSERT_TRUE(ToMenu(s, 2));
  const std::size_t before = s.BytesReceived();
  s.Key("Enter");
  // The picture, or the menu drawn again after the picture viewer's end.
  ASSERT_TRUE(s.WaitFor(
      [&] { return PictureShown(s) || (MenuOpen(s, 2) && s.BytesReceived() > before + 4000); },
      kKovTimeout))
      << "the picture viewer hangs\n"
      << s.Dump();
  if (PictureShown(s)) {
    ASSERT_TRUE(s.WaitQuiet(300ms, kKovTimeout));
    s.Send("x");
  }
  ASSERT_TRUE(Open(s, 2));
  s.Key("Right");
  ASSERT_TRUE(Open(s, 3));
  EXPECT_TRUE(LeaveWith(s, 0));
}

INSTANTIATE_TEST_SUITE_P(Limit, PictureViewerLimitTest, testing::ValuesIn(kLimitCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The terminal hangs up

struct HangUpCase {
  const char* name;
  const char* perl;  // run before kov's exec, in the process that becomes kov
};

const HangUpCase kHangUpCases[] = {
    {"Default", ""},
    {"HupBlocked", "sigprocmask(SIG_BLOCK, POSIX::SigSet->new(SIGHUP));"},
    {"HupIgnored", "$SIG{HUP} = 'IGNORE';"},
};

void PrintTo(const HangUpCase& c, std::ostream* out) {
  *out << c.name;
}

class HangUpTest : public testing::TestWithParam<HangUpCase> {
 protected:
  IssueDir dir_;
};

// kov ends at once, as a hang-up ends a program, and spins meanwhile on
// nothing, whatever its parent did to SIGHUP.
TEST_P(HangUpTest, EndsAtOnce) {
  SessionOptions o = KovOptions(dir_);
  o.args = {"-MPOSIX", "-e", std::string(GetParam().perl) + " exec @ARGV or die", o.path};
  o.path = "perl";
  Session s(o);
  ASSERT_TRUE(ToMainMenu(s));
  s.HangUp();
  EXPECT_EQ(s.WaitExit(2000ms), 128 + SIGHUP);
  EXPECT_LT(s.ChildCpuTime(), 1000ms);
}

INSTANTIATE_TEST_SUITE_P(HangUp, HangUpTest, testing::ValuesIn(kHangUpCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The window size kov asks for, and gives back

struct SizeCase {
  const char* name;
  bool report_size;  // the pty tells its size
  bool grows;        // the terminal does as kov asks
  int user_cols;     // then the user resizes it to this; 0: no
  bool given_back;   // the old size is asked for at the end
};

const SizeCase kSizeCases[] = {
    // name, reported, grows, user resize, given back
    {"GrewAndStayed", true, true, 0, true},
    {"ResizedByTheUserSince", true, true, 100, false},
    {"NeverGrew", true, false, 0, false},
    {"SizeNeverReported", false, false, 0, false},
};

void PrintTo(const SizeCase& c, std::ostream* out) {
  *out << c.name;
}

class WindowSizeTest : public testing::TestWithParam<SizeCase> {
 protected:
  IssueDir dir_;
};

TEST_P(WindowSizeTest, OnlyASizeKovSetAndSawGoesBack) {
  const SizeCase& c = GetParam();
  SessionOptions o = KovOptions(dir_, 80, 24);
  o.report_size = c.report_size;
  o.keep_output = true;
  Session s(o);
  ASSERT_TRUE(s.WaitFor([&] { return s.Output().find("\x1b[8;50;80t") != std::string::npos; }))
      << "kov does not ask to grow";
  if (c.grows) s.Resize(80, 50);
  ASSERT_TRUE(s.WaitForText("Choice:", kKovTimeout)) << s.Dump();
  if (c.user_cols) s.Resize(c.user_cols, 40);
  ASSERT_TRUE(s.WaitQuiet(300ms));
  s.Send("n");
  EXPECT_EQ(s.WaitExit(kKovTimeout), 0);
  EXPECT_EQ(s.Output().find("\x1b[8;24;80t") != std::string::npos, c.given_back);
}

INSTANTIATE_TEST_SUITE_P(Size, WindowSizeTest, testing::ValuesIn(kSizeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A terminal that grows its size but not its window when asked (as
// Konsole in a window that cannot grow): the device says 80x50, and the
// size report asked for after the request, 80x40, said twice, is what kov
// draws for; a later resize counts again. A report made before the window
// grew (xterm's, which answers at once) is asked again and loses.
TEST(GrowTest, TheSizeReportedAfterTheRequestIsBelieved) {
  for (const bool konsole : {true, false}) {
    SCOPED_TRACE(konsole ? "a size grown, not its window" : "a report before the window grew");
    IssueDir dir;
    SessionOptions o = KovOptions(dir, 80, 40);
    o.keep_output = true;
    Session s(o);
    const auto asked = [&](std::size_t times) {
      return s.WaitFor([&] {
        const std::string out = s.Output();
        std::size_t n = 0;
        for (std::size_t at = out.find("\x1b[18t"); at != std::string::npos;
             at = out.find("\x1b[18t", at + 1)) {
          ++n;
        }
        return n >= times;
      });
    };
    ASSERT_TRUE(asked(1)) << "kov does not ask for the size";
    EXPECT_NE(s.Output().find("\x1b[8;50;80t\x1b[18t"), std::string::npos);
    // The opening's 25 rows centred: row 21 is on row 21 + (rows - 25) / 2.
    auto choice_on = [&](int row) { return RowHas(s, row, "Choice:"); };
    if (konsole) {
      s.ReportSize(80, 50);
    } else {
      s.Resize(80, 50);
    }
    ASSERT_TRUE(s.WaitFor([&] { return choice_on(33); }, kKovTimeout)) << s.Dump();
    s.Send("\x1b[8;40;80t");
    ASSERT_TRUE(asked(2)) << "kov does not ask again";
    if (konsole) {
      s.Send("\x1b[8;40;80t");
      EXPECT_TRUE(s.WaitFor([&] { return choice_on(28); }, kKovTimeout)) << s.Dump();
    } else {
      s.Send("\x1b[8;50;80t");
      EXPECT_TRUE(s.WaitQuiet(300ms));
      EXPECT_TRUE(choice_on(33)) << s.Dump();
    }
    s.Resize(80, 44);
    EXPECT_TRUE(s.WaitFor([&] { return choice_on(30); }, kKovTimeout)) << s.Dump();
    s.Send("n");
    EXPECT_EQ(s.WaitExit(kKovTimeout), 0);
  }
}

// ---------------------------------------------------------------------------
// A data file that is not a file, or never ends

struct EndlessCase {
  const char* name;
  void (*make)(const IssueDir&);
  bool regular;  // read as a data file; else "not found" as when missing
};

const EndlessCase kEndlessCases[] = {
    {"LinkToDevZero",
     [](const IssueDir& d) {
       fs::remove(d / "KOV1.DAT");
       fs::create_symlink("/dev/zero", d / "KOV1.DAT");
     },
     false},
    {"FifoWithoutWriter",
     [](const IssueDir& d) {
       fs::remove(d / "KOV1.DAT");
       mkfifo((d / "KOV1.DAT").c_str(), 0644);
     },
     false},
    {"SparseGigabyteOfZeros",
     [](const IssueDir& d) {
       fs::remove(d / "KOV1.DAT");
       std::ofstream(d / "KOV1.DAT").close();
       fs::resize_file(d / "KOV1.DAT", std::uintmax_t{1} << 30);
     },
     true},
};

void PrintTo(const EndlessCase& c, std::ostream* out) {
  *out << c.name;
}

class EndlessDataTest : public testing::TestWithParam<EndlessCase> {
 protected:
  IssueDir dir_;
};

// The opening question comes at once, and an article answers within a
// moment: its error when the file is none, else whatever its bytes say.
TEST_P(EndlessDataTest, EachEntryAnswersAtOnce) {
  GetParam().make(dir_);
  Session s(KovOptions(dir_));
  ASSERT_TRUE(s.WaitForText("Choice:", 3000ms)) << s.Dump();
  s.Send("y");
  ASSERT_TRUE(Open(s, 1));
  ASSERT_TRUE(ToMenu(s, 4));
  const auto start = Clock::now();
  s.Key("Enter");
  if (GetParam().regular) {
    ASSERT_TRUE(Shows(s, Shown::kArticle, 2000ms));
    EXPECT_LT(Clock::now() - start, 2000ms);
    s.Key("Escape");
  } else {
    ASSERT_TRUE(s.WaitForRowText(1, "ERROR: cannot find article!", 2000ms)) << s.Dump();
  }
  ASSERT_TRUE(Open(s, 4));
  EXPECT_TRUE(LeaveWith(s, 0));
}

INSTANTIATE_TEST_SUITE_P(Data, EndlessDataTest, testing::ValuesIn(kEndlessCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The picture viewer when kov ends by a signal

class OrphanTest : public testing::TestWithParam<int> {
 protected:
  IssueDir dir_;
};

// kov under a shell, as a user starts it: not the leader of its session,
// whose end would hang the picture viewer up anyway. SIGKILL leaves kov no
// handler: the picture viewer learns of its parent's death from the kernel,
// and gives the terminal back (its screen and modes, and the foreground to
// the shell).
TEST_P(OrphanTest, PictureViewerEndsWithKov) {
  const int sig = GetParam();
  // The shell reads a line after kov, and tries again while it cannot (a
  // group out of the terminal's foreground reads nothing), so that it
  // stays and keeps the terminal open whatever kov leaves. It tells kov's
  // status only after that line: told at once, it could land on the picture
  // viewer's screen, which the viewer then takes away with it.
  Session s(ShellScript("cd '" + dir_.path().string() +
                        "' && ./kov; st=$?; until read line; do sleep 0.1; done; "
                        "echo kov-status $st; read line"));
  ASSERT_TRUE(ToMainMenu(s));
  ASSERT_TRUE(ToPicture(s));
  const std::vector<pid_t> kov = Children(s.Pid());
  ASSERT_EQ(kov.size(), 1u);
  const std::vector<pid_t> viewer = Children(kov[0]);
  ASSERT_EQ(viewer.size(), 1u);
  kill(kov[0], sig);
  EXPECT_TRUE(s.WaitFor([&] { return Gone(viewer[0]); }, 3000ms))
      << "the picture viewer outlives kov";
  if (!Gone(viewer[0])) kill(viewer[0], SIGKILL);
  EXPECT_TRUE(s.WaitFor([&] { return !s.AltScreen() && s.MouseMode() == MouseTracking::kNone; }))
      << "the picture viewer's screen or mouse reports are left on\n"
      << s.Dump();
  // The shell has the terminal again: it reads this line and tells kov's end.
  s.Send("\n");
  EXPECT_TRUE(s.WaitForText("kov-status " + std::to_string(128 + sig))) << s.Dump();
  s.Send("\n");
  EXPECT_TRUE(Ended(s, 0));
}

INSTANTIATE_TEST_SUITE_P(Orphan, OrphanTest, testing::Values(SIGTERM, SIGHUP, SIGUSR1, SIGKILL),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// ---------------------------------------------------------------------------
// Signals whose default action ends a program

class TerminatingSignalTest : public testing::TestWithParam<int> {
 protected:
  IssueDir dir_;
};

TEST_P(TerminatingSignalTest, RestoresTheTerminalFirst) {
  Session s(KovOptions(dir_));
  ASSERT_TRUE(ToMainMenu(s));
  s.Signal(GetParam());
  EXPECT_TRUE(Ended(s, 128 + GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Signal, TerminatingSignalTest,
                         testing::Values(SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                                         SIGXCPU, SIGXFSZ, SIGTRAP, SIGSYS, SIGIO, SIGPWR,
                                         SIGSTKFLT),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// ---------------------------------------------------------------------------
// A substitute picture viewer that leaves modes and descriptors behind

// A substitute picture viewer that lists its open descriptors.
constexpr char kListingViewer[] =
    "#!/bin/sh\n"
    "for f in /proc/$$/fd/*; do readlink \"$f\"; done > fds.txt\n";

// One that leaves insert mode, origin mode in a scrolling region, reverse
// screen, the line-drawing set, application cursor keys and keypad on.
constexpr char kRudeViewer[] =
    "#!/bin/sh\n"
    "printf '\\033[4h\\033[?6h\\033[5;10r\\033[?5h\\033(0\\033[?1h\\033='\n"
    "touch done.txt\n";

// At the shell after kov: a line written over a clear screen, its start
// written again. Insert mode, origin mode or the line-drawing set each
// change what row 1 shows.
constexpr char kShellProbe[] = "printf '\\033[2J\\033[Habc\\rZ\\n'";

TEST(SubstitutePictureViewerTest, NoDescriptorOfKovReachesThePictureViewer) {
  IssueDir dir;
  dir.Write("KOV2.DAT", kListingViewer, 0755);
  Session s(KovOptions(dir));
  ASSERT_TRUE(ToMainMenu(s));
  ASSERT_TRUE(ToMenu(s, 2));
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor([&] { return fs::exists(dir / "fds.txt"); }, kKovTimeout));
  ASSERT_TRUE(Open(s, 2));
  const std::string fds = dir.Read("fds.txt");
  EXPECT_EQ(fds.find("KOV1.DAT"), std::string::npos) << fds;
  EXPECT_TRUE(LeaveWith(s, 0));
}

TEST(SubstitutePictureViewerTest, MenuIsRedrawnWholeAndTheShellGetsItsModesBack) {
  IssueDir dir;
  dir.Write("KOV2.DAT", kRudeViewer, 0755);
  Session s(ShellScript("cd '" + dir.path().string() + "' && ./kov; " + kShellProbe));
  ASSERT_TRUE(ToMainMenu(s));
  ASSERT_TRUE(ToMenu(s, 2));
  const Shot menu2 = Snapshot(s);
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor([&] { return fs::exists(dir / "done.txt"); }, kKovTimeout));
  ASSERT_TRUE(Open(s, 2));
  EXPECT_TRUE(s.WaitFor([&] { return Snapshot(s) == menu2; })) << Difference(s, menu2);
  EXPECT_FALSE(s.PrivateMode(5)) << "reverse screen";
  EXPECT_FALSE(s.PrivateMode(6)) << "origin mode";
  EXPECT_FALSE(s.PrivateMode(1)) << "application cursor keys";
  EXPECT_TRUE(LeaveWith(s, 0));
  EXPECT_EQ(s.RowText(1), "Zbc") << s.Dump();
}

// ---------------------------------------------------------------------------
// The picture viewer on its own

// KOV2.DAT showing the issue's small picture; the test answers the probe.
SessionOptions ViewerOptions(const IssueDir& dir, std::vector<std::string> args) {
  SessionOptions o;
  o.path = (dir / "KOV2.DAT").string();
  o.cwd = dir.path().string();
  o.args = std::move(args);
  o.answer_queries = false;
  return o;
}

// The probe's queries are out once the alternate screen is on; the answer
// comes within the picture viewer's wait.
void AnswerProbe(Session& s, std::string_view cell_size_answer) {
  ASSERT_TRUE(s.WaitFor([&] { return s.AltScreen(); })) << s.Dump();
  s.Send(std::string(cell_size_answer) + "\x1b[?62;22c");
}

// A cell size beyond any font: the picture is drawn in a bounded canvas.
TEST(PictureViewerAloneTest, HugeCellSizeIsBounded) {
  IssueDir dir;
  Session s(ViewerOptions(dir, {"-SUPPRESS", "-Q", "-M", "320x200x256", "KOV4.DAT"}));
  AnswerProbe(s, "\x1b[6;99999;99999t");
  ASSERT_TRUE(s.WaitFor([&] { return s.RowText(25).size() > 40; }, kKovTimeout)) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet(300ms, kKovTimeout));
  s.Send("x");
  EXPECT_EQ(s.WaitExit(kKovTimeout), 0) << s.Dump();
  EXPECT_EQ(s.TerminalRestored(), "");
}

// However little memory there is, the picture viewer shows the picture or says it
// has not enough memory and ends with status 1 (or cannot even load, 127),
// never dies of a signal or hangs, and gives the terminal back.
TEST(PictureViewerAloneTest, LittleMemoryIsAnErrorNeverACrash) {
  if (KOV_SANITIZED) GTEST_SKIP() << "the sanitizers reserve more address space than the limits";
  IssueDir dir;
  bool reported = false;
  for (int mb = 7; mb <= 16; ++mb) {
    SCOPED_TRACE(std::to_string(mb) + " MB");
    SessionOptions o = ViewerOptions(dir, {});
    o.path = "prlimit";
    o.args = {"--as=" + std::to_string(mb << 20),
              (dir / "KOV2.DAT").string(),
              "-SUPPRESS",
              "-Q",
              "-M",
              "640x480x256",
              "KOV3.DAT"};
    Session s(o);
    if (s.WaitFor([&] { return s.AltScreen(); }, 2000ms)) s.Send("\x1b[?62;22c");
    if (s.WaitFor([&] { return s.RowText(30).size() > 40; }, 3000ms)) {  // the picture
      ASSERT_TRUE(s.WaitQuiet(300ms, kKovTimeout));
      s.Send("x");
    }
    const int status = s.WaitExit(kKovTimeout);
    EXPECT_TRUE(status == 0 || status == 1 || status == 127) << status << "\n" << s.Dump();
    if (status == 1) {
      EXPECT_TRUE(s.Dump().find("not enough memory") != std::string::npos) << s.Dump();
      reported = true;
    }
    EXPECT_EQ(s.TerminalRestored(), "");
  }
  EXPECT_TRUE(reported) << "no limit was tight enough to test the report";
}

// A file name of control sequences shows as harmless characters.
TEST(PictureViewerAloneTest, StatusLineShowsControlCharactersAsQuestionMarks) {
  IssueDir dir;
  const std::string name = "\x1b]0;pwned\x07\x1b[2J.gif";
  fs::copy_file(dir / "KOV4.DAT", dir / name);
  Session s(ViewerOptions(dir, {"-M", "320x200x256", name}));
  AnswerProbe(s, "");
  ASSERT_TRUE(s.WaitFor([&] { return RowHas(s, 50, "colours"); }, kKovTimeout)) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet(300ms, kKovTimeout));
  EXPECT_EQ(s.Title(), "");
  EXPECT_TRUE(RowHas(s, 50, "?]0;pwned??[2J.gif")) << s.Dump();
  EXPECT_TRUE(s.RowText(25).size() > 40) << "the picture was cleared\n" << s.Dump();
  s.Send("x");
  EXPECT_EQ(s.WaitExit(kKovTimeout), 0);
  EXPECT_EQ(s.TerminalRestored(), "");
}

// ---------------------------------------------------------------------------
// Ctrl-C and Ctrl-Z while the picture shows

// Ctrl-C and Ctrl-\ end kov from the picture as they do from its own
// screens: Ctrl-C with 130, Ctrl-\ as SIGQUIT ends a program.
TEST(PictureKeysTest, CtrlCAndCtrlBackslashEndKovAsAnywhere) {
  for (const auto& [key, status] : {std::pair{"\x03", 130}, {"\x1c", 128 + SIGQUIT}}) {
    SCOPED_TRACE(status);
    IssueDir dir;
    Session s(KovOptions(dir));
    ASSERT_TRUE(ToMainMenu(s));
    ASSERT_TRUE(ToPicture(s));
    s.Send(key);
    EXPECT_TRUE(Ended(s, status));
  }
}

TEST(PictureKeysTest, CtrlZStopsBothAndFgBringsThePictureBack) {
  IssueDir dir;
  Session s(ShellScript("set -m; cd '" + dir.path().string() +
                        "' && ./kov; echo kov-stopped; read line; fg"));
  ASSERT_TRUE(ToMainMenu(s));
  ASSERT_TRUE(ToPicture(s));
  s.Send("\x1a");
  ASSERT_TRUE(s.WaitForText("kov-stopped")) << s.Dump();
  EXPECT_FALSE(s.AltScreen());
  s.Send("\n");
  ASSERT_TRUE(s.WaitFor([&] { return PictureShown(s); }, kKovTimeout)) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet(300ms, kKovTimeout));
  s.Send("x");
  ASSERT_TRUE(Open(s, 2));
  s.Key("Right");
  ASSERT_TRUE(Open(s, 3));
  EXPECT_TRUE(LeaveWith(s, 0));
}

// ---------------------------------------------------------------------------
// Terminals that cannot address the cursor

// A terminfo entry compiled with tic into `dir`; `big` forces the format
// with 32-bit numbers.
void CompileEntry(const fs::path& dir, const std::string& name, bool cup, bool big,
                  const std::string& more = "") {
  const fs::path src = dir / (name + ".src");
  std::ofstream(src) << name << "|kov test terminal,\n\tcols#80, lines#50,"
                     << (big ? " colors#0x1000000," : " colors#8,")
                     << (cup ? " cup=\\E[%i%p1%d;%p2%dH," : "") << " clear=\\E[H\\E[2J," << more
                     << "\n";
  ASSERT_EQ(std::system(("tic -o '" + dir.string() + "' '" + src.string() + "'").c_str()), 0);
}

// The format of a compiled entry: its magic number.
int Magic(const fs::path& dir, const std::string& name) {
  for (const auto& sub : {std::string(1, name[0]), std::string("6e")}) {
    std::ifstream in(dir / sub / name, std::ios::binary);
    unsigned char m[2] = {};
    if (in.read(reinterpret_cast<char*>(m), 2)) return m[0] | m[1] << 8;
  }
  return 0;
}

struct TermCase {
  const char* name;
  std::optional<std::string> term;  // none: unset
  bool compiled, cup, big;          // an entry of our own
  bool runs;
};

const TermCase kTermCases[] = {
    // name, TERM, compiled entry: cup, 32-bit; kov runs
    {"Dumb", "dumb", false, false, false, false},
    {"Unset", std::nullopt, false, false, false, false},
    {"Empty", "", false, false, false, false},
    {"NoCupEntry", "kovnocup", true, false, false, false},
    {"NoCupEntry32Bit", "kovnocup", true, false, true, false},
    {"CupEntry", "kovcup", true, true, false, true},
    {"CupEntry32Bit", "kovcup", true, true, true, true},
    {"NoEntryAtAll", "kov-no-such-terminal", false, false, false, true},
};

void PrintTo(const TermCase& c, std::ostream* out) {
  *out << c.name;
}

class TermTest : public testing::TestWithParam<TermCase> {
 protected:
  IssueDir dir_;
};

TEST_P(TermTest, NeedsCursorAddressing) {
  const TermCase& c = GetParam();
  SessionOptions o = KovOptions(dir_);
  if (c.compiled) {
    const fs::path db = dir_ / "terminfo";
    fs::create_directory(db);
    CompileEntry(db, *c.term, c.cup, c.big);
    ASSERT_EQ(Magic(db, *c.term), c.big ? 01036 : 0432);
    o.env["TERMINFO"] = db.string();
  }
  if (c.term && c.term->empty()) {
    o.env["TERM"] = "";
  } else {
    o.term = c.term.value_or("");
  }
  Session s(o);
  if (c.runs) {
    ASSERT_TRUE(s.WaitForText("Choice:", kKovTimeout)) << s.Dump();
    s.Send("n");
    EXPECT_TRUE(Ended(s, 0));
    return;
  }
  EXPECT_TRUE(Ended(s, 1));
  EXPECT_TRUE(RowHas(s, 1, "kov: ")) << s.Dump();
  EXPECT_TRUE(RowHas(s, 1, "cursor")) << s.Dump();
  EXPECT_EQ(s.RowText(2), "") << "more than one line\n" << s.Dump();
}

INSTANTIATE_TEST_SUITE_P(Term, TermTest, testing::ValuesIn(kTermCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A terminal description that is a FIFO nobody writes (or a folder) is no
// entry: kov neither waits on it nor reads it, and starts as for a TERM
// without one.
TEST(TermEntryTest, AnEntryThatIsNoRegularFileIsNone) {
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "a FIFO" : "a folder");
    IssueDir dir;
    const fs::path letter = dir / "terminfo" / "k";
    fs::create_directories(letter);
    if (fifo) {
      ASSERT_EQ(mkfifo((letter / "kovfifo").c_str(), 0600), 0);
    } else {
      fs::create_directory(letter / "kovfifo");
    }
    SessionOptions o = KovOptions(dir);
    o.env["TERMINFO"] = (dir / "terminfo").string();
    o.term = "kovfifo";
    Session s(o);
    ASSERT_TRUE(s.WaitForText("Choice:", kKovTimeout)) << s.Dump();
    s.Send("n");
    EXPECT_TRUE(Ended(s, 0));
  }
}

// Runs of one cell go out as ECMA-48's REP only to a terminal that has
// named itself (XTVERSION) as repeating any character, never for TERM's
// entry alone nor through a multiplexer, and the screen is the same either
// way. xterm's name also brings 24-bit colour where TERM and COLORTERM say
// less, as its XTERM_VERSION does outside a multiplexer.
TEST(RepeatTest, OnlyWhereTheTerminalNamesItselfAndTheScreenIsTheSame) {
  struct Case {
    const char* name;
    const char* term;
    const char* colorterm;
    const char* xtversion;  // the terminal's answer, none when empty
    std::map<std::string, std::string> env;
    bool repeats;
    bool direct;  // 24-bit colour goes out
  };
  const Case cases[] = {
      {"xterm's entry, which has rep", "xterm-256color", "truecolor", "", {}, false, true},
      {"xterm 379", "xterm", "", "XTerm(379)", {}, true, true},
      {"an xterm not seen", "xterm", "", "XTerm(378)", {}, false, false},
      {"tmux", "xterm-256color", "truecolor", "tmux 3.3a", {}, false, true},
      {"xterm's name inside tmux",
       "xterm",
       "",
       "XTerm(379)",
       {{"TMUX", "/tmp/t,1,0"}},
       false,
       false},
      {"XTERM_VERSION", "xterm", "", "", {{"XTERM_VERSION", "XTerm(379)"}}, false, true},
      {"XTERM_VERSION inside screen",
       "xterm",
       "",
       "",
       {{"XTERM_VERSION", "XTerm(379)"}, {"STY", "1.x"}},
       false,
       false},
  };
  IssueDir dir;
  const std::regex rep("\x1b\\[[0-9]*b");
  std::optional<Shot> first;
  for (const Case& c : cases) {
    SessionOptions o = KovOptions(dir);
    o.term = c.term;
    o.colorterm = c.colorterm;
    o.xtversion = c.xtversion;
    o.env.insert(c.env.begin(), c.env.end());
    o.keep_output = true;
    Session s(o);
    ASSERT_TRUE(ToMainMenu(s)) << c.name;
    ASSERT_TRUE(s.WaitQuiet(300ms));
    EXPECT_EQ(std::regex_search(s.Output(), rep), c.repeats) << c.name;
    EXPECT_EQ(s.Output().find("38;2;") != std::string::npos, c.direct) << c.name;
    const Shot shot = Snapshot(s);
    if (first) {
      EXPECT_TRUE(shot == *first) << c.name << Difference(s, *first);
    } else {
      first = shot;
    }
    s.Key("Escape");
  }
}

// ---------------------------------------------------------------------------
// Locales whose character set is not UTF-8

// The screen as it shows under `locale` (variables set; LANG alone when
// `lang_only`), at the opening question and at the main menu.
std::vector<Shot> ShotsUnder(const IssueDir& dir, const std::map<std::string, std::string>& env) {
  SessionOptions o = KovOptions(dir);
  o.unset_env = {"LANG", "LC_ALL", "LC_CTYPE", "LANGUAGE"};
  for (const auto& [k, v] : env) {
    o.env[k] = v;
    std::erase(o.unset_env, k);
  }
  Session s(o);
  std::vector<Shot> shots;
  EXPECT_TRUE(s.WaitForText("Choice:", kKovTimeout)) << s.Dump();
  EXPECT_TRUE(Settles(s));
  shots.push_back(Snapshot(s));
  s.Send("y");
  EXPECT_TRUE(Open(s, 1));
  shots.push_back(Snapshot(s));
  EXPECT_TRUE(LeaveWith(s, 0));
  return shots;
}

// A snapshot cell's text and the rest ("text fg/bg").
std::pair<std::string, std::string> SplitCell(const std::string& cell) {
  const auto slash = cell.find('/');
  if (slash == std::string::npos) return {cell, ""};  // the pulsing prompt: text alone
  const auto space = cell.rfind(' ', slash);
  return {cell.substr(0, space), cell.substr(space)};
}

// The first code point of a UTF-8 text.
char32_t FirstCodePoint(const std::string& t) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(t[i]); };
  if (t.empty()) return U' ';
  if (b(0) < 0x80) return b(0);
  if (b(0) < 0xE0) return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
  if (b(0) < 0xF0) return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
  return (b(0) & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F);
}

struct LocaleCase {
  const char* name;
  std::map<std::string, std::string> env;
};

const LocaleCase kLocaleCases[] = {
    {"LangC", {{"LANG", "C"}}},
    {"LcAllPosix", {{"LANG", "C.UTF-8"}, {"LC_ALL", "POSIX"}}},
    {"Latin1", {{"LC_CTYPE", "en_US.ISO-8859-1"}}},
    {"NothingSet", {}},
};

void PrintTo(const LocaleCase& c, std::ostream* out) {
  *out << c.name;
}

class LocaleTest : public testing::TestWithParam<LocaleCase> {};

// Cell by cell: the same colours, the same ASCII, and for every other glyph
// its ASCII stand-in, so that the layout holds.
TEST_P(LocaleTest, GlyphsGoOutAsTheirAsciiStandIns) {
  IssueDir dir;
  const std::vector<Shot> utf8 = ShotsUnder(dir, {{"LANG", "C.UTF-8"}});
  const std::vector<Shot> ascii = ShotsUnder(dir, GetParam().env);
  ASSERT_EQ(utf8.size(), ascii.size());
  int glyphs = 0;
  for (std::size_t shot = 0; shot < utf8.size(); ++shot) {
    ASSERT_EQ(utf8[shot].size(), ascii[shot].size());
    for (std::size_t i = 0; i < utf8[shot].size(); ++i) {
      const auto [u_text, u_rest] = SplitCell(utf8[shot][i]);
      const auto [a_text, a_rest] = SplitCell(ascii[shot][i]);
      const char32_t cp = FirstCodePoint(u_text);
      const std::optional<std::uint8_t> byte = Cp437FromUnicode(cp);
      ASSERT_TRUE(byte.has_value()) << "cell " << i << ": " << u_text;
      const std::string want(1, cp < 0x80 ? static_cast<char>(cp) : Cp437Ascii(*byte));
      glyphs += cp >= 0x80;
      ASSERT_EQ(a_text, want) << "shot " << shot << ", cell " << i << " (" << u_text << ")";
      if (u_text != " ") {
        ASSERT_EQ(a_rest, u_rest) << "shot " << shot << ", cell " << i;
      }
    }
  }
  EXPECT_GT(glyphs, 100) << "the screens hold few glyphs to compare";
}

INSTANTIATE_TEST_SUITE_P(Locale, LocaleTest, testing::ValuesIn(kLocaleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Ctrl-L, and the size notice

TEST(RepaintTest, CtrlLAtTheMainMenuRepaintsForeignOutput) {
  IssueDir dir;
  Session s(KovOptions(dir));
  ASSERT_TRUE(ToMainMenu(s));
  const Shot menu = Snapshot(s);
  ForeignOutput(s, "\x1b[0m\x1b[20;5HBroadcast message from root\r\n\x1b[2;1H\x1b[K");
  ASSERT_TRUE(s.WaitForText("Broadcast message")) << s.Dump();
  s.Send("\x0c");
  EXPECT_TRUE(s.WaitFor([&] { return Snapshot(s) == menu; })) << Difference(s, menu);
  s.Key("Right");
  ASSERT_TRUE(Open(s, 2));
  EXPECT_TRUE(LeaveWith(s, 0));
}

struct NoticeCase {
  int cols, rows;
};

void PrintTo(const NoticeCase& c, std::ostream* out) {
  *out << c.cols << "x" << c.rows;
}

class NoticeTest : public testing::TestWithParam<NoticeCase> {};

// Every word of the notice whole, in order, within the width.
TEST_P(NoticeTest, WrapsBetweenWords) {
  const auto [cols, rows] = GetParam();
  IssueDir dir;
  Session s(KovOptions(dir));
  ASSERT_TRUE(ToMainMenu(s));
  s.Resize(cols, rows);
  ASSERT_TRUE(s.WaitForText("Needed:")) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet(300ms));
  const std::string want = "Needed: 80 x 50 This terminal: " + std::to_string(cols) + " x " +
                           std::to_string(rows) + " Please make it wider.";
  std::string got;
  for (int row = 1; row <= s.Rows(); ++row) {
    const std::string text = s.RowText(row);
    if (text.empty()) continue;
    EXPECT_EQ(text.front() == ' ' || text.back() == ' ', false) << "row " << row;
    got += (got.empty() ? "" : " ") + text;
  }
  EXPECT_EQ(got, want) << s.Dump();
  s.Resize(80, 50);
  ASSERT_TRUE(Open(s, 1));
  EXPECT_TRUE(LeaveWith(s, 0));
}

INSTANTIATE_TEST_SUITE_P(Notice, NoticeTest,
                         testing::Values(NoticeCase{20, 5}, NoticeCase{10, 12}, NoticeCase{15, 9}),
                         [](const auto& info) {
                           return std::to_string(info.param.cols) + "x" +
                                  std::to_string(info.param.rows);
                         });

}  // namespace
}  // namespace kov::e2e
