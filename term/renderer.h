// Turns the text screen into the bytes that bring a terminal from the last
// frame sent to this one. A pure class: it diffs against what it sent,
// sends only changed cells, keeps the colours and cursor position it left
// the terminal with, and moves rows that moved with the terminal's
// scrolling region. Blink and the mouse pointer are drawn here, over the
// grid, which is never changed.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dos/pointer.h"
#include "dos/textscreen.h"
#include "dos/vga.h"
#include "term/termcaps.h"

namespace kov {

// How glyphs reach the terminal: as UTF-8, or, where the locale's
// character set is not UTF-8, each as its nearest ASCII character.
enum class Glyphs { kUtf8, kAscii };

// Where the frame goes on the terminal.
struct RenderView {
  int top = 1;  // screen row shown on the frame's first row (below a pinned one)
  int term_rows = kMaxRows;
  int term_cols = kScreenCols;
  // The frame's top-left cell is terminal cell (1 + col_off, 1 + row_off):
  // a screen smaller than the terminal sits in its middle, on black.
  int col_off = 0;
  int row_off = 0;
  // A screen row shown on the frame's first row, above the rows from `top`
  // (an error line a short terminal would not show); 0 for none.
  int pinned = 0;
  // The frame's first row holds the short-terminal hint (kShortHint)
  // instead, where nothing is pinned: the way out, which a terminal
  // shorter than the 80x50 screen may not show. It is no screen cell.
  bool hint = false;

  // Whether the frame's first row is taken by a pinned row or the hint.
  bool FirstRowTaken() const { return pinned != 0 || hint; }
  // The screen row that row `row` of the frame shows (0: the hint).
  int ScreenRow(int row) const {
    if (!FirstRowTaken()) return top + row - 1;
    return row == 1 ? pinned : top + row - 2;
  }
  // The row of the frame that shows screen row `screen_row`, or 0.
  int FrameRow(int screen_row, int frame_rows) const {
    if (pinned && screen_row == pinned) return 1;
    const int first = FirstRowTaken() ? 2 : 1;
    const int row = screen_row - top + first;
    return row >= first && row <= frame_rows ? row : 0;
  }
};

// The hint on the first row of a terminal shorter than the 80x50 screen.
inline constexpr std::string_view kShortHint =
    "This window shows part of the 50 rows. Esc leaves the menus; Ctrl-C ends kov.";

// The view of a screen on a terminal of `cols` x `rows` whose first row
// shows screen row `top`: centred where the terminal is bigger.
RenderView CentredView(const TextScreen& s, int cols, int rows, int top);

// The colours last sent to the terminal (-1 when unknown) and the SGR
// parameters of each colour; sends only the colours that differ.
struct SgrPen {
  std::array<std::string, 16> fg;
  std::array<std::string, 16> bg;  // 8-15: bright, with iCE colours
  int fg_sent = -1, bg_sent = -1;
  // A blank needs only its background.
  void Apply(std::string& out, std::uint16_t visible_cell);
};

class Renderer {
 public:
  // `repeat`: the terminal takes ECMA-48's REP (CSI n b), which repeats
  // the glyph before it, for runs of the same cell. `erase_in_colour`: an
  // erase fills with the background in effect (terminfo's bce); without
  // it an erased cell shows the terminal's own background, so every black
  // cell is drawn.
  explicit Renderer(ColorMode mode = ColorMode::kTrueColor, Glyphs glyphs = Glyphs::kUtf8,
                    bool repeat = false, bool erase_in_colour = true);

  // The bytes for this frame; empty when nothing changed. `blink_on`: the
  // phase in which blinking cells show their character.
  std::string Render(const TextScreen& s, const PointerView& pointer, bool blink_on,
                     const RenderView& view);
  // The next frame is drawn in full (after a resize, a resume, a launched
  // program): the terminal's contents, colours and cursor are unknown.
  void Invalidate();
  // Whether the last frame held visible blinking cells.
  bool HasBlink() const { return has_blink_; }
  ColorMode mode() const { return mode_; }
  // REP from the next frame on (once the terminal has said it takes it).
  void SetRepeat(bool repeat) { repeat_ = repeat; }

 private:
  using Cell = std::uint16_t;
  static constexpr Cell kUnknown = 0xFFFF;  // composed cells never set bit 15

  void Compose(const TextScreen& s, const PointerView& p, bool blink_on, const RenderView& v);
  void FullRedraw(std::string& out);
  void PaintMargins(std::string& out);
  // A move of rows first..last of the terminal by `shift` rows (up when
  // positive) through the scrolling region, and what it saves.
  struct Scroll {
    int benefit, first, last, shift;
  };
  bool SameRow(int now, int before) const;
  Scroll ScrollMovedRows(std::string& out);
  Scroll RunAt(int& row, int shift) const;
  void ApplyScroll(std::string& out, int first, int last, int shift);
  int IncomingBackground(int from, int to) const;
  bool VerticalMoveSafe(int from, int to) const;
  void DrawRow(std::string& out, int row);
  void PlaceCursor(std::string& out, const TextScreen& s, const RenderView& v);
  void MoveTo(std::string& out, int row, int col);
  std::string Cup(int row, int col) const;
  bool Rewritable(int row, int from, int to) const;
  std::string Notice(const TextScreen& s, const RenderView& v);
  void ComposeHint();

  Cell& At(std::vector<Cell>& cells, int row, int col) {
    return cells[static_cast<std::size_t>((row - 1) * kScreenCols + (col - 1))];
  }
  Cell At(const std::vector<Cell>& cells, int row, int col) const {
    return cells[static_cast<std::size_t>((row - 1) * kScreenCols + (col - 1))];
  }

  ColorMode mode_;
  Glyphs glyphs_;
  bool repeat_;
  bool erase_in_colour_;
  SgrPen pen_;

  int rows_ = 0;                 // terminal rows the frame covers
  RenderView view_;              // where the last frame went
  std::vector<Cell> shown_;      // what the terminal shows
  std::vector<Cell> base_;       // the same without the pointer
  std::vector<Cell> want_;       // the frame being drawn
  std::vector<Cell> want_base_;  // ... without the pointer
  bool invalid_ = true;
  bool has_blink_ = false;
  int row_ = 0, col_ = 0;  // terminal cursor, 0 when unknown
  // The terminal's scrolling region (terminal rows), kept between scrolls:
  // 0, 0 for the whole screen, -1 when unknown.
  int region_top_ = -1, region_bottom_ = -1;
  int cursor_shown_ = -1;  // terminal cursor visibility, -1 unknown
  std::string notice_;     // the narrow-terminal notice on screen
};

// The last frame as ordinary output at the terminal's cursor, for the
// normal screen after leaving: rows 1 to the one above the cursor's, each
// ended by a line end (trailing blanks trimmed), then the cursor's row up
// to its column. Light grey on black shows in the terminal's own colours.
std::string RenderFarewell(const TextScreen& s, ColorMode mode, Glyphs glyphs = Glyphs::kUtf8);

}  // namespace kov
