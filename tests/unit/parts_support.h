// Small helpers the tests of the program's operations share.
#pragma once

#include <string>

#include "menu/draw.h"
#include "mouse/mouse.h"
#include "screen/conio.h"
#include "screen/textscreen.h"

namespace kov::testing_support {

// The characters of a row from `from` to `to`, as CP437 bytes.
inline std::string Text(int row, int from = 1, int to = kScreenCols) {
  std::string s;
  for (int c = from; c <= to; ++c) s += static_cast<char>(CellChar(Screen().At(c, row)));
  return s;
}

inline std::uint8_t Attr(int col, int row) {
  return CellAttr(Screen().At(col, row));
}

// True when every cell of the rows is a space with attribute 7.
inline bool Blank(int from_row, int to_row, int from_col = 1, int to_col = kScreenCols) {
  for (int r = from_row; r <= to_row; ++r) {
    for (int c = from_col; c <= to_col; ++c) {
      if (Screen().At(c, r) != kBlankCell) return false;
    }
  }
  return true;
}

// The main menu screen as start-up leaves it: the mouse reset, confined
// and shown, the 80x50 mode, the menu drawn.
inline void StartMainMenu() {
  Mouse = InitMouse();
  HighRes();
  SetMouseMinMaxY(kMainMenuMouseYMin, kMainMenuMouseYMax);
  SetMousePosition(8, 16);
  ShowMouse();
  DrawMainMenu();
}

}  // namespace kov::testing_support
