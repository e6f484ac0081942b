// The viewport over a screen taller than the terminal.
#include "term/viewport.h"

#include <gtest/gtest.h>

#include <string_view>

namespace kov {
namespace {

void Put(TextScreen& s, int col, int row, std::string_view text, std::uint8_t attr = 0x07) {
  for (char c : text) s.At(col++, row) = MakeCell(static_cast<std::uint8_t>(c), attr);
}

TextScreen MainMenuScreen() {
  TextScreen s;
  s.SetMode(50);
  Put(s, 1, 3, "logo");
  Put(s, 5, 49, "toolbar");
  return s;
}

TEST(ViewportTest, WhileRunningTheLowestContentStaysInView) {
  struct Case {
    const char* what;
    int lowest_row;  // 0: an empty screen
    int term_rows;
    int top;
  };
  const Case cases[] = {
      // what                    lowest  term  top
      {"terminal tall enough", 49, 50, 1},
      {"terminal taller", 49, 60, 1},
      {"toolbar at the bottom", 49, 30, 20},
      {"content fits from the top", 12, 30, 1},
      {"empty screen", 0, 30, 1},
      {"last row", 50, 30, 21},
      {"one row", 50, 1, 50},
  };
  for (const Case& c : cases) {
    TextScreen s;
    s.SetMode(50);
    Put(s, 1, 1, "top");
    if (c.lowest_row) s.At(80, c.lowest_row) = MakeCell(' ', 0x10);  // a blue blank counts
    Viewport v;
    EXPECT_EQ(v.Place(s, c.term_rows, false), c.top) << c.what;
  }
}

TEST(ViewportTest, WhileWaitingWhatWasWrittenStaysInView) {
  TextScreen s = MainMenuScreen();
  Viewport v;
  EXPECT_EQ(v.Place(s, 30, false), 20);
  EXPECT_EQ(v.Place(s, 30, true), 20) << "the whole screen is new: the toolbar row is lowest";
  Put(s, 1, 1, "ERROR: no file");
  EXPECT_EQ(v.Place(s, 30, true), 1) << "an error at the top";
  EXPECT_EQ(v.Place(s, 30, true), 1) << "nothing new: the view stays";
  Put(s, 1, 40, "y/n?");
  EXPECT_EQ(v.Place(s, 30, true), 11) << "the least move that shows the prompt";
  Put(s, 1, 20, "above");
  EXPECT_EQ(v.Place(s, 30, true), 11) << "already in view";
  EXPECT_EQ(v.ScreenRow(1), 11);
  EXPECT_EQ(v.ScreenRow(30), 40);
}

TEST(ViewportTest, WrittenRowsTallerThanTheViewKeepTheCursorRow) {
  TextScreen s = MainMenuScreen();
  Viewport v;
  v.Place(s, 20, true);
  for (int row = 5; row <= 45; ++row) Put(s, 1, row, "text");
  s.cursor_row = 30;
  EXPECT_EQ(v.Place(s, 20, true), 11);
  for (int row = 5; row <= 45; ++row) Put(s, 1, row, "more");
  s.cursor_row = 2;  // outside what was written: the last rows stay
  EXPECT_EQ(v.Place(s, 20, true), 26);
}

// An error line on row 1 that the view leaves out stands above the view
// on terminal row 1 until something is drawn over it; the view's last row
// stays where it was.
TEST(ViewportTest, AKeptRowOutsideTheViewIsPinnedAboveIt) {
  TextScreen s = MainMenuScreen();
  Put(s, 1, 1, "ERROR: cannot find article!");
  s.KeepRow(1);
  Viewport v;
  EXPECT_EQ(v.Place(s, 24, false), 27);
  EXPECT_EQ(v.pinned(), 1);
  EXPECT_EQ(v.ScreenRow(1), 1);
  EXPECT_EQ(v.ScreenRow(2), 27);
  EXPECT_EQ(v.ScreenRow(24), 49);
  Put(s, 30, 40, "a change of menu");  // row 1 unchanged: still pinned
  EXPECT_EQ(v.Place(s, 24, false), 27);
  EXPECT_EQ(v.pinned(), 1);
  EXPECT_EQ(v.Place(s, 50, false), 1) << "in view: nothing to pin";
  EXPECT_EQ(v.pinned(), 0);
  EXPECT_EQ(v.Place(s, 1, false), 49) << "no room for two rows";
  EXPECT_EQ(v.pinned(), 0);
  Put(s, 1, 1, "the main menu drawn again   ");
  EXPECT_EQ(v.Place(s, 24, false), 26);
  EXPECT_EQ(v.pinned(), 0);
  EXPECT_EQ(v.ScreenRow(1), 26);
  Put(s, 1, 1, "ERROR: cannot find article!");
  s.KeepRow(1);
  s.SetMode(50);  // a mode change clears it
  Put(s, 5, 49, "toolbar");
  Put(s, 1, 1, "ERROR: cannot find article!");
  EXPECT_EQ(v.Place(s, 24, false), 26);
  EXPECT_EQ(v.pinned(), 0);
}

}  // namespace
}  // namespace kov
