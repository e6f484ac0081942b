#include "dos/textscreen.h"

#include <algorithm>
#include <cstring>

namespace kov {

ScreenCells BlankCells() {
  ScreenCells a;
  a.fill(kBlankCell);
  return a;
}

// The first row cell by cell, the others copied from it (a clear of the
// whole screen is frequent in art and costs no more than a few copies).
void TextScreen::Fill(const Window& r, std::uint8_t fill_attr) {
  const std::size_t width = static_cast<std::size_t>(r.right - r.left + 1);
  std::uint16_t* first = &cells[Index(r.left, r.top)];
  std::fill_n(first, width, MakeCell(' ', fill_attr));
  for (int row = r.top + 1; row <= r.bottom; ++row) {
    std::memcpy(&cells[Index(r.left, row)], first, width * sizeof *first);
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
  kept_row = 0;
  bright_backgrounds = false;
}

void TextScreen::KeepRow(int row) {
  if (row < 1 || row > rows) return;
  kept_row = row;
  std::copy_n(&cells[static_cast<std::size_t>(Index(1, row))], kScreenCols, kept_cells.begin());
}

bool TextScreen::KeptRowStands() const {
  if (kept_row < 1 || kept_row > rows) return false;
  return std::equal(kept_cells.begin(), kept_cells.end(),
                    &cells[static_cast<std::size_t>(Index(1, kept_row))]);
}

}  // namespace kov
