// The toolbar and the pop-up menus as they land on the 80x50 screen.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "dos/conio.h"
#include "dos/test_backend.h"
#include "menu/draw.h"
#include "menu/menus.h"
#include "mouse/mouse.h"
#include "parts_support.h"
#include "screen/modes.h"

namespace kov {
namespace {

using std::chrono::milliseconds;
using testing_support::Attr;
using testing_support::Blank;
using testing_support::Text;

class DrawTest : public testing::Test {
 protected:
  void SetUp() override {
    currentmenu = currentselect = 1;
    Mouse = 0;
    HighRes();
  }
  void TearDown() override { currentmenu = currentselect = 1; }
  TestConsole console_;
};

TEST_F(DrawTest, Geometry) {
  struct Case {
    int n, longest;
    short x1, y1, x2, y2;
  } cases[] = {
      {3, 23, 27, 32, 53, 40}, {2, 21, 28, 33, 52, 39}, {6, 24, 26, 29, 54, 43},
      {6, 17, 30, 29, 50, 43}, {1, 10, 33, 34, 47, 38}, {1, 1, 38, 34, 42, 38},
      {8, 75, 1, 27, 79, 45},
  };
  for (const Case& c : cases) {
    SetMenuRectangle(c.n, c.longest);
    EXPECT_EQ(x1, c.x1) << c.n << "x" << c.longest;
    EXPECT_EQ(y1, c.y1) << c.n << "x" << c.longest;
    EXPECT_EQ(x2, c.x2) << c.n << "x" << c.longest;
    EXPECT_EQ(y2, c.y2) << c.n << "x" << c.longest;
  }
}

TEST_F(DrawTest, AnimationPassesAreEightMillisecondsEach) {
  struct Case {
    int n, longest, passes;
  } cases[] = {{3, 23, 11}, {2, 21, 10}, {6, 24, 12}, {1, 0, 1}, {1, 1, 1}, {8, 2, 7}};
  for (const Case& c : cases) {
    SetMenuRectangle(c.n, c.longest);
    const Duration start = console_.backend().Now();
    PopUp();
    EXPECT_EQ(console_.backend().Now() - start, milliseconds(8 * c.passes))
        << c.n << "x" << c.longest;
  }
}

TEST_F(DrawTest, OneCellMenuClearsOnlyTheCentreCell) {
  SetMenuRectangle(1, 1);
  PopUp();
  EXPECT_EQ(Attr(40, 36) >> 4, 7);
  EXPECT_EQ(Attr(39, 36), 0x07);
  EXPECT_EQ(Attr(40, 35), 0x07);
}

TEST_F(DrawTest, StartMenuPanelBorderAndTitles) {
  DrawMainMenu();
  EXPECT_EQ(Screen().rows, 50);
  EXPECT_EQ(x1, 27);
  EXPECT_EQ(y1, 32);
  EXPECT_EQ(x2, 53);
  EXPECT_EQ(y2, 40);
  for (int c = 27; c <= 53; ++c) {
    EXPECT_EQ(Screen().At(c, 32), MakeCell(220, 0x0F)) << c;
    EXPECT_EQ(Screen().At(c, 40), MakeCell(223, 0x08)) << c;
  }
  for (int r = 33; r <= 39; ++r) {
    EXPECT_EQ(Screen().At(27, r), MakeCell(221, 0x7F)) << r;
    EXPECT_EQ(Screen().At(53, r), MakeCell(222, 0x78)) << r;
    for (int c = 28; c <= 52; ++c) EXPECT_EQ(Attr(c, r) >> 4, 7) << c << "," << r;
  }
  EXPECT_EQ(Text(34, 32, 47), "About This Issue");  // 16 characters from column 32
  EXPECT_EQ(Attr(40, 34), 0x7F);                    // the current entry: white on light grey
  EXPECT_EQ(Attr(40, 36), 0x70);                    // the others: black on light grey
  EXPECT_EQ(Attr(40, 38), 0x70);
  EXPECT_TRUE(Blank(41, 48));
  EXPECT_TRUE(Blank(24, 31));
}

// Every real menu: each title centred on column 40 on its row, and
// nothing of the pop-up outside its rectangle.
TEST_F(DrawTest, EveryMenuTitleAtItsColumnAndRow) {
  for (short m = 1; m <= kMenus; ++m) {
    currentmenu = m;
    currentselect = 1;
    DrawMainMenu();
    for (int i = 1; i <= NumSelect[m - 1]; ++i) {
      const std::string title = SELStrings[m - 1][i - 1];
      const int from = 40 - static_cast<int>(title.size()) / 2;
      const int row = y1 + 2 * i;
      EXPECT_EQ(Text(row, from, from + static_cast<int>(title.size()) - 1), title) << m << "/" << i;
      EXPECT_EQ(Attr(from, row), i == 1 ? 0x7F : 0x70) << m << "/" << i;
      EXPECT_EQ(Text(row, from - 1, from - 1), " ");
    }
    EXPECT_TRUE(Blank(24, y1 - 1));
    EXPECT_TRUE(Blank(y2 + 1, 48));
  }
}

TEST_F(DrawTest, ToolbarColoursAndColoursLeftBehind) {
  currentmenu = 4;
  DrawToolBar();
  for (int m = 1; m <= kMenus; ++m) {
    const int col = TBLOCX[m - 1];
    EXPECT_EQ(Attr(col, 49), m == 4 ? 0x0D : 0x05) << m;
    EXPECT_EQ(CellChar(Screen().At(col, 49)), 0xFA);
  }
  EXPECT_EQ(Text(49, 3, 6), "Info");
  EXPECT_EQ(Text(49, 79, 80), "  ");
  EXPECT_EQ(Screen().attr, 0x07);
}

TEST_F(DrawTest, WideToNarrowLeavesNoTrace) {
  // Find the widest and the narrowest menus of the issue.
  short wide = 1, narrow = 1;
  auto width = [](int m) {
    std::size_t w = 0;
    for (int e = 0; e < NumSelect[m - 1]; ++e) w = std::max(w, std::strlen(SELStrings[m - 1][e]));
    return w;
  };
  for (short m = 1; m <= kMenus; ++m) {
    if (width(m) > width(wide)) wide = m;
    if (width(m) < width(narrow)) narrow = m;
  }
  currentmenu = wide;
  DrawMainMenu();
  currentmenu = narrow;
  EraseMenu();
  DrawToolBar();
  DrawMenu();
  for (int r = 24; r <= 48; ++r) {
    for (int c = 1; c <= 80; ++c) {
      const bool inside = c >= x1 && c <= x2 && r >= y1 && r <= y2;
      if (!inside) {
        ASSERT_EQ(Screen().At(c, r), kBlankCell) << c << "," << r;
      }
    }
  }
}

TEST_F(DrawTest, EraseMenuClearsTheOldRectangleAndWaits) {
  DrawMainMenu();
  const Duration start = console_.backend().Now();
  EraseMenu();
  EXPECT_EQ(console_.backend().Now() - start, milliseconds(150));
  EXPECT_TRUE(Blank(24, 48));
  EXPECT_EQ(Screen().window, (Window{1, 1, 80, 50}));
}

}  // namespace
}  // namespace kov
