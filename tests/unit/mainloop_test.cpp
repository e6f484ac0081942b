// The main menu event loop driven by scripted keys and mouse events.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "dos/conio.h"
#include "dos/keys.h"
#include "dos/test_backend.h"
#include "driver/kov.h"
#include "menu/draw.h"
#include "menu/menus.h"
#include "mouse/mouse.h"
#include "parts_support.h"

namespace kov {
namespace {

using std::chrono::milliseconds;
using testing_support::Attr;

std::vector<std::pair<int, int>> g_runs;  // menu and entry of each action run

// An action takes the screen for a while before it returns.
void Record() {
  g_runs.emplace_back(currentmenu, currentselect);
  delay(20);
}

class MainLoopTest : public testing::Test {
 protected:
  void SetUp() override {
    currentmenu = currentselect = 1;
    done = 0;
    g_runs.clear();
    InitVars();
    for (auto& menu : Action) {
      for (ActionFn& slot : menu) {
        if (slot) slot = Record;
      }
    }
    testing_support::StartMainMenu();
    t_ = backend().Now();
  }
  void TearDown() override {
    currentmenu = currentselect = 1;
    done = 0;
    Mouse = 0;
    InitVars();
  }
  TestBackend& backend() { return console_.backend(); }
  // Scripts an event a little after the one before.
  Duration Next() { return t_ += milliseconds(300); }
  void Run() {
    backend().Key(Next(), kKeyEscape);
    MainMenuLoop();
  }

  TestConsole console_;
  Duration t_{0};
};

TEST_F(MainLoopTest, ArrowsWrapAroundMenusAndEntries) {
  struct Case {
    std::vector<int> scans;
    int menu, select;
  } cases[] = {
      {{kScanLeft}, 9, 1},
      {{kScanLeft, kScanRight}, 1, 1},
      {{kScanRight, kScanRight}, 3, 1},
      {{kScanUp}, 1, 3},
      {{kScanDown, kScanDown, kScanDown}, 1, 1},
      {{kScanRight, kScanUp}, 2, 2},
      {{kScanLeft, kScanDown, kScanRight}, 1, 1},
      {{59, 71, kScanDown}, 1, 2},  // F1 and Home are read whole and dropped
  };
  for (const Case& c : cases) {
    SetUp();
    for (int scan : c.scans) backend().ExtKey(Next(), static_cast<std::uint8_t>(scan));
    Run();
    EXPECT_EQ(currentmenu, c.menu);
    EXPECT_EQ(currentselect, c.select);
    EXPECT_EQ(done, 1);
  }
  EXPECT_TRUE(g_runs.empty());
}

// What the colours show is said on every change: the menu, the entry's
// place and its title.
TEST_F(MainLoopTest, EveryChangeOfEntrySaysTheMenuAndTheEntry) {
  const auto said = [](const char* menu, int menu_number, int select) {
    return std::string(menu) + ", " + std::to_string(select) + " of " +
           std::to_string(NumSelect[menu_number - 1]) + ": " +
           SELStrings[menu_number - 1][select - 1];
  };
  backend().announced.clear();
  backend().ExtKey(Next(), kScanDown);
  backend().ExtKey(Next(), kScanRight);
  backend().ExtKey(Next(), kScanUp);
  backend().ExtKey(Next(), kScanLeft);
  Run();
  EXPECT_EQ(backend().announced,
            (std::vector<std::string>{said("Info", 1, 2), said("Art", 2, 1),
                                      said("Art", 2, NumSelect[1]), said("Info", 1, 1)}));
}

// A notch moves the entry as an arrow does; a turn during a change of
// menu, while the pointer is hidden, is not kept.
TEST_F(MainLoopTest, TheWheelMovesTheEntry) {
  struct Case {
    std::vector<int> turns;
    int select;
  } cases[] = {
      {{1}, 2},
      {{-1}, 3},
      {{1, 1, 1, 1}, 2},
      {{3, -1}, 3},
  };
  for (const Case& c : cases) {
    SetUp();
    for (int notches : c.turns) backend().Wheel(Next(), notches);
    Run();
    EXPECT_EQ(currentselect, c.select);
  }
  SetUp();
  const Duration at = Next();
  backend().ExtKey(at, kScanRight);
  backend().Wheel(at + milliseconds(170), 1);  // the pop-up of menu 2 is growing
  t_ = at + milliseconds(1000);
  Run();
  EXPECT_EQ(currentmenu, 2);
  EXPECT_EQ(currentselect, 1);
  EXPECT_TRUE(g_runs.empty());
}

TEST_F(MainLoopTest, EnterAndSpaceRunTheCurrentEntryOtherKeysDoNothing) {
  backend().ExtKey(Next(), kScanDown);
  backend().Key(Next(), kKeyEnter);
  backend().Keys(Next(), "xq\t");
  backend().Key(Next(), 32);
  Run();
  EXPECT_EQ(g_runs, (std::vector<std::pair<int, int>>{{1, 2}, {1, 2}}));
}

TEST_F(MainLoopTest, ToolbarClickOpensThatMenuAndRunsNothing) {
  backend().MouseCell(Next(), TBLOCX[4] + 2, TBLOCY, 1);
  backend().MouseCell(Next(), TBLOCX[4] + 2, TBLOCY, 0);
  Run();
  EXPECT_EQ(currentmenu, 5);
  EXPECT_EQ(currentselect, 1);
  EXPECT_TRUE(g_runs.empty());
  EXPECT_EQ(Attr(TBLOCX[4], TBLOCY), 0x0D);
  EXPECT_EQ(Attr(TBLOCX[0], TBLOCY), 0x05);
}

TEST_F(MainLoopTest, ClickingTheOpenMenusCaptionDoesNothing) {
  backend().MouseCell(Next(), 3, TBLOCY, 1);
  backend().MouseCell(Next(), 3, TBLOCY, 0);
  Run();
  EXPECT_EQ(currentmenu, 1);
  EXPECT_TRUE(g_runs.empty());
}

TEST_F(MainLoopTest, ClickOnTheFrameRunsTheCurrentEntry) {
  backend().ExtKey(Next(), kScanDown);
  backend().MouseCell(Next(), x1, y1, 1);  // top-left corner of the frame
  backend().MouseCell(Next(), x1, y1, 0);
  backend().MouseCell(Next(), x2, y1 + 1, 1);  // a blank row of the panel
  backend().MouseCell(Next(), x2, y1 + 1, 0);
  Run();
  ASSERT_GE(g_runs.size(), 2u);
  for (const auto& run : g_runs) EXPECT_EQ(run, std::make_pair(1, 2));
}

// A press that comes in one reading with the move onto a title (a quick
// click, a tap, a click while the menu opened) runs that title; a press
// where the pointer already rested runs the current entry, whatever the
// keys made it.
TEST_F(MainLoopTest, APressWithItsMoveRunsTheTitleUnderIt) {
  backend().MouseCell(Next(), 40, y1 + 6, 1);  // entry 3's row, from elsewhere
  backend().MouseCell(Next(), 40, y1 + 6, 0);
  Run();
  ASSERT_FALSE(g_runs.empty());
  EXPECT_EQ(g_runs.front(), std::make_pair(1, 3));
  SetUp();
  backend().MouseCell(Next(), 40, y1 + 6, 0);  // hover: entry 3
  backend().ExtKey(Next(), kScanUp);           // the keys: entry 2
  backend().MouseCell(Next(), 40, y1 + 6, 1);  // a press where the pointer rests
  backend().MouseCell(Next(), 40, y1 + 6, 0);
  Run();
  ASSERT_FALSE(g_runs.empty());
  EXPECT_EQ(g_runs.front(), std::make_pair(1, 2));
}

TEST_F(MainLoopTest, ButtonHeldRunsTheEntryOnEveryPass) {
  backend().MouseCell(Next(), 40, 36, 1);
  backend().MouseCell(Next(), 40, 36, 0);
  Run();
  EXPECT_GT(g_runs.size(), 1u);  // one per pass while it stays down
}

TEST_F(MainLoopTest, HoverChangesTheEntryOnlyOnTitleRowsWithNoButton) {
  backend().MouseCell(Next(), 40, y1 + 3, 0);  // between two titles
  Run();
  EXPECT_EQ(currentselect, 1);
  SetUp();
  backend().MouseCell(Next(), 40, y1 + 6, 0);  // entry 3's row
  Run();
  EXPECT_EQ(currentselect, 3);
  EXPECT_EQ(Attr(40, y1 + 6), 0x7F);
  EXPECT_EQ(Attr(40, y1 + 2), 0x70);
  SetUp();
  backend().MouseCell(Next(), 70, 30, 1);  // button held outside the menu
  backend().MouseCell(Next(), 40, y1 + 4, 1);
  backend().MouseCell(Next(), 40, y1 + 4, 0);
  Run();
  EXPECT_EQ(currentselect, 1);
}

TEST_F(MainLoopTest, RestingPointerDoesNotTakeTheEntryBack) {
  backend().MouseCell(Next(), 40, y1 + 4, 0);
  backend().ExtKey(Next(), kScanDown);
  Run();
  EXPECT_EQ(currentselect, 3);
}

// Both arrive while the menu change of a Right key waits, so the next pass
// finds a button down on the caption of menu 3 and a Down key waiting.
TEST_F(MainLoopTest, MouseThenKeyboardInOnePass) {
  const Duration at = Next();
  backend().ExtKey(at, kScanRight);
  backend().MouseCell(at + milliseconds(50), TBLOCX[2] + 1, TBLOCY, 1);
  backend().ExtKey(at + milliseconds(50), kScanDown);
  backend().MouseCell(at + milliseconds(1000), TBLOCX[2] + 1, TBLOCY, 0);
  t_ = at + milliseconds(1000);
  Run();
  EXPECT_EQ(currentmenu, 3);
  EXPECT_EQ(currentselect, 2);
}

TEST_F(MainLoopTest, PointerRangeClampsToTheToolbarRows) {
  backend().MouseCell(Next(), 10, 1, 0);
  backend().MouseCell(Next(), 10, 50, 0);
  Run();
  int col = 0, row = 0, b = 0;
  GetTextMouseStatus(&col, &row, &b);
  EXPECT_EQ(row, 49);
}

TEST_F(MainLoopTest, AnIdleMenuWaitsInsteadOfSpinning) {
  backend().Key(Next() + std::chrono::seconds(2), kKeyEscape);
  const int polls = backend().polls;
  MainMenuLoop();
  const int idle = backend().idle_polls;
  EXPECT_GT(idle, 0);
  EXPECT_GE(idle * 2, backend().polls - polls - 4);  // nearly every poll may wait
}

TEST_F(MainLoopTest, NoMouseMeansNoMouseEvents) {
  Mouse = 0;
  backend().MouseCell(Next(), 40, 36, 1);
  backend().ExtKey(Next(), kScanDown);
  Run();
  EXPECT_TRUE(g_runs.empty());
  EXPECT_EQ(currentselect, 2);
}

}  // namespace
}  // namespace kov
