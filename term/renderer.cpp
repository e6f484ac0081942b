#include "term/renderer.h"

#include <algorithm>
#include <cstring>

#include "dos/cp437.h"
#include "term/sequences.h"

namespace kov {

namespace {

// How far a row may move for the scrolling region to pay: a scroll costs
// about as much as redrawing a row or two.
constexpr int kMinScrollBenefit = 2;

std::uint32_t Xterm256Rgb(int i) {
  if (i >= 232) {
    const std::uint32_t v = static_cast<std::uint32_t>(8 + 10 * (i - 232));
    return v << 16 | v << 8 | v;
  }
  const int k = i - 16;
  auto level = [](int v) { return static_cast<std::uint32_t>(v ? 55 + 40 * v : 0); };
  return level(k / 36) << 16 | level(k / 6 % 6) << 8 | level(k % 6);
}

int Nearest256(std::uint32_t rgb) {
  int best = 16;
  long best_d = -1;
  for (int i = 16; i < 256; ++i) {
    const std::uint32_t x = Xterm256Rgb(i);
    long d = 0;
    for (int shift : {16, 8, 0}) {
      const long diff = static_cast<long>((rgb >> shift) & 0xFF) - ((x >> shift) & 0xFF);
      d += diff * diff;
    }
    if (best_d < 0 || d < best_d) best = i, best_d = d;
  }
  return best;
}

std::string Rgb(std::uint32_t rgb) {
  return std::to_string(rgb >> 16) + ';' + std::to_string((rgb >> 8) & 0xFF) + ';' +
         std::to_string(rgb & 0xFF);
}

std::string FgParam(ColorMode m, int c) {
  switch (m) {
    case ColorMode::kTrueColor:
      return "38;2;" + Rgb(kVgaPalette[c]);
    case ColorMode::k256:
      return "38;5;" + std::to_string(Nearest256(kVgaPalette[c]));
    case ColorMode::k16:
      // Bright as 90-97; normal intensity first for the Linux console,
      // whose 90-97 also turn bold on.
      return c < 8 ? "22;3" + std::to_string(kVgaToAnsi[c])
                   : "9" + std::to_string(kVgaToAnsi[c & 7]);
  }
  return {};
}

std::string BgParam(ColorMode m, int c) {
  switch (m) {
    case ColorMode::kTrueColor:
      return "48;2;" + Rgb(kVgaPalette[c]);
    case ColorMode::k256:
      return "48;5;" + std::to_string(Nearest256(kVgaPalette[c]));
    case ColorMode::k16:
      return c < 8 ? "4" + std::to_string(kVgaToAnsi[c]) : "10" + std::to_string(kVgaToAnsi[c & 7]);
  }
  return {};
}

bool Blank(std::uint8_t ch) {
  return ch == ' ' || ch == 0;
}

bool BlankOnBlack(std::uint16_t cell) {
  return Blank(CellChar(cell)) && (CellAttr(cell) & 0xF0) == 0;
}

// A screen cell as the terminal is to show it: blink resolved (or, with
// bright backgrounds, bit 7 kept as the background's brightness), and
// blanks reduced to their background (their foreground cannot be seen).
std::uint16_t Visible(std::uint16_t cell, bool blink_on, bool& has_blink,
                      bool bright_backgrounds = false) {
  std::uint8_t ch = CellChar(cell);
  std::uint8_t attr = CellAttr(cell);
  if (bright_backgrounds) return MakeCell(Blank(ch) ? ' ' : ch, Blank(ch) ? attr & 0xF0 : attr);
  if (attr & 0x80) {
    has_blink = has_blink || !Blank(ch);
    if (!blink_on) ch = ' ';
    attr &= 0x7F;
  }
  if (Blank(ch)) return MakeCell(' ', attr & 0x70);
  return MakeCell(ch, attr);
}

// CSI n x, with n left out when it is 1.
std::string Csi(int n, char final) {
  std::string s = "\x1b[";
  if (n != 1) s += std::to_string(n);
  s += final;
  return s;
}

// CUP: ESC[row;colH, shortened for column 1.
std::string Cup(int row, int col) {
  if (col == 1) return row == 1 ? KOV_HOME : "\x1b[" + std::to_string(row) + "H";
  return "\x1b[" + std::to_string(row) + ';' + std::to_string(col) + 'H';
}

// From column `from` to `to` on the same row.
std::string Horizontal(int from, int to) {
  if (to == from) return {};
  if (to > from) return Csi(to - from, 'C');  // CUF: ESC[nC
  if (from - to <= 3) return std::string(static_cast<std::size_t>(from - to), '\b');
  return Csi(from - to, 'D');  // CUB: ESC[nD
}

// The glyph of CP437 byte `b` as the terminal's character set takes it.
void AppendGlyph(std::string& out, std::uint8_t b, Glyphs glyphs) {
  if (glyphs == Glyphs::kAscii) {
    out += Cp437Ascii(b);
  } else {
    AppendCp437(out, b);
  }
}

// `text` wrapped between words to `width` columns (a word longer than the
// width is cut), each line ended by CR LF but the last. A no-break space
// (0xA0) keeps two words together and shows as a space.
std::string WrapWords(std::string_view text, int width) {
  std::string out, line;
  auto flush = [&] {
    if (!out.empty()) out += "\r\n";
    out += line.substr(0, static_cast<std::size_t>(width));
    line.clear();
  };
  while (!text.empty()) {
    const std::size_t space = text.find(' ');
    const std::string_view word = text.substr(0, space);
    const std::size_t wanted = line.size() + (line.empty() ? 0 : 1) + word.size();
    if (!line.empty() && wanted > static_cast<std::size_t>(width)) flush();
    if (!line.empty()) line += ' ';
    line += word;
    if (space == std::string_view::npos) break;
    text.remove_prefix(space + 1);
  }
  flush();
  for (char& c : out) {
    if (c == '\xA0') c = ' ';
  }
  return out;
}

// From row `from` to `to`, keeping the column.
std::string Vertical(int from, int to) {
  if (to > from) {
    return to - from <= 3 ? std::string(static_cast<std::size_t>(to - from), '\n')
                          : Csi(to - from, 'B');  // CUD: ESC[nB
  }
  if (to < from) return Csi(from - to, 'A');  // CUU: ESC[nA
  return {};
}

SgrPen PenFor(ColorMode mode) {
  SgrPen pen;
  for (int c = 0; c < 16; ++c) pen.fg[c] = FgParam(mode, c);
  for (int c = 0; c < 16; ++c) pen.bg[c] = BgParam(mode, c);
  return pen;
}

}  // namespace

// SGR: ESC[...m
void SgrPen::Apply(std::string& out, std::uint16_t cell) {
  const int f = CellAttr(cell) & 0x0F, b = CellAttr(cell) >> 4;
  const bool need_fg = CellChar(cell) != ' ' && f != fg_sent;
  const bool need_bg = b != bg_sent;
  if (!need_fg && !need_bg) return;
  out += "\x1b[";
  if (need_fg) out += fg[f];
  if (need_fg && need_bg) out += ';';
  if (need_bg) out += bg[b];
  out += 'm';
  if (need_fg) fg_sent = f;
  bg_sent = b;
}

Renderer::Renderer(ColorMode mode, Glyphs glyphs, bool repeat, bool erase_in_colour)
    : mode_(mode),
      glyphs_(glyphs),
      repeat_(repeat),
      erase_in_colour_(erase_in_colour),
      pen_(PenFor(mode)) {}

void Renderer::Invalidate() {
  invalid_ = true;
  notice_.clear();
  region_top_ = region_bottom_ = -1;
}

std::string Renderer::Render(const TextScreen& s, const PointerView& pointer, bool blink_on,
                             const RenderView& view) {
  if (view.term_cols < kScreenCols) return Notice(s, view);
  notice_.clear();
  Compose(s, pointer, blink_on, view);
  std::string out;
  const int rows = static_cast<int>(want_.size()) / kScreenCols;
  const bool moved = view.col_off != view_.col_off || view.row_off != view_.row_off ||
                     view.term_cols != view_.term_cols || view.term_rows != view_.term_rows;
  view_ = view;
  Scroll scrolled{0, 0, 0, 0};
  if (invalid_ || rows != rows_ || moved) {
    rows_ = rows;
    FullRedraw(out);
  } else {
    scrolled = ScrollMovedRows(out);
  }
  // The rows a scroll brought in first, where it left the cursor.
  if (scrolled.shift > 0) {
    for (int row = scrolled.last - scrolled.shift + 1; row <= scrolled.last; ++row)
      DrawRow(out, row);
  } else if (scrolled.shift < 0) {
    for (int row = scrolled.first; row < scrolled.first - scrolled.shift; ++row) DrawRow(out, row);
  }
  for (int row = 1; row <= rows_; ++row) DrawRow(out, row);
  if (!out.empty() && cursor_shown_ != 0) {
    // The cursor would wander over the frame as it is drawn.
    out.insert(0, KOV_CURSOR_OFF);
    cursor_shown_ = 0;
  }
  PlaceCursor(out, s, view);
  base_ = want_base_;
  return out;
}

void Renderer::Compose(const TextScreen& s, const PointerView& p, bool blink_on,
                       const RenderView& v) {
  const int rows = std::clamp(std::min(s.rows, v.term_rows), 1, kMaxRows);
  want_base_.assign(static_cast<std::size_t>(rows * kScreenCols), 0);
  has_blink_ = false;
  for (int row = 1; row <= rows; ++row) {
    const int screen_row = std::clamp(v.ScreenRow(row), 1, s.rows);
    for (int col = 1; col <= kScreenCols; ++col) {
      At(want_base_, row, col) =
          Visible(s.At(col, screen_row), blink_on, has_blink_, s.bright_backgrounds);
    }
  }
  if (v.hint) ComposeHint();
  want_ = want_base_;
  const int row = v.FrameRow(p.row, rows);
  if (p.shown && row != 0 && p.row <= s.rows && p.col >= 1 && p.col <= kScreenCols) {
    const std::uint16_t cell = s.At(p.col, p.row);
    const std::uint16_t under = MakeCell(CellChar(cell), PointerAttr(CellAttr(cell)));
    At(want_, row, p.col) = Visible(under, blink_on, has_blink_, s.bright_backgrounds);
  }
}

// The hint over the frame's first row, black on light grey, the rest of
// the row grey too, as a status line.
void Renderer::ComposeHint() {
  constexpr std::uint8_t kHintAttr = 0x70;
  for (int col = 1; col <= kScreenCols; ++col) {
    const std::size_t at = static_cast<std::size_t>(col - 1);
    const char ch = at < kShortHint.size() ? kShortHint[at] : ' ';
    At(want_base_, 1, col) = MakeCell(static_cast<std::uint8_t>(ch), kHintAttr);
  }
}

// Clears the whole terminal in VGA black (the screen stands on black, as
// on a monitor), so that no blank black cell needs sending after it. Where
// an erase shows the terminal's own background instead, every cell of the
// frame is drawn and the black around it painted.
void Renderer::FullRedraw(std::string& out) {
  if (region_top_ != 0) out += KOV_REGION_RESET;
  region_top_ = region_bottom_ = 0;
  out += KOV_PEN_RESET;
  pen_.fg_sent = pen_.bg_sent = -1;
  pen_.Apply(out, MakeCell(' ', 0));
  out += KOV_CLEAR;
  row_ = col_ = 0;
  shown_.assign(want_.size(), erase_in_colour_ ? MakeCell(' ', 0) : kUnknown);
  base_.assign(want_.size(), kUnknown);
  invalid_ = false;
  if (!erase_in_colour_) PaintMargins(out);
}

// The terminal's cells beside and above and below the frame, as black
// blanks.
void Renderer::PaintMargins(std::string& out) {
  auto paint = [&](int row, int from, int to) {
    if (from > to) return;
    pen_.Apply(out, MakeCell(' ', 0));
    out += kov::Cup(row, from);
    const int n = to - from + 1;
    if (repeat_ && n > 4) {
      out += ' ' + Csi(n - 1, 'b');
    } else {
      out.append(static_cast<std::size_t>(n), ' ');
    }
  };
  for (int row = 1; row <= view_.term_rows; ++row) {
    if (row <= view_.row_off || row > view_.row_off + rows_) {
      paint(row, 1, view_.term_cols);
    } else {
      paint(row, 1, view_.col_off);
      paint(row, view_.col_off + kScreenCols + 1, view_.term_cols);
    }
  }
  row_ = col_ = 0;
}

// Whether new row `now` shows what old row `before` showed (both without
// the pointer).
bool Renderer::SameRow(int now, int before) const {
  const auto* a = &want_base_[static_cast<std::size_t>((now - 1) * kScreenCols)];
  return std::equal(a, a + kScreenCols,
                    &base_[static_cast<std::size_t>((before - 1) * kScreenCols)]);
}

// Finds the rows that moved up or down by whole rows since the last frame
// and moves them with the terminal's scrolling region, when that saves
// redrawing more rows than it spoils.
Renderer::Scroll Renderer::ScrollMovedRows(std::string& out) {
  // The rows a scroll brings in beside the frame would take the
  // terminal's own background.
  if (!erase_in_colour_ && view_.term_cols > kScreenCols) return {0, 0, 0, 0};
  int changed = 0;
  for (int row = 1; row <= rows_; ++row) changed += !SameRow(row, row);
  if (changed <= kMinScrollBenefit) return {0, 0, 0, 0};
  Scroll best{kMinScrollBenefit - 1, 0, 0, 0};
  for (int shift = 1 - rows_; shift < rows_; ++shift) {
    for (int row = 1; shift != 0 && row <= rows_;) {
      const Scroll run = RunAt(row, shift);
      if (run.benefit > best.benefit) best = run;
    }
  }
  if (best.shift != 0) ApplyScroll(out, best.first, best.last, best.shift);
  return best;
}

// The run of rows from `row` on where new row r shows old row r + shift,
// as the region that moves it; `row` is left after the run. The benefit
// is the rows it puts right less the rows it blanks that were right.
Renderer::Scroll Renderer::RunAt(int& row, int shift) const {
  const int first = row;
  int benefit = 0;
  while (row <= rows_ && row + shift >= 1 && row + shift <= rows_ && SameRow(row, row + shift)) {
    benefit += !SameRow(row, row);
    ++row;
  }
  if (row == first) {
    ++row;
    return {0, 0, 0, 0};
  }
  const int last = row - 1;
  const Scroll s{0, shift > 0 ? first : first + shift, shift > 0 ? last + shift : last, shift};
  const int blank_lo = shift > 0 ? last + 1 : s.first;
  const int blank_hi = shift > 0 ? s.last : first - 1;
  for (int r = blank_lo; r <= blank_hi; ++r) benefit -= SameRow(r, r);
  return {benefit, s.first, s.last, shift};
}

// DECSTBM: ESC[top;bottomr (sent only when the region differs from the
// one the terminal keeps from the last scroll), then LF at the bottom
// margin (up) or RI: ESC M at the top margin (down). The rows scrolled in
// are blank in the background in effect, and known as such.
void Renderer::ApplyScroll(std::string& out, int first, int last, int shift) {
  const int in_from = shift > 0 ? last - shift + 1 : first;
  const int in_to = shift > 0 ? last : first - shift - 1;
  // The region spans the terminal's width: rows that scroll in beside the
  // frame take the background in effect, which must then be black.
  const int bg = view_.term_cols > kScreenCols ? 0 : IncomingBackground(in_from, in_to);
  pen_.Apply(out, MakeCell(' ', static_cast<std::uint8_t>(bg << 4)));
  const int top = first + view_.row_off, bottom = last + view_.row_off;
  if (top != region_top_ || bottom != region_bottom_) {
    out += "\x1b[" + std::to_string(top) + ';' + std::to_string(bottom) + 'r';
    region_top_ = top;
    region_bottom_ = bottom;
    row_ = col_ = 0;  // DECSTBM homes the cursor
  }
  if (shift > 0) {
    if (row_ != last || col_ != 1) out += Cup(last, 1);
    out.append(static_cast<std::size_t>(shift), '\n');
    row_ = last;
  } else {
    if (row_ != first || col_ != 1) out += Cup(first, 1);
    for (int i = 0; i < -shift; ++i) out += "\x1bM";
    row_ = first;
  }
  col_ = 1;
  // Without an erase in colour, what the rows scrolled in show is not a
  // VGA colour: they are drawn whole.
  const Cell blank =
      erase_in_colour_ ? MakeCell(' ', static_cast<std::uint8_t>(bg << 4)) : kUnknown;
  for (auto* cells : {&shown_, &base_}) {
    std::vector<Cell> moved = *cells;
    for (int row = first; row <= last; ++row) {
      const int from = row + shift;
      const bool kept = from >= first && from <= last;
      for (int col = 1; col <= kScreenCols; ++col) {
        At(moved, row, col) = kept ? At(*cells, from, col) : cells == &shown_ ? blank : kUnknown;
      }
    }
    *cells = std::move(moved);
  }
}

// The background most cells of rows from..to are to have: the one a
// scroll fills them with.
int Renderer::IncomingBackground(int from, int to) const {
  std::array<int, 8> count{};
  for (int row = from; row <= to; ++row) {
    for (int col = 1; col <= kScreenCols; ++col) ++count[(CellAttr(At(want_, row, col)) >> 4) & 7];
  }
  return static_cast<int>(std::max_element(count.begin(), count.end()) - count.begin());
}

// Whether a relative move between frame rows `from` and `to` ends where it
// should: with a scrolling region kept, a line feed at its bottom margin
// scrolls, and CUD and CUU stop at its margins, so both rows must lie on
// the same side of it.
bool Renderer::VerticalMoveSafe(int from, int to) const {
  if (region_top_ <= 0) return region_top_ == 0;
  const auto zone = [&](int row) {
    const int r = row + view_.row_off;
    return r < region_top_ ? 0 : r <= region_bottom_ ? 1 : 2;
  };
  return zone(from) == zone(to);
}

void Renderer::DrawRow(std::string& out, int row) {
  for (int col = 1; col <= kScreenCols; ++col) {
    const Cell want = At(want_, row, col);
    if (want == At(shown_, row, col)) continue;
    MoveTo(out, row, col);
    pen_.Apply(out, want);
    const std::size_t glyph_at = out.size();
    AppendGlyph(out, CellChar(want), glyphs_);
    At(shown_, row, col) = want;
    // The same cell again to be drawn right after: a repeat of the glyph
    // where that is shorter than the glyphs themselves.
    int same = 0;
    while (repeat_ && col + same < kScreenCols && At(want_, row, col + same + 1) == want &&
           At(shown_, row, col + same + 1) != want) {
      ++same;
    }
    // A repeat that leaves the cursor on the last column sets some
    // terminals' pending wrap (libvterm's, with autowrap on): that glyph
    // goes out on its own.
    if (col + same == kScreenCols - 1) --same;
    if (same > 0) {
      const std::string rep = Csi(same, 'b');
      if (rep.size() < (out.size() - glyph_at) * static_cast<std::size_t>(same)) {
        out += rep;
        for (int c = col + 1; c <= col + same; ++c) At(shown_, row, c) = want;
        col += same;
      }
    }
    // Autowrap is off, but where the cursor stands after the last column
    // differs between terminals.
    col_ = col == kScreenCols ? 0 : col + 1;
  }
}

void Renderer::PlaceCursor(std::string& out, const TextScreen& s, const RenderView& v) {
  const int row = v.FrameRow(s.cursor_row, rows_);
  const bool show =
      s.cursor_shape != 0 && row != 0 && s.cursor_col >= 1 && s.cursor_col <= kScreenCols;
  if (show) {
    MoveTo(out, row, s.cursor_col);
    if (cursor_shown_ != 1) out += KOV_CURSOR_ON;
    cursor_shown_ = 1;
  } else if (cursor_shown_ != 0) {
    out += KOV_CURSOR_OFF;
    cursor_shown_ = 0;
  }
}

// The shortest way there: a CUP, a relative move, a carriage return, or
// rewriting a few unchanged cells on the way.
void Renderer::MoveTo(std::string& out, int row, int col) {
  if (row == row_ && col == col_) return;
  if (row == row_ && col_ > 0 && col > col_ && col - col_ <= 4 && Rewritable(row, col_, col - 1)) {
    for (int c = col_; c < col; ++c) out += static_cast<char>(CellChar(At(shown_, row, c)));
    col_ = col;
    return;
  }
  std::string best = Cup(row, col);
  if (row_ > 0 && VerticalMoveSafe(row_, row)) {
    const std::string down = Vertical(row_, row);
    const int term_col = col + view_.col_off;
    std::string cr = down + '\r' + (term_col > 1 ? Csi(term_col - 1, 'C') : "");
    if (cr.size() < best.size()) best = std::move(cr);
    if (col_ > 0) {
      std::string rel = down + Horizontal(col_, col);
      if (rel.size() < best.size()) best = std::move(rel);
    }
  }
  out += best;
  row_ = row;
  col_ = col;
}

// CUP to a cell of the frame.
std::string Renderer::Cup(int row, int col) const {
  return kov::Cup(row + view_.row_off, col + view_.col_off);
}

// Whether cells from..to can be written again as they are, one byte each,
// in the colours now in effect.
bool Renderer::Rewritable(int row, int from, int to) const {
  for (int col = from; col <= to; ++col) {
    const Cell cell = At(shown_, row, col);
    const std::uint8_t ch = CellChar(cell);
    const int fg = CellAttr(cell) & 0x0F, bg = CellAttr(cell) >> 4;
    if (cell == kUnknown || kCp437[ch] >= 0x80 || bg != pen_.bg_sent) return false;
    if (ch != ' ' && fg != pen_.fg_sent) return false;
  }
  return true;
}

// Shown instead of the screen while the terminal is narrower than it,
// wrapped to its width (down to 10 columns) with each size kept whole.
std::string Renderer::Notice(const TextScreen& s, const RenderView& v) {
  constexpr int kMinWidth = 10;
  const int width = std::max(v.term_cols, kMinWidth);
  auto size = [](int cols, int rows) {
    return std::to_string(cols) + "\xA0x\xA0" + std::to_string(rows);
  };
  const std::string text = WrapWords("Needed: " + size(kScreenCols, s.rows), width) + "\r\n" +
                           WrapWords("This terminal: " + size(v.term_cols, v.term_rows), width) +
                           "\r\n" + WrapWords("Please make it wider.", width);
  if (text == notice_) return {};
  notice_ = text;
  invalid_ = true;
  pen_.fg_sent = pen_.bg_sent = -1;
  row_ = col_ = 0;
  cursor_shown_ = 0;
  // Its line ends must not scroll a region kept from the frames.
  const std::string region = region_top_ != 0 ? KOV_REGION_RESET : "";
  region_top_ = region_bottom_ = 0;
  return region + KOV_PEN_RESET KOV_CLEAR KOV_HOME KOV_CURSOR_OFF + text;
}

RenderView CentredView(const TextScreen& s, int cols, int rows, int top) {
  RenderView v{top, rows, cols};
  v.col_off = std::max(0, (cols - kScreenCols) / 2);
  v.row_off = std::max(0, (rows - s.rows) / 2);
  return v;
}

std::string RenderFarewell(const TextScreen& s, ColorMode mode, Glyphs glyphs) {
  // Light grey and black are the terminal's own colours here.
  SgrPen pen = PenFor(mode);
  pen.fg[7] = "39";
  pen.bg[0] = "49";
  pen.fg_sent = 7, pen.bg_sent = 0;
  std::string out = KOV_PEN_RESET;
  auto cells = [&](int row, int to) {
    for (int col = 1; col <= to; ++col) {
      bool unused = false;
      const std::uint16_t cell = Visible(s.At(col, row), true, unused, s.bright_backgrounds);
      pen.Apply(out, cell);
      AppendGlyph(out, CellChar(cell), glyphs);
    }
  };
  auto reset = [&] {
    if (pen.fg_sent != 7 || pen.bg_sent != 0) out += KOV_PEN_RESET;
    pen.fg_sent = 7, pen.bg_sent = 0;
  };
  for (int row = 1; row < s.cursor_row && row <= s.rows; ++row) {
    int last = kScreenCols;
    while (last >= 1 && BlankOnBlack(s.At(last, row))) --last;
    cells(row, last);
    reset();
    out += "\r\n";
  }
  cells(s.cursor_row, s.cursor_col - 1);
  reset();
  return out;
}

}  // namespace kov
