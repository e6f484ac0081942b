// The readable screen image format (.kimg): a character layer and colour
// layers, parsed into rows of 80 screen cells (character | attribute << 8).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kov {

inline constexpr int kKimgCols = 80;

struct Kimg {
  std::string file;    // the source, for messages
  int rows = 25;       // 25 or 50, from @size
  int chars_line = 0;  // file line of the first @chars row, so later checks can cite a line
  std::vector<std::uint16_t> cells;  // rows * 80, row-major

  // Column and row count from 1, as on screen.
  std::uint16_t At(int col, int row) const { return cells[(row - 1) * kKimgCols + (col - 1)]; }
  // The file line that holds row `row` of the character layer.
  int LineOfRow(int row) const { return chars_line + row - 1; }
};

// Parses a .kimg text; every fault is a ContentError naming file and line.
Kimg ParseKimg(std::string_view text, const std::string& file);
Kimg LoadKimg(const std::string& path);

}  // namespace kov
