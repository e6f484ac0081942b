#include "term/viewport.h"

#include <algorithm>

namespace kov {

bool BlankRow(const TextScreen& s, int row) {
  for (int col = 1; col <= kScreenCols; ++col) {
    const std::uint16_t cell = s.At(col, row);
    const std::uint8_t ch = CellChar(cell);
    if ((ch != ' ' && ch != 0) || (CellAttr(cell) & 0x70) != 0) return false;
  }
  return true;
}

int Viewport::Place(const TextScreen& s, int term_rows, bool waiting) {
  const int visible = std::max(1, term_rows);
  if (waiting) {
    int first = 0, last = 0;
    for (int row = 1; row <= s.rows; ++row) {
      const auto begin = static_cast<std::size_t>(TextScreen::Index(1, row));
      if (!std::equal(&s.cells[begin], &s.cells[begin] + kScreenCols, &at_wait_[begin])) {
        if (!first) first = row;
        last = row;
      }
    }
    at_wait_ = s.cells;
    if (first) Reveal(s, first, last, visible);
  } else {
    int lowest = s.rows;
    while (lowest > 1 && BlankRow(s, lowest)) --lowest;
    top_ = lowest - visible + 1;
  }
  top_ = std::clamp(top_, 1, std::max(1, s.rows - visible + 1));
  // The view then gives up its first row to the kept one; its last stays.
  const bool hidden = s.kept_row < top_ || s.kept_row > top_ + visible - 1;
  pinned_ = visible >= 2 && hidden && s.KeptRowStands() ? s.kept_row : 0;
  return top();
}

// Moves the view as little as it takes to show rows first to last. When
// they do not fit, the cursor's row (where the answer goes) stays in view
// with as many of the rows above it as fit.
void Viewport::Reveal(const TextScreen& s, int first, int last, int visible) {
  if (last - first + 1 <= visible) {
    if (first < top_) top_ = first;
    if (last > top_ + visible - 1) top_ = last - visible + 1;
    return;
  }
  const bool cursor_inside = s.cursor_row >= first && s.cursor_row <= last;
  const int anchor = cursor_inside ? s.cursor_row : last;
  top_ = std::max(first, anchor - visible + 1);
}

}  // namespace kov
