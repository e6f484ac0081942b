// What ansilove, the scene's own ANSI renderer, makes of an art file, and a
// comparison of the emulator's screen with it cell for cell: each cell of
// the screen is drawn in its colours with the glyph ansilove draws for its
// character (from ansilove's rendering of all 256 glyphs of code page 437),
// and must give the very pixels ansilove drew for that cell of the art.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace kov::e2e {

class AnsiloveImage {
 public:
  static constexpr int kCellW = 8, kCellH = 16;

  // ansilove's PNG of `file`, rendered with the hints of its SAUCE record
  // (columns, iCE colours); `extra` are further options. Nullopt, and the
  // reason in `error`, when ansilove or the PNG fails.
  static std::optional<AnsiloveImage> Render(const std::string& file, std::string& error,
                                             const std::vector<std::string>& extra = {});

  int Cols() const { return width_ / kCellW; }
  int Rows() const { return height_ / kCellH; }
  // The colour (0xRRGGBB) of pixel (x, y) of cell (col, row), all from 0.
  std::uint32_t Pixel(int col, int row, int x, int y) const {
    return pixels_[static_cast<std::size_t>((row * kCellH + y) * width_ + col * kCellW + x)];
  }

 private:
  int width_ = 0, height_ = 0;
  std::vector<std::uint32_t> pixels_;
};

// Rows `rows` of the emulator's screen from terminal row `term_row`
// (column `term_col` holding column 1) against ansilove's rows of `art`
// from `art_row` (from 0): "" when every pixel agrees, or how many cells
// differ and the first few.
std::string CompareWithAnsilove(const Session& s, int term_col, int term_row,
                                const AnsiloveImage& art, int art_row, int rows);

}  // namespace kov::e2e
