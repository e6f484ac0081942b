// The picture viewer on a pseudo-terminal (the end-to-end harness), with the test
// answering its queries as a terminal would: it draws in the mode the
// answers call for, leaves on a key or a click, and on every way out,
// signals included, gives the terminal back as it found it, as libvterm
// and the pty's settings show.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/e2e/harness.h"
#include "tests/picview/run.h"

namespace kov::picview {
namespace {

using e2e::MouseTracking;
using e2e::Session;
using std::chrono::milliseconds;
constexpr milliseconds kPatience{10000};

const std::vector<std::string> kArtCommand = {"-SUPPRESS", "-Q", "-M", "320x200x256", "KOV4.DAT"};

// The picture viewer in the issue folder on a cols x rows pty of xpixel x ypixel,
// which answers nothing by itself: the test plays the terminal.
e2e::SessionOptions ViewerOn(int cols, int rows, int xpixel, int ypixel) {
  e2e::SessionOptions o;
  o.path = test::ViewerPath();
  o.args = kArtCommand;
  o.cwd = test::IssueDir();
  o.colorterm = "";
  o.cols = cols;
  o.rows = rows;
  o.xpixel = xpixel;
  o.ypixel = ypixel;
  o.answer_queries = false;
  o.keep_output = true;
  return o;
}

bool OutputHolds(Session& s, const std::string& needle) {
  return s.WaitFor([&] { return s.Output().find(needle) != std::string::npos; }, kPatience);
}

// Answers the probe with `answer` (nothing when empty) and waits until the
// picture is being drawn as `drawn` shows.
void StartShowing(Session& s, const std::string& answer, const std::string& drawn) {
  ASSERT_TRUE(OutputHolds(s, "\x1b[c")) << "no probe";
  if (!answer.empty()) s.Send(answer);
  ASSERT_TRUE(OutputHolds(s, drawn)) << "not drawn as expected";
  EXPECT_TRUE(s.AltScreen());
  EXPECT_FALSE(s.CursorVisible());
  EXPECT_EQ(s.MouseMode(), MouseTracking::kClick);
  EXPECT_EQ(s.Termios().c_lflag & (ICANON | ECHO), 0u) << "not in raw mode";
}

struct ShowCase {
  const char* name;
  std::string answer;                   // the terminal's answer to the probe
  std::string drawn;                    // what the drawing holds in that mode
  std::string leave;                    // what the picture viewer then sends
  const char* term = "xterm-256color";  // kitty's own TERM lets the kitty query out
};

const ShowCase kShowCases[] = {
    {"SixelByDa1", "\x1b[?62;4;22c", "\x1bP", "q"},
    {"KittyByItsAnswer", "\x1b_Gi=31;OK\x1b\\\x1b[?62;22c", "\x1b_Ga=T", "\x1b[<0;5;5M\x1b[<0;5;5m",
     "xterm-kitty"},
    {"SymbolsWhenNothingAnswers", "", "\xe2\x96", "\x1b"},  // Escape, after its timeout
    {"SymbolsWithoutSixel", "\x1b[?62;22c", "\xe2\x96", "\x1b[<2;70;3M"},
};

TEST(PicViewTerminalTest, DrawsThenLeavesOnRequest) {
  for (const ShowCase& c : kShowCases) {
    SCOPED_TRACE(c.name);
    e2e::SessionOptions o = ViewerOn(80, 24, 640, 384);
    o.term = c.term;
    Session s(o);
    StartShowing(s, c.answer, c.drawn);
    s.Send(c.leave);
    EXPECT_EQ(s.WaitExit(kPatience), 0);
    EXPECT_EQ(s.TerminalRestored(), "");
  }
}

// Nothing that is not a request ends the showing: a release, the wheel, a
// late answer to the probe; a new window size draws the picture anew.
TEST(PicViewTerminalTest, StaysForNoiseAndRedrawsOnResize) {
  Session s(ViewerOn(80, 24, 0, 0));
  StartShowing(s, "\x1b[?62c", "\xe2\x96");
  s.Send("\x1b[<0;5;5m\x1b[<64;5;5M\x1b[?62;4c\x1b_Gi=31;OK\x1b\\");
  std::this_thread::sleep_for(milliseconds(400));
  EXPECT_FALSE(s.Exited()) << "left on noise";
  const std::size_t drawn = s.Output().size();
  s.Resize(100, 30);
  // The last row of a 4:3 picture on 100x30 cells of 8x16 pixels.
  EXPECT_TRUE(OutputHolds(s, "\x1b[30;11H")) << "no redraw at 100x30";
  EXPECT_GT(s.Output().size(), drawn);
  s.Send(" ");
  EXPECT_EQ(s.WaitExit(kPatience), 0);
  EXPECT_EQ(s.TerminalRestored(), "");
}

TEST(PicViewTerminalTest, GivesTheTerminalBackWhenKilled) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    Session s(ViewerOn(80, 24, 640, 384));
    StartShowing(s, "\x1b[?62;4c", "\x1bP");
    s.Signal(sig);
    s.WaitExit(kPatience);
    const int status = s.WaitStatus();
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(s.TerminalRestored(), "");
  }
}

}  // namespace
}  // namespace kov::picview
