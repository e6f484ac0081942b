// The console semantics the program relies on, on the scripted backend.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "dos/conio.h"
#include "dos/keys.h"
#include "dos/test_backend.h"
#include "dos/textscreen.h"
#include "screen_support.h"

namespace kov {
namespace {

using std::chrono::milliseconds;

using testing_support::Text;

class ConsoleTest : public testing::Test {
 protected:
  TestConsole console_;
  TestBackend& backend() { return console_.backend(); }
};

TEST_F(ConsoleTest, CprintfIsWindowRelativeAndWrapsAtTheWindowEdge) {
  textmode(C80);
  window(10, 5, 14, 7);
  textcolor(14);
  textbackground(1);
  gotoxy(4, 1);
  cprintf("%s", "abcd");
  EXPECT_EQ(Text(5, 10, 14), "   ab");
  EXPECT_EQ(Text(6, 10, 14), "cd   ");
  EXPECT_EQ(Screen().At(13, 5), MakeCell('a', 0x1E));
  EXPECT_EQ(wherex(), 3);
  EXPECT_EQ(wherey(), 2);
  gotoxy(6, 1);  // outside the window: ignored
  EXPECT_EQ(wherex(), 3);
  EXPECT_EQ(Text(5, 1, 9), "         ");
}

TEST_F(ConsoleTest, WritingTheBottomRightCellScrollsTheWindow) {
  textmode(C80);
  window(1, 1, 3, 2);
  cprintf("abc");
  cprintf("de");
  EXPECT_EQ(Text(1, 1, 3), "abc");
  cprintf("f");
  EXPECT_EQ(Text(1, 1, 3), "def");
  EXPECT_EQ(Text(2, 1, 3), "   ");
  EXPECT_EQ(Text(1, 4, 6), "   ");  // outside the window nothing moves
}

TEST_F(ConsoleTest, NewlineInConsoleOutputKeepsTheColumn) {
  textmode(C80);
  gotoxy(5, 2);
  cprintf("x\ny\rz");
  EXPECT_EQ(Text(2, 5, 6), "x ");
  EXPECT_EQ(Text(3, 1, 7), "z    y ");
}

TEST_F(ConsoleTest, NewlineOnStandardOutputIsCarriageReturnAndLineFeed) {
  textmode(C80);
  gotoxy(5, 2);
  std::printf("x\ny");
  EXPECT_EQ(Text(2, 5, 5), "x");
  EXPECT_EQ(Text(3, 1, 1), "y");
}

TEST_F(ConsoleTest, StandardOutputIgnoresTheWindowAndScrollsTheWholeScreen) {
  textmode(C4350);
  window(20, 20, 30, 25);
  gotoxy(1, 1);
  std::printf("A");
  EXPECT_EQ(CellChar(Screen().At(20, 20)), 'A');
  window(1, 1, 80, 50);
  gotoxy(1, 25);
  for (int i = 0; i < 25; ++i) std::fputc('\n', stdout);
  EXPECT_EQ(Screen().cursor_row, 50);
  EXPECT_EQ(CellChar(Screen().At(20, 20)), 'A');  // no scroll yet
  std::fputc('\n', stdout);
  EXPECT_EQ(CellChar(Screen().At(20, 19)), 'A');
}

TEST_F(ConsoleTest, ClrscrFillsTheWindowInTheCurrentColours) {
  textmode(C80);
  window(2, 2, 3, 3);
  textbackground(7);
  textcolor(0);
  clrscr();
  EXPECT_EQ(Screen().At(2, 2), MakeCell(' ', 0x70));
  EXPECT_EQ(Screen().At(3, 3), MakeCell(' ', 0x70));
  EXPECT_EQ(Screen().At(4, 3), kBlankCell);
  EXPECT_EQ(wherex(), 1);
  EXPECT_EQ(Screen().cursor_col, 2);
}

TEST_F(ConsoleTest, TextmodeClearsAndResetsTheWindow) {
  textmode(C80);
  window(5, 5, 10, 10);
  textbackground(4);
  clrscr();
  textmode(C4350);
  EXPECT_EQ(Screen().rows, 50);
  EXPECT_EQ(Screen().window, (Window{1, 1, 80, 50}));
  EXPECT_EQ(Screen().At(5, 5), kBlankCell);
}

TEST_F(ConsoleTest, InvalidWindowIsIgnored) {
  textmode(C80);
  window(5, 5, 10, 10);
  window(0, 1, 10, 10);
  window(5, 5, 81, 10);
  window(5, 20, 10, 26);
  window(6, 5, 5, 10);
  EXPECT_EQ(Screen().window, (Window{5, 5, 10, 10}));
}

TEST_F(ConsoleTest, ControlBytesOtherThanTheFourAreGlyphs) {
  textmode(C80);
  cprintf(
      "a\x07"
      "b\x08"
      "c%c%c",
      0x1B, 0x01);
  EXPECT_EQ(Text(1, 1, 4), "ac\x1B\x01");
}

TEST_F(ConsoleTest, BlinkAndBrightColoursFormTheAttribute) {
  textmode(C80);
  textcolor(140);
  textbackground(0);
  cprintf("E");
  EXPECT_EQ(CellAttr(Screen().At(1, 1)), 0x8C);
  textcolor(15);
  cprintf("F");
  EXPECT_EQ(CellAttr(Screen().At(2, 1)), 0x0F);
}

TEST_F(ConsoleTest, StandardOutputKeepsItsOwnColour) {
  textmode(C80);
  textcolor(12);
  std::printf("\033[32mA");
  cprintf("B");
  std::printf("C");
  EXPECT_EQ(CellAttr(Screen().At(1, 1)), 0x02);
  EXPECT_EQ(CellAttr(Screen().At(2, 1)), 0x0C);
  EXPECT_EQ(CellAttr(Screen().At(3, 1)), 0x02);
}

TEST_F(ConsoleTest, VideoMemoryIsTheScreen) {
  textmode(C4350);
  VideoMemory()[49 * 80 + 79] = MakeCell('Z', 0x4E);
  EXPECT_EQ(Screen().At(80, 50), MakeCell('Z', 0x4E));
}

TEST_F(ConsoleTest, StandardOutputIsPacedShortWritesAreFree) {
  textmode(C80);
  std::printf("Y");
  std::printf("\033[0;m");
  EXPECT_EQ(backend().Now(), Duration{0});
  const std::string page(4800, 'x');
  std::fputs(page.c_str(), stdout);
  const auto ms = std::chrono::duration_cast<milliseconds>(backend().Now()).count();
  EXPECT_GE(ms, 980);
  EXPECT_LE(ms, 1010);
}

TEST_F(ConsoleTest, DelayRunsOnTheVirtualClock) {
  delay(1000);
  delay(8);
  EXPECT_EQ(backend().Now(), milliseconds(1008));
}

TEST_F(ConsoleTest, ExtendedKeysArriveAsTwoCodes) {
  backend().ExtKey(milliseconds(5), kScanUp);
  backend().Key(milliseconds(6), 'y');
  EXPECT_EQ(getch(), 0);
  EXPECT_EQ(getch(), kScanUp);
  EXPECT_EQ(getch(), 'y');
  EXPECT_EQ(backend().Now(), milliseconds(6));
  EXPECT_THROW(getch(), ScriptEnd);
}

TEST_F(ConsoleTest, KbhitSeesKeysOnlyWhenTheyAreDue) {
  backend().Key(milliseconds(100), 'a');
  cprintf("drawing");
  EXPECT_FALSE(kbhit());  // something was drawn: no waiting
  EXPECT_EQ(backend().Now(), Duration{0});
  while (!kbhit()) {  // nothing drawn since: the spinning loop lets time pass
  }
  EXPECT_EQ(backend().Now(), milliseconds(100));
  EXPECT_EQ(backend().idle_polls, 20);
  EXPECT_EQ(getch(), 'a');
}

// Loops that wait with delay between their checks are never held up by a
// poll, so their stated waits add up exactly, whatever they poll.
TEST_F(ConsoleTest, PollsNeverLengthenADelay) {
  backend().Key(std::chrono::seconds(5), 'a');
  for (int i = 0; i < 10; ++i) {
    PollInput();  // a mouse status read
    if (kbhit()) break;
    PollInput();
    delay(100);
  }
  EXPECT_EQ(backend().Now(), milliseconds(1000));
  EXPECT_EQ(backend().idle_polls, 0);
  EXPECT_EQ(PendingKeys(), 0);
}

// A loop that polls only the mouse (a drag) while a key waits unread is
// idle: time passes. One that reads keys is busy with them: it does not.
TEST_F(ConsoleTest, AnUnreadKeyDoesNotStopIdling) {
  backend().Key(milliseconds(1), 'a');
  backend().Key(milliseconds(2), 'b');
  backend().Mouse(milliseconds(500), 0, 0, 0);
  while (PendingKeys() < 2) PollInput();
  const Duration before = backend().Now();
  PollInput();
  PollInput();
  EXPECT_GT(backend().Now(), before);
  getch();
  const Duration busy = backend().Now();
  PollInput();
  EXPECT_EQ(backend().Now(), busy);
}

// The key queue, as the PC's keyboard buffer: 15 keys at most; a moving
// key is dropped when two of the same wait, or, where the terminal marks
// repeats, when it is a repeat and one of the same waits.
TEST_F(ConsoleTest, KeyQueueKeepsFifteenAndDropsRepeatsOfWaitingMovingKeys) {
  constexpr int kDown = kScanDown, kUp = kScanUp, kF1 = kScanF1;
  constexpr KeyPress kUnmarked = KeyPress::kUnmarked;
  struct Case {
    const char* name;
    std::vector<int> steps;  // a plain code, -scan for an extended key, 0 reads a code
    KeyPress press;          // what the terminal says of each key
    std::vector<int> read;   // every code left to read afterwards
  };
  const Case cases[] = {
      // name, keys and reads, how they are marked, the codes then waiting
      {"fifteen plain keys",
       {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p'},
       kUnmarked,
       {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o'}},
      {"an extended key counts as one",
       {-kDown, -kUp, -kDown, -kUp, -kDown, -kUp, -kDown, -kUp, -kDown, -kUp, -kDown, -kUp, -kDown,
        -kUp, -kDown, -kUp},
       KeyPress::kPress,
       {0,   kDown, 0,     kUp, 0,   kDown, 0,     kUp, 0,   kDown, 0,     kUp, 0,   kDown, 0,
        kUp, 0,     kDown, 0,   kUp, 0,     kDown, 0,   kUp, 0,     kDown, 0,   kUp, 0,     kDown}},
      {"a held arrow waits twice",
       {-kDown, -kDown, -kDown, -kDown},
       kUnmarked,
       {0, kDown, 0, kDown}},
      {"two of the same wait apart",
       {-kDown, -kUp, -kDown, -kDown},
       kUnmarked,
       {0, kDown, 0, kUp, 0, kDown}},
      {"a key being read does not count",
       {-kDown, 0, -kDown, -kDown, -kDown},
       kUnmarked,
       {kDown, 0, kDown, 0, kDown}},
      {"a marked repeat waits once", {-kDown, -kDown, -kDown}, KeyPress::kRepeat, {0, kDown}},
      {"marked presses all wait",
       {-kDown, -kDown, -kDown, -kDown},
       KeyPress::kPress,
       {0, kDown, 0, kDown, 0, kDown, 0, kDown}},
      {"plain keys repeat", {'x', 'x', 'x'}, KeyPress::kRepeat, {'x', 'x', 'x'}},
      {"other extended keys repeat", {-kF1, -kF1, -kF1}, kUnmarked, {0, kF1, 0, kF1, 0, kF1}},
  };
  for (const Case& c : cases) {
    ResetConsole();
    for (int step : c.steps) {
      if (step == 0) {
        getch();
      } else if (step < 0) {
        DeliverKey(0, c.press);
        DeliverKey(static_cast<std::uint8_t>(-step), c.press);
      } else {
        DeliverKey(static_cast<std::uint8_t>(step), c.press);
      }
    }
    std::vector<int> read;
    while (PendingKeys() > 0) read.push_back(getch());
    EXPECT_EQ(read, c.read) << c.name;
  }
}

// A key that arrives in the same poll as a mouse report shows at the next
// kbhit: a loop that reads the mouse first then sees the report first.
TEST_F(ConsoleTest, AKeyBehindAMouseReportWaitsForTheNextKbhit) {
  backend().Mouse(milliseconds(0), 80, 80, 0);
  backend().Key(milliseconds(0), 'a');
  EXPECT_FALSE(kbhit());
  EXPECT_TRUE(kbhit());
  EXPECT_EQ(getch(), 'a');
  backend().Key(milliseconds(1), 'b');
  while (!kbhit()) {
  }
  EXPECT_EQ(getch(), 'b');
}

TEST_F(ConsoleTest, SpawnlPassesTheArgumentVector) {
  backend().spawn_result = 3;
  EXPECT_EQ(spawnl(P_WAIT, "KOV2.DAT", "KOV2.DAT", "-Q", "X", nullptr), 3);
  ASSERT_EQ(backend().spawned.size(), 1u);
  EXPECT_EQ(backend().spawned[0], (std::vector<std::string>{"KOV2.DAT", "KOV2.DAT", "-Q", "X"}));
  EXPECT_EQ(farcoreleft(), backend().far_free);
  EXPECT_EQ(coreleft(), backend().near_free);
}

}  // namespace
}  // namespace kov
