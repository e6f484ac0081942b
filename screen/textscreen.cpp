#include "screen/textscreen.h"

#include <algorithm>

namespace kov {

void TextScreen::Fill(const Window& r, std::uint8_t fill_attr) {
  for (int row = r.top; row <= r.bottom; ++row) {
    std::uint16_t* line = &cells[Index(r.left, row)];
    std::fill(line, line + (r.right - r.left + 1), MakeCell(' ', fill_attr));
  }
}

void TextScreen::ScrollUp(const Window& r, std::uint8_t fill_attr) {
  const int width = r.right - r.left + 1;
  for (int row = r.top; row < r.bottom; ++row) {
    std::copy_n(&cells[Index(r.left, row + 1)], width, &cells[Index(r.left, row)]);
  }
  Fill({r.left, r.bottom, r.right, r.bottom}, fill_attr);
}

void TextScreen::SetMode(int new_rows) {
  rows = new_rows == 50 ? 50 : 25;
  cells.fill(kBlankCell);
  window = {1, 1, kScreenCols, rows};
  cursor_col = 1;
  cursor_row = 1;
}

}  // namespace kov
