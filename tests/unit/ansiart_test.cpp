// The ANSI art player: an art entry streamed through the ANSI driver at the
// console driver's pace, then the pulsing prompt.
#include "art/ansiart.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "dos/conio.h"
#include "dos/keys.h"
#include "dos/mouse_driver.h"
#include "dos/textscreen.h"
#include "driver/kov.h"
#include "fixture.h"
#include "menu/menus.h"
#include "mouse/mouse.h"

namespace kov {
namespace {

using std::chrono::milliseconds;
using testing_support::RowText;

const std::string kPrompt = "PRESS A KEY";

class AnsiArtTest : public testing_support::ActionTest {
 protected:
  // Menu 1, entry 1 (entry number 1) holds `art`; entry 2 follows it.
  void OpenArt(const std::string& art) {
    AddEntry(1, art);
    AddEntry(2, "\x1B[5;5Hthe next entry");
    OpenData();
  }

  // Samples the prompt as the clock moves: the screen as the prompt first
  // showed, and the prompt's attribute at each advance of the clock.
  void WatchPrompt() {
    backend().on_time = [this](Duration now) {
      if (Screen().rows != 25 || RowText(Screen(), 25, 35, 45) != kPrompt) return;
      if (samples_.empty()) prompt_screen_ = Screen();
      samples_.emplace_back(now, CellAttr(Screen().At(35, 25)));
    };
  }

  // Every cell of the rows is a space on black.
  static testing::AssertionResult BlankRows(const TextScreen& s, int from, int to) {
    for (int r = from; r <= to; ++r) {
      for (int c = 1; c <= kScreenCols; ++c) {
        if (CellChar(s.At(c, r)) != ' ' || (CellAttr(s.At(c, r)) & 0x70) != 0) {
          return testing::AssertionFailure() << "cell " << c << "," << r;
        }
      }
    }
    return testing::AssertionSuccess();
  }

  int CountOnScreen(const TextScreen& s, char ch) const {
    int n = 0;
    for (int r = 1; r <= 25; ++r) {
      for (int c = 1; c <= kScreenCols; ++c) n += CellChar(s.At(c, r)) == ch;
    }
    return n;
  }

  std::vector<std::pair<Duration, int>> samples_;
  TextScreen prompt_screen_;
};

TEST_F(AnsiArtTest, PlayedThroughToThePrompt) {
  OpenArt("\x1B[1;31mAB\x1B[0;44mC\x1B[3;10H\x1B[32mG");
  WatchPrompt();
  backend().Key(At(1000), 'k');
  backend().announced.clear();  // the main menu the set-up drew
  ShowAAscii();
  ASSERT_FALSE(samples_.empty());
  const TextScreen& s = prompt_screen_;
  EXPECT_EQ(s.rows, 25);
  EXPECT_EQ(s.At(1, 1), MakeCell('A', 0x0C));
  EXPECT_EQ(s.At(2, 1), MakeCell('B', 0x0C));
  EXPECT_EQ(s.At(3, 1), MakeCell('C', 0x17));
  EXPECT_EQ(s.At(10, 3), MakeCell('G', 0x12));
  EXPECT_EQ(RowText(s, 5, 5, 18), std::string(14, ' ')) << "the next entry is not played";
  EXPECT_EQ(s.cursor_shape, 0);
  struct Mark {
    int col;
    char ch;
    int attr;
  } marks[] = {
      // col, character, attribute
      {31, '.', 0x08}, {32, 'o', 0x07}, {33, 'O', 0x0F},
      {47, 'O', 0x0F}, {48, 'o', 0x07}, {49, '.', 0x08},
  };
  for (const Mark& m : marks) EXPECT_EQ(s.At(m.col, 25), MakeCell(m.ch, m.attr)) << m.col;
  EXPECT_EQ(RowText(s, 25, 31, 49), ".oO PRESS A KEY Oo.");
  for (int c = 35; c <= 45; ++c) EXPECT_EQ(CellAttr(s.At(c, 25)), 0x0F) << c;
  // A screen reader hears the prompt once, then the menu it returns to.
  ASSERT_GE(backend().announced.size(), 2u);
  EXPECT_EQ(backend().announced[0], "PRESS A KEY");
  EXPECT_EQ(backend().announced[1].rfind("Info, 1 of ", 0), 0u) << backend().announced[1];
  EXPECT_EQ(PendingKeys(), 0);
  EXPECT_TRUE(ShowsMainMenu());
  EXPECT_EQ(TheMouseDriver().hide_counter(), 0);
}

TEST_F(AnsiArtTest, WhereTheStreamEnds) {
  struct Case {
    const char* what;
    std::string art;
    bool last_in_file;
    std::string row1;
  } cases[] = {
      {"a separator first: nothing", "", false, ""},
      {"0xFF ends the picture",
       "AB\xFF"
       "CD",
       false, "AB"},
      {"the end of the file", "XYZ", true, "XYZ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    samples_.clear();
    if (c.last_in_file) {
      AddEntry(1, c.art);
      OpenData();
    } else {
      OpenArt(c.art);
    }
    WatchPrompt();
    backend().Key(At(500), 'k');
    ShowAAscii();
    ASSERT_FALSE(samples_.empty());
    EXPECT_EQ(RowText(prompt_screen_, 1), c.row1 + std::string(80 - c.row1.size(), ' '));
    EXPECT_TRUE(BlankRows(prompt_screen_, 2, 24));
  }
}

// The key stops the stream after the byte that was being written; it and
// the other keys typed meanwhile are gone, and the prompt waits for another.
TEST_F(AnsiArtTest, AKeyStopsThePictureAndTypedKeysAreDropped) {
  OpenArt(std::string(1600, 'X'));
  WatchPrompt();
  backend().Keys(At(100), "ab");
  backend().ExtKey(At(100), kScanF1);
  backend().Key(At(2000), 'z');
  ShowAAscii();
  ASSERT_FALSE(samples_.empty());
  const int drawn = CountOnScreen(prompt_screen_, 'X');
  // 100 ms of a 4,800-byte-a-second stream, give or take the pace's slack.
  EXPECT_GE(drawn, 400);
  EXPECT_LE(drawn, 600);
  EXPECT_EQ(RowText(prompt_screen_, 1), std::string(80, 'X'));
  EXPECT_GE(samples_.back().first, At(2000)) << "the prompt waited for the new key";
  EXPECT_LT(samples_.back().first, At(2500));
  EXPECT_EQ(PendingKeys(), 0);
}

TEST_F(AnsiArtTest, StreamIsPacedLikeTheConsoleDriver) {
  OpenArt("\x1B[2J" + std::string(1996, 'X'));
  WatchPrompt();
  backend().Key(At(3000), 'k');
  ShowAAscii();
  ASSERT_FALSE(samples_.empty());
  EXPECT_EQ(RowText(prompt_screen_, 24), std::string(80, 'X'));
  EXPECT_EQ(RowText(prompt_screen_, 25, 71, 80), "XXXXXX    ") << "all 1,996 were written";
  // The first sample ends the prompt's first 100 ms phase.
  const Duration prompt_start = samples_.front().first - milliseconds(100);
  EXPECT_GE(prompt_start, At(400));  // 2,000 bytes at 4,800 a second: 417 ms
  EXPECT_LE(prompt_start, At(430));
}

// Without a mouse a cycle is exactly four phases of 100 ms: white, light
// grey, dark grey, light grey. A key ends the prompt when its cycle is
// over, and only its first code is read.
TEST_F(AnsiArtTest, PromptPulsesUntilTheEndOfTheCycleWithTheKey) {
  Mouse = 0;
  OpenArt("A");
  WatchPrompt();
  backend().ExtKey(At(1050), kScanUp);
  ShowAAscii();
  // The stream's last polls let a few milliseconds pass before the prompt.
  ASSERT_FALSE(samples_.empty());
  const Duration start = samples_.front().first - milliseconds(100);
  EXPECT_LT(start, At(50));
  std::vector<std::pair<Duration, int>> expected;
  const int colours[] = {15, 7, 8, 7};
  for (int k = 1; k <= 12; ++k)
    expected.emplace_back(start + milliseconds(100 * k), colours[(k - 1) % 4]);
  EXPECT_EQ(samples_, expected);
  EXPECT_EQ(PendingKeys(), 1);
  EXPECT_EQ(getch(), kScanUp);
  EXPECT_TRUE(ShowsMainMenu());
}

// Presses timed from the end of the first phase (when the prompt is first
// sampled): the third phase's reading comes about 100 ms later, the next
// cycle's about 500 ms later. A button counts at a third phase's reading
// when it is down then or was pressed since the reading before; the
// prompt does not wait for a release.
TEST_F(AnsiArtTest, AButtonCountsWhenDownOrPressedByAPhaseThreeReading) {
  struct Case {
    const char* what;
    int press, release;  // ms after the first sample; press -1: from the start, release -1: never
    int cycle;           // the cycle the button ends; 0: the key at 1,450 ms ends it
  } cases[] = {
      {"held from before the prompt", -1, -1, 1},
      {"clicked before the prompt", -1, -2, 0},
      {"down across the first reading", 50, 150, 1},
      {"a quick click before the first reading", 20, 60, 1},
      {"a quick click between two readings", 150, 190, 2},
      {"a quick click just after a reading", 101, 140, 2},
      {"pressed after the first reading, held", 150, -1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    samples_.clear();
    OpenArt("A");
    WatchPrompt();
    const auto watch = backend().on_time;
    bool scheduled = false;
    Duration first{0};
    backend().on_time = [&, watch](Duration now) {
      watch(now);
      if (scheduled || samples_.empty()) return;
      scheduled = true;
      first = now;
      if (c.press >= 0) backend().MouseCell(now + milliseconds(c.press), 40, 12, 1);
      if (c.release >= 0) backend().MouseCell(now + milliseconds(c.release), 40, 12, 0);
      backend().Key(now + milliseconds(1450), 'k');
    };
    if (c.press < 0) backend().MouseCell(At(0), 40, 12, 1);
    if (c.release == -2) backend().MouseCell(At(0), 40, 12, 0);
    ShowAAscii();
    ASSERT_TRUE(scheduled);
    // The last sample ends the last cycle's fourth phase.
    const Duration end = samples_.back().first;
    if (c.cycle == 0) {
      EXPECT_GT(end, first + milliseconds(1450));
      EXPECT_TRUE(backend().ScriptDone()) << "the key was read";
    } else {
      EXPECT_GT(end, first + milliseconds(400 * c.cycle - 400));
      EXPECT_LT(end, first + milliseconds(420 * c.cycle));
      EXPECT_FALSE(backend().ScriptDone()) << "the key is left";
    }
    EXPECT_TRUE(ShowsMainMenu());
    EXPECT_EQ(TheMouseDriver().hide_counter(), 0);
  }
}

// The status readings of the prompt answered one by one: the one before
// the first cycle and the first two of each cycle do not count; the third
// does, and any button does.
TEST_F(AnsiArtTest, OnlyThePhaseThreeReadingCounts) {
  struct Case {
    std::vector<int> buttons;  // the answers to the status readings in turn, then 0
    int readings;              // readings when the prompt has ended
  } cases[] = {
      {{1, 0, 0, 1}, 4},
      {{0, 1, 1, 0, 1, 1, 0, 0, 0, 2}, 10},
      {{0, 1, 0, 0, 0, 1, 0, 0, 0, 4}, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.readings);
    TearDown();
    SetUp();
    OpenArt("A");
    backend().time_limit = At(10000);
    int readings = 0;
    SetInterruptHandler(0x33, [&](REGPACK& r) {
      const bool status = r.r_ax == 3;
      MouseInterrupt(r);
      if (!status) return;
      const int i = readings++;
      r.r_bx =
          static_cast<std::uint16_t>(i < static_cast<int>(c.buttons.size()) ? c.buttons[i] : 0);
    });
    ShowAAscii();
    EXPECT_EQ(readings, c.readings);
  }
}

TEST_F(AnsiArtTest, WithoutTheDataFileTheMainMenuShowsTheError) {
  currentmenu = 1;
  currentselect = 3;
  backend().time_limit = At(10000);
  backend().Key(At(100), 'k');
  ShowAAscii();
  EXPECT_TRUE(ErrorLine("cannot find ascii!"));
  EXPECT_TRUE(ShowsMainMenu(2));
  EXPECT_EQ(TheMouseDriver().hide_counter(), 0);
  EXPECT_FALSE(backend().ScriptDone()) << "no prompt waited for the key";
  EXPECT_EQ(ShowAscii(), -1);
  EXPECT_TRUE(ErrorLine("cannot find ascii!"));
  EXPECT_TRUE(ShowsMainMenu(2));
  EXPECT_EQ(TheMouseDriver().hide_counter(), 0);
}

}  // namespace
}  // namespace kov
