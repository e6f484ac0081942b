// The viewer on a pseudo-terminal, with the test answering its queries as a
// terminal would: it draws in the mode the answers call for, leaves on a
// key or a click, and on every way out, signals included, gives the
// terminal back as it found it. libvterm reads the output to tell which
// modes the viewer left set.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <vterm.h>

#include <chrono>
#include <string>

#include "tests/picview/harness.h"
#include "tests/vterm/terminal.h"

namespace kov::picview {
namespace {

using std::chrono::milliseconds;
constexpr milliseconds kPatience{10000};

const std::vector<std::string> kArtCommand = {"-SUPPRESS", "-Q", "-M", "320x200x256", "KOV4.DAT"};

// The modes that an output stream leaves set, as a terminal sees them.
struct Modes {
  bool altscreen = false;
  bool cursor_visible = true;
  int mouse = VTERM_PROP_MOUSE_NONE;
};

int OnProp(VTermProp prop, VTermValue* val, void* user) {
  Modes& m = *static_cast<Modes*>(user);
  if (prop == VTERM_PROP_ALTSCREEN) m.altscreen = val->boolean;
  if (prop == VTERM_PROP_CURSORVISIBLE) m.cursor_visible = val->boolean;
  if (prop == VTERM_PROP_MOUSE) m.mouse = val->number;
  return 1;
}

// The screen layer, not the bare state: libvterm 0.1's state alone
// crashes on long APC strings such as kitty image data.
Modes ModesAfter(const std::string& output) {
  Modes m;
  VTermScreenCallbacks callbacks = {};
  callbacks.settermprop = OnProp;
  vt::TermSetup setup;
  setup.altscreen = true;
  setup.callbacks = &callbacks;
  setup.user = &m;
  const vt::Term term = vt::NewTerm(24, 80, setup);
  vterm_input_write(term.get(), output.data(), output.size());
  return m;
}

void ExpectTerminalGivenBack(const test::PtyViewer& v) {
  Modes m = ModesAfter(v.output());
  EXPECT_FALSE(m.altscreen);
  EXPECT_TRUE(m.cursor_visible);
  EXPECT_EQ(m.mouse, VTERM_PROP_MOUSE_NONE);
  struct termios now = v.Now();
  EXPECT_EQ(now.c_iflag, v.before().c_iflag);
  EXPECT_EQ(now.c_oflag, v.before().c_oflag);
  EXPECT_EQ(now.c_lflag, v.before().c_lflag);
  EXPECT_EQ(now.c_cflag, v.before().c_cflag);
  EXPECT_EQ(now.c_cc[VMIN], v.before().c_cc[VMIN]);
  EXPECT_EQ(now.c_cc[VTIME], v.before().c_cc[VTIME]);
}

// Starts the viewer, answers its probe with `answer` (nothing when empty),
// and waits until the picture is being drawn as `drawn` shows.
void StartShowing(test::PtyViewer& v, const std::string& answer, const std::string& drawn) {
  ASSERT_TRUE(v.ReadUntil("\x1b[c", kPatience)) << "no probe";
  if (!answer.empty()) v.Send(answer);
  ASSERT_TRUE(v.ReadUntil(drawn, kPatience)) << "not drawn as expected";
  Modes m = ModesAfter(v.output());
  EXPECT_TRUE(m.altscreen);
  EXPECT_FALSE(m.cursor_visible);
  EXPECT_EQ(m.mouse, VTERM_PROP_MOUSE_CLICK);
  EXPECT_EQ(v.Now().c_lflag & (ICANON | ECHO), 0u) << "not in raw mode";
}

struct ShowCase {
  const char* name;
  std::string answer;  // the terminal's answer to the probe
  std::string drawn;   // what the drawing holds in that mode
  std::string leave;   // what the reader then sends
};

const ShowCase kShowCases[] = {
    {"SixelByDa1", "\x1b[?62;4;22c", "\x1bP", "q"},
    {"KittyByItsAnswer", "\x1b_Gi=31;OK\x1b\\\x1b[?62;22c", "\x1b_Ga=T",
     "\x1b[<0;5;5M\x1b[<0;5;5m"},
    {"SymbolsWhenNothingAnswers", "", "\xe2\x96", "\x1b"},  // Escape, after its timeout
    {"SymbolsWithoutSixel", "\x1b[?62;22c", "\xe2\x96", "\x1b[<2;70;3M"},
};

void ShowAndLeave(const ShowCase& c) {
  test::PtyViewer v(kArtCommand, 80, 24, 640, 384);
  StartShowing(v, c.answer, c.drawn);
  v.Send(c.leave);
  int status = v.Wait(kPatience);
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ExpectTerminalGivenBack(v);
}

TEST(PicViewTerminalTest, DrawsThenLeavesOnRequest) {
  for (const ShowCase& c : kShowCases) {
    SCOPED_TRACE(c.name);
    ShowAndLeave(c);
  }
}

// Nothing that is not a request ends the showing: a release, the wheel, a
// late answer to the probe; a new window size draws the picture anew.
TEST(PicViewTerminalTest, StaysForNoiseAndRedrawsOnResize) {
  test::PtyViewer v(kArtCommand, 80, 24, 0, 0);
  StartShowing(v, "\x1b[?62c", "\xe2\x96");
  v.Send("\x1b[<0;5;5m\x1b[<64;5;5M\x1b[?62;4c\x1b_Gi=31;OK\x1b\\");
  EXPECT_EQ(v.Wait(milliseconds(400)), -1) << "left on noise";
  std::size_t drawn = v.output().size();
  v.Resize(100, 30);
  // The last row of a 4:3 picture on 100x30 cells of 8x16 pixels.
  EXPECT_TRUE(v.ReadUntil("\x1b[30;11H", kPatience)) << "no redraw at 100x30";
  EXPECT_GT(v.output().size(), drawn);
  v.Send(" ");
  int status = v.Wait(kPatience);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

void ShowAndSignal(int sig) {
  test::PtyViewer v(kArtCommand, 80, 24, 640, 384);
  StartShowing(v, "\x1b[?62;4c", "\x1bP");
  v.Signal(sig);
  int status = v.Wait(kPatience);
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), sig);
  ExpectTerminalGivenBack(v);
}

TEST(PicViewTerminalTest, GivesTheTerminalBackWhenKilled) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    ShowAndSignal(sig);
  }
}

}  // namespace
}  // namespace kov::picview
