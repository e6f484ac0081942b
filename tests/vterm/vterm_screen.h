// A libvterm terminal to feed bytes into and read back what a terminal
// shows: characters, colours, the cursor.
#pragma once

#include <vterm.h>

#include <cstdint>
#include <string_view>

#include "tests/vterm/terminal.h"

namespace kov {

class VtermScreen {
 public:
  VtermScreen(int rows, int cols, const vt::TermSetup& setup = {})
      : vt_(vt::NewTerm(rows, cols, setup)), screen_(vterm_obtain_screen(vt_.get())) {}

  void Feed(std::string_view bytes) { vterm_input_write(vt_.get(), bytes.data(), bytes.size()); }

  // The character at a 1-based cell, a blank as ' '.
  char32_t Char(int row, int col) const {
    const VTermScreenCell c = Cell(row, col);
    return c.chars[0] ? static_cast<char32_t>(c.chars[0]) : U' ';
  }
  std::uint32_t Fg(int row, int col) const { return Rgb(Cell(row, col).fg); }
  std::uint32_t Bg(int row, int col) const { return Rgb(Cell(row, col).bg); }
  // The colour as sent: an index of the 256 palette, or -1 for RGB.
  int FgIndex(int row, int col) const {
    const VTermColor c = Cell(row, col).fg;
    return VTERM_COLOR_IS_INDEXED(&c) ? c.indexed.idx : -1;
  }
  int BgIndex(int row, int col) const {
    const VTermColor c = Cell(row, col).bg;
    return VTERM_COLOR_IS_INDEXED(&c) ? c.indexed.idx : -1;
  }
  bool FgDefault(int row, int col) const {
    const VTermColor c = Cell(row, col).fg;
    return VTERM_COLOR_IS_DEFAULT_FG(&c);
  }
  int CursorRow() const { return Cursor().row + 1; }
  int CursorCol() const { return Cursor().col + 1; }

 private:
  VTermScreenCell Cell(int row, int col) const {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &c);
    return c;
  }
  std::uint32_t Rgb(VTermColor c) const {
    vterm_screen_convert_color_to_rgb(screen_, &c);
    return static_cast<std::uint32_t>(c.rgb.red << 16 | c.rgb.green << 8 | c.rgb.blue);
  }
  VTermPos Cursor() const {
    VTermPos p{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_.get()), &p);
    return p;
  }

  vt::Term vt_;
  VTermScreen* screen_;
};

}  // namespace kov
