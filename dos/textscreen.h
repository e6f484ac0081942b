// The text screen: a plain, copyable value holding what a VGA colour text
// console holds (cells, mode, cursor, window, colours). Every way of writing
// to the screen changes this one value; the backends only read it.
#pragma once

#include <array>
#include <cstdint>

namespace kov {

inline constexpr int kScreenCols = 80;
inline constexpr int kMaxRows = 50;

// A screen cell: low byte the CP437 character, high byte the attribute
// (bits 0-3 foreground, 4-6 background, 7 blink).
inline constexpr std::uint16_t MakeCell(std::uint8_t ch, std::uint8_t attr) {
  return static_cast<std::uint16_t>(ch | (attr << 8));
}
inline constexpr std::uint8_t CellChar(std::uint16_t cell) {
  return cell & 0xFF;
}
inline constexpr std::uint8_t CellAttr(std::uint16_t cell) {
  return cell >> 8;
}

inline constexpr std::uint16_t kBlankCell = MakeCell(' ', 7);

// A rectangle in 1-based screen coordinates, inclusive.
struct Window {
  int left = 1;
  int top = 1;
  int right = kScreenCols;
  int bottom = 25;
  bool operator==(const Window&) const = default;
};

using ScreenCells = std::array<std::uint16_t, kScreenCols * kMaxRows>;

// Every cell a space in colour 7. (Out of line: inlined, the 4,000 stores
// of a blank screen cost the compiler seconds wherever a screen is made.)
ScreenCells BlankCells();

struct TextScreen {
  int rows = 25;  // 25 (mode 3) or 50 (mode 64)
  ScreenCells cells = BlankCells();
  int cursor_col = 1;    // absolute, 1-based
  int cursor_row = 1;    // absolute, 1-based
  int cursor_shape = 2;  // _setcursortype: 0 hidden, 1 solid, 2 normal
  Window window;
  std::uint8_t attr = 7;  // console colours: textcolor | textbackground << 4
  // Bit 7 of an attribute is a bright background instead of blink, as the
  // VGA shows it with blinking switched off (iCE colours); a mode change
  // turns blinking back on.
  bool bright_backgrounds = false;
  // A row the program wants kept on the terminal (an error line), and what
  // it held then: it is kept while it still holds that. 0: none.
  int kept_row = 0;
  std::array<std::uint16_t, kScreenCols> kept_cells{};

  bool operator==(const TextScreen&) const = default;

  std::uint16_t& At(int col, int row) { return cells[Index(col, row)]; }
  std::uint16_t At(int col, int row) const { return cells[Index(col, row)]; }
  static constexpr int Index(int col, int row) { return (row - 1) * kScreenCols + (col - 1); }
  bool OnScreen(int col, int row) const {
    return col >= 1 && col <= kScreenCols && row >= 1 && row <= rows;
  }

  // Fills the rectangle with spaces in the given attribute.
  void Fill(const Window& r, std::uint8_t fill_attr);
  // Moves the rectangle's rows up by one and blanks its bottom row.
  void ScrollUp(const Window& r, std::uint8_t fill_attr);
  // Switches the mode (25 or 50 rows): clears everything, resets the window.
  void SetMode(int new_rows);
  // Marks `row` to be kept in view while it holds what it holds now.
  void KeepRow(int row);
  // Whether the kept row still holds what it held when it was marked.
  bool KeptRowStands() const;
};

}  // namespace kov
