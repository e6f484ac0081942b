// The five built-in screens: every label, prompt and frame the program
// writes into or reads clicks from, at its place and in its colours.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "dos/conio.h"
#include "dos/test_backend.h"
#include "parts_support.h"
#include "reader/frame.h"
#include "screen/images.h"
#include "screen/modes.h"
#include "screen/screens.h"

namespace kov {
namespace {

using testing_support::Blank;
using testing_support::Text;

struct Label {
  const char* screen;
  void (*show)();
  int row, col;
  std::string text;  // CP437 bytes
  std::string fg;    // one hex digit per character, '.' for any; background 0
};

const Label kLabels[] = {
    // screen, function, row, column, text, foreground colours
    {"open", OpenMenu, 19, 19, "(Are you sure you're ready to feel the pain?)",
     "8777.777.7777.777777.77777.77.7777.777.777778"},
    {"open", OpenMenu, 21, 28,
     "\xFA\xFA\xFAY\xFA"
     "es\xFA\xFA\xFAN\xFAo\xFA\xFA\xFA Choice:",
     "888f877888f87888.ffffff7"},
    {"reader", ShowReader, 2, 24, "Author:", "fc48887"},
    {"reader", ShowReader, 3, 24, "Title :", "fc48887"},
    {"reader", ShowReader, 3, 64, "Read:", "7777f"},
    {"reader", ShowReader, 3, 73, "%", "7"},
    {"reader", ShowReader, 23, 17, "VANTORLIX Magazine \xFE ESC to Quit \xFE UP/DOWN Scrolls",
     ".................................................."},
    // the labels the article viewer answers clicks on, where it looks for them
    {"reader", ShowReader, kEscLabel.row, kEscLabel.first, "ESC", "fc4"},
    {"reader", ShowReader, kUpLabel.row, kUpLabel.first, "UP", "fc"},
    {"reader", ShowReader, kDownLabel.row, kDownLabel.first, "DOWN", "fc48"},
    {"mainmenu", ShowMainMenu, 22, 18, "Press ESC to QUIT", "................."},
    {"askvga", AskVga, 22, 7,
     "Would you like to view the 640x480x256 VGA closer? (Y/N) \xFA Choice :",
     "77777.777.7777.77.7777.777.fff7fff7fff.fff.777777f.87878.f.777777.8"},
    {"askvga", AskVga, 21, 1, "\xDA\xBF\xDA", "888"},
    {"askvga", AskVga, 21, 78, "\xBF\xDA\xBF", "888"},
    {"askvga", AskVga, 22, 1, "\xB3\xB3\xB3", "888"},
    {"askvga", AskVga, 22, 78, "\xB3\xB3\xB3", "888"},
    {"askvga", AskVga, 23, 1, "\xC0\xD9\xC0", "888"},
    {"askvga", AskVga, 23, 78, "\xD9\xC0\xD9", "888"},
    {"closer", ShowCloser, 10, 40, "VANTORLIX Magazine \xFE Issue Seven",
     "................................"},
    {"closer", ShowCloser, 22, 24, "\xC4\xC4\xC4 Press any key to continue! \xC4\xC4\xC4",
     "87f.ffffffffffffffffffffffffff.f78"},
};

class ScreensTest : public testing::TestWithParam<Label> {
 protected:
  TestConsole console_;
};

TEST_P(ScreensTest, LabelAtItsPlaceInItsColours) {
  const Label& l = GetParam();
  l.show();
  const int last = l.col + static_cast<int>(l.text.size()) - 1;
  EXPECT_EQ(Text(l.row, l.col, last), l.text) << l.screen << " row " << l.row;
  ASSERT_EQ(l.fg.size(), l.text.size()) << "table row for " << l.text;
  for (std::size_t i = 0; i < l.text.size(); ++i) {
    const int col = l.col + static_cast<int>(i);
    if (l.fg[i] == '.') continue;
    const int want = std::stoi(std::string(1, l.fg[i]), nullptr, 16);
    EXPECT_EQ(CellAttr(Screen().At(col, l.row)), want)
        << l.screen << " row " << l.row << " col " << col;
  }
}

INSTANTIATE_TEST_SUITE_P(Labels, ScreensTest, testing::ValuesIn(kLabels));

struct Layout {
  const char* name;
  void (*show)();
  int rows;
  const unsigned char* image;
};

const Layout kLayouts[] = {
    {"open", OpenMenu, 25, OpenMenuImage},   {"mainmenu", ShowMainMenu, 50, MainMenuImage},
    {"reader", ShowReader, 25, ReaderImage}, {"askvga", AskVga, 25, AskVgaImage},
    {"closer", ShowCloser, 25, CloserImage},
};

TEST(Screens, ModesBlankRowsAndNoBlink) {
  TestConsole console;
  for (const Layout& l : kLayouts) {
    textmode(l.rows == 25 ? C4350 : C80);  // come from the other mode
    gotoxy(5, 5);
    l.show();
    EXPECT_EQ(Screen().rows, l.rows) << l.name;
    EXPECT_EQ(Screen().cursor_col, 1) << l.name;
    EXPECT_EQ(Screen().cursor_row, 1) << l.name;
    EXPECT_EQ(Screen().window, (Window{1, 1, 80, l.rows})) << l.name;
    for (int i = 25 * 80; i < 50 * 80 && l.rows == 25; ++i) {
      ASSERT_EQ(l.image[2 * i], ' ') << l.name;
      ASSERT_EQ(l.image[2 * i + 1], 7) << l.name;
    }
    for (int i = 0; i < 50 * 80; ++i)
      ASSERT_EQ(l.image[2 * i + 1] & 0x80, 0) << l.name << " cell " << i;
  }
}

TEST(Screens, AreasTheProgramDrawsIntoAreBlank) {
  TestConsole console;
  OpenMenu();
  EXPECT_EQ(Text(21, 52, 80), std::string(29, ' '));
  for (int row : {15, 20, 22}) EXPECT_EQ(Text(row), std::string(80, '\xC4')) << row;
  ShowMainMenu();
  EXPECT_TRUE(Blank(24, 50));
  EXPECT_EQ(Text(23, 2, 79), std::string(78, '\xC4'));
  ShowReader();
  for (int row = 5; row <= 21; ++row) EXPECT_EQ(Text(row), std::string(80, ' ')) << row;
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(Text(row, 80, 80), " ") << row;
  EXPECT_EQ(Text(24), std::string(80, ' '));
  EXPECT_EQ(Text(25), std::string(80, ' '));
  EXPECT_EQ(Text(2, 32, 62), std::string(31, ' '));
  EXPECT_EQ(Text(3, 32, 62), std::string(31, ' '));
  EXPECT_EQ(Text(3, 70, 72), "   ");
  AskVga();
  EXPECT_EQ(Text(22, 74, 77), "    ");
}

TEST(Screens, ModeCallsSetTheTextModeAndNormalTextBothColours) {
  TestConsole console;
  HighRes();
  EXPECT_EQ(Screen().rows, 50);
  LowRes();
  EXPECT_EQ(Screen().rows, 25);
  std::printf("\033[1;33;44m");
  textcolor(12);
  NormalText();
  std::printf("a");
  cprintf("b");
  EXPECT_EQ(CellAttr(Screen().At(1, 1)), 0x07);
  EXPECT_EQ(CellAttr(Screen().At(2, 1)), 0x07);
}

}  // namespace
}  // namespace kov
