// Reading rows, attributes and blank areas of the console screen, for the
// tests of the console model and of the program alike.
#pragma once

#include <cstdint>
#include <string>

#include "dos/conio.h"
#include "dos/textscreen.h"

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

}  // namespace kov::testing_support
