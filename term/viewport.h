// Which rows of the text screen a terminal with fewer rows than the screen
// mode shows. While the program blocks for a key, what it wrote since its
// previous wait stays in view (a prompt, an error block at the top);
// otherwise the lowest row holding anything but blanks stays in view, with
// as much of the top above it as fits. A row the program marked to keep (an
// error line) that falls outside the view is pinned above it, on the
// terminal's first row, while it still holds what it held. A pure class.
#pragma once

#include <array>
#include <cstdint>

#include "dos/textscreen.h"

namespace kov {

class Viewport {
 public:
  // Places the view for a frame and returns its first screen row (shown on
  // terminal row 1, or on row 2 below a pinned row). `waiting`: the program
  // blocks in getch.
  int Place(const TextScreen& s, int term_rows, bool waiting);
  int top() const { return top_ + (pinned_ ? 1 : 0); }
  // The row pinned above the view, 0 for none.
  int pinned() const { return pinned_; }
  // The screen row under terminal row `term_row`.
  int ScreenRow(int term_row) const {
    if (pinned_ && term_row == 1) return pinned_;
    return top() + term_row - (pinned_ ? 2 : 1);
  }

 private:
  void Reveal(const TextScreen& s, int first, int last, int visible);

  int top_ = 1;     // the view's first row, were nothing pinned
  int pinned_ = 0;  // the kept row shown above the view
  // The cells as they were at the previous wait for a key.
  std::array<std::uint16_t, kScreenCols* kMaxRows> at_wait_ = TextScreen{}.cells;
};

// Whether a row holds nothing but blanks (space or 0 on background 0).
bool BlankRow(const TextScreen& s, int row);

}  // namespace kov
