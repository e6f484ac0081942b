// The renderer, read back through libvterm: what a terminal shows after
// each frame, and what the frames cost.
#include "term/renderer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "dos/cp437.h"
#include "tests/vterm/vterm_screen.h"

namespace kov {
namespace {

// The cell the terminal should show on terminal row `row`.
struct Expected {
  char32_t ch;
  std::uint32_t fg, bg;
  bool blank;
};

Expected ExpectedCell(const TextScreen& s, const PointerView& p, bool blink_on, int screen_row,
                      int col) {
  const std::uint16_t cell = s.At(col, screen_row);
  std::uint8_t ch = CellChar(cell), attr = CellAttr(cell);
  if (p.shown && p.row == screen_row && p.col == col) attr = PointerAttr(attr);
  if ((attr & 0x80) && !blink_on) ch = ' ';
  const bool blank = ch == ' ' || ch == 0;
  return {blank ? U' ' : kCp437[ch], kVgaPalette[attr & 0x0F], kVgaPalette[(attr >> 4) & 7], blank};
}

testing::AssertionResult Shows(const VtermScreen& vt, const TextScreen& s, const PointerView& p,
                               bool blink_on, const RenderView& v) {
  int wrong = 0;
  std::string first;
  const int rows = std::min(s.rows, v.term_rows);
  for (int row = 1; row <= rows; ++row) {
    for (int col = 1; col <= kScreenCols; ++col) {
      const Expected e = ExpectedCell(s, p, blink_on, v.ScreenRow(row), col);
      const int r = row + v.row_off, c = col + v.col_off;
      const bool ok =
          vt.Char(r, c) == e.ch && vt.Bg(r, c) == e.bg && (e.blank || vt.Fg(r, c) == e.fg);
      if (!ok && wrong++ == 0) {
        first = "first at terminal row " + std::to_string(row) + " col " + std::to_string(col);
      }
    }
  }
  // Around the frame: blank black.
  for (int row = 1; row <= v.term_rows; ++row) {
    for (int col = 1; col <= v.term_cols; ++col) {
      const int r = row - v.row_off, c = col - v.col_off;
      if (r >= 1 && r <= rows && c >= 1 && c <= kScreenCols) continue;
      if ((vt.Char(row, col) != U' ' || vt.Bg(row, col) != 0) && wrong++ == 0) {
        first = "first beside the frame at terminal row " + std::to_string(row) + " col " +
                std::to_string(col);
      }
    }
  }
  if (wrong == 0) return testing::AssertionSuccess();
  return testing::AssertionFailure() << wrong << " cells wrong, " << first;
}

void Put(TextScreen& s, int col, int row, std::string_view text, std::uint8_t attr) {
  for (char c : text) s.At(col++, row) = MakeCell(static_cast<std::uint8_t>(c), attr);
}

std::size_t Count(const std::string& hay, std::string_view needle) {
  std::size_t n = 0;
  for (auto pos = hay.find(needle); pos != std::string::npos; pos = hay.find(needle, pos + 1)) ++n;
  return n;
}

class RendererTest : public testing::Test {
 protected:
  // Renders and feeds the terminal; returns the bytes.
  std::string Frame(bool blink_on = true) {
    const std::string out = r_.Render(s_, p_, blink_on, view_);
    vt_.Feed(out);
    return out;
  }

  TextScreen s_;
  PointerView p_;
  RenderView view_{1, 25, 80};
  Renderer r_;
  VtermScreen vt_{25, 80};
};

TEST_F(RendererTest, DrawsCharactersAndColours) {
  Put(s_, 1, 1, "Hello", 0x1E);
  s_.At(10, 2) = MakeCell(0xC9, 0x4F);  // ╔
  s_.At(11, 2) = MakeCell(0x01, 0x06);  // ☺
  s_.At(12, 2) = MakeCell(0x00, 0x20);  // byte 0 as a blank
  s_.cursor_shape = 0;
  Frame();
  EXPECT_TRUE(Shows(vt_, s_, p_, true, view_));
  EXPECT_EQ(vt_.Char(2, 10), U'╔');
  EXPECT_EQ(vt_.Fg(1, 1), 0xFFFF55u);
  EXPECT_EQ(vt_.Bg(1, 1), 0x0000AAu);
  EXPECT_EQ(vt_.Fg(2, 11), 0xAA5500u);  // brown, not dark yellow
}

TEST_F(RendererTest, SendsOnlyWhatChanged) {
  Put(s_, 1, 3, "some text on a row", 0x07);
  Frame();
  EXPECT_EQ(Frame(), "") << "nothing changed";
  s_.At(40, 12) = MakeCell('x', 0x07);
  const std::string one = Frame();
  EXPECT_TRUE(Shows(vt_, s_, p_, true, view_));
  EXPECT_LE(one.size(), 30u) << "one cell, a cursor move, no colours";
  EXPECT_EQ(Count(one, "38;2"), 0u) << "colours unchanged since the last frame";
  EXPECT_EQ(Frame(), "");
}

TEST_F(RendererTest, SkipsColoursThatAreInEffect) {
  Frame();
  s_.At(5, 3) = MakeCell('a', 0x1E);
  s_.At(6, 3) = MakeCell('b', 0x1E);
  s_.At(70, 20) = MakeCell('c', 0x1E);
  s_.At(71, 20) = MakeCell(' ', 0x10);  // a blank needs only its background
  const std::string out = Frame();
  EXPECT_TRUE(Shows(vt_, s_, p_, true, view_));
  EXPECT_EQ(Count(out, "\x1b[38;2;255;255;85;48;2;0;0;170m"), 1u) << out;
  EXPECT_EQ(Count(out, "38;2"), 1u);
}

TEST_F(RendererTest, BlinkingCellsShowAndHideTheirCharacter) {
  Put(s_, 1, 1, "ERROR", 0x8C);
  Put(s_, 1, 2, "steady", 0x0C);
  Frame(true);
  EXPECT_TRUE(r_.HasBlink());
  EXPECT_TRUE(Shows(vt_, s_, p_, true, view_));
  const std::string off = Frame(false);
  EXPECT_TRUE(Shows(vt_, s_, p_, false, view_));
  EXPECT_EQ(vt_.Char(1, 1), U' ');
  EXPECT_EQ(vt_.Char(2, 1), U's');
  EXPECT_LE(off.size(), 20u) << "only the five blinking cells";
  Frame(true);
  EXPECT_EQ(vt_.Char(1, 1), U'E');
  Put(s_, 1, 1, "     ", 0x8C);  // blinking blanks need no timer
  Frame();
  EXPECT_FALSE(r_.HasBlink());
}

TEST_F(RendererTest, BrightBackgroundsInsteadOfBlinkWithIceColours) {
  s_.bright_backgrounds = true;
  Put(s_, 1, 1, "iCE", 0x9F);  // white on light blue
  Put(s_, 1, 2, "   ", 0xF0);  // blanks on white
  Put(s_, 1, 3, "   ", 0x80);  // blanks on dark grey, not black
  Frame(false);
  EXPECT_FALSE(r_.HasBlink());
  EXPECT_EQ(vt_.Char(1, 1), U'i');
  EXPECT_EQ(vt_.Bg(1, 1), 0x5555FFu);
  EXPECT_EQ(vt_.Bg(2, 1), 0xFFFFFFu);
  EXPECT_EQ(vt_.Bg(3, 2), 0x555555u);
  Renderer sixteen(ColorMode::k16);
  EXPECT_NE(sixteen.Render(s_, p_, true, view_).find("\x1b[97;104m"), std::string::npos);
}

TEST_F(RendererTest, PointerIsAnOverlay) {
  Put(s_, 1, 5, "under", 0x1F);
  const TextScreen before = s_;
  p_ = {true, 2, 5};
  Frame();
  EXPECT_TRUE(Shows(vt_, s_, p_, true, view_));
  EXPECT_EQ(vt_.Fg(5, 2), kVgaPalette[8]);  // 0x1F inverted: 0x68
  EXPECT_EQ(vt_.Bg(5, 2), kVgaPalette[6]);
  p_ = {true, 3, 5};
  Frame();
  EXPECT_TRUE(Shows(vt_, s_, p_, true, view_));
  p_.shown = false;
  Frame();
  EXPECT_TRUE(Shows(vt_, s_, p_, true, view_));
  EXPECT_EQ(s_, before);
}

TEST_F(RendererTest, CursorStandsAtTheConsoleCursorWhileShown) {
  s_.cursor_shape = 2;
  s_.cursor_col = 17, s_.cursor_row = 9;
  std::string out = Frame();
  EXPECT_EQ(vt_.CursorRow(), 9);
  EXPECT_EQ(vt_.CursorCol(), 17);
  EXPECT_NE(out.find("\x1b[?25h"), std::string::npos);
  s_.cursor_shape = 0;
  out = Frame();
  EXPECT_EQ(out, "\x1b[?25l");
  s_.cursor_shape = 2;
  s_.cursor_col = 18;
  out = Frame();
  EXPECT_EQ(vt_.CursorCol(), 18);
  EXPECT_LE(out.size(), 9u) << "a one-column move and the cursor shown";
}

// The article view: 17 rows of text, one line on.
TEST_F(RendererTest, ScrolledRowsMoveWithTheScrollingRegion) {
  auto line = [](int n) {
    std::string s = "Line " + std::to_string(n) + " of a poem that runs across the whole width";
    s.resize(80, '.');
    return s;
  };
  auto view = [&](int first) {
    for (int row = 5; row <= 21; ++row) Put(s_, 1, row, line(first + row - 5), 0x0F);
    Put(s_, 70, 3, std::to_string(first * 3 % 100), 0x0F);
  };
  Put(s_, 1, 1, "frame above", 0x1E);
  Put(s_, 1, 23, "frame below", 0x1E);
  s_.cursor_shape = 0;
  view(1);
  Frame();
  for (int first : {2, 3, 2, 1}) {
    view(first);
    const std::string out = Frame();
    EXPECT_TRUE(Shows(vt_, s_, p_, true, view_)) << "first line " << first;
    EXPECT_LE(out.size(), 160u) << "first line " << first;
  }
}

TEST_F(RendererTest, InvalidateRedrawsInFull) {
  Put(s_, 1, 1, "keep me", 0x2A);
  Frame();
  vt_.Feed("\x1b[0m\x1b[2J\x1b[5;5Hgarbage");
  EXPECT_EQ(Frame(), "");
  r_.Invalidate();
  Frame();
  EXPECT_TRUE(Shows(vt_, s_, p_, true, view_));
}

TEST_F(RendererTest, NarrowTerminalGetsANotice) {
  Put(s_, 1, 1, "screen", 0x07);
  Frame();
  view_.term_cols = 60;
  const std::string notice = Frame();
  EXPECT_NE(notice.find("80 x 25"), std::string::npos) << notice;
  EXPECT_NE(notice.find("60 x 25"), std::string::npos) << notice;
  EXPECT_EQ(Frame(), "");
  view_.term_cols = 80;
  Frame();
  EXPECT_TRUE(Shows(vt_, s_, p_, true, view_));
}

TEST(ColorModeTest, PaletteIndexesOutsideTrueColour) {
  struct Case {
    ColorMode mode;
    std::uint8_t attr;
    int fg_index, bg_index;
  };
  const Case cases[] = {
      // mode          attr  fg  bg
      {ColorMode::k256, 0x06, 130, 16},   // brown on black
      {ColorMode::k256, 0x7F, 231, 248},  // grey 168 is nearer #AAAAAA than 175
      {ColorMode::k16, 0x61, 4, 3},       // blue on brown (dark yellow)
      {ColorMode::k16, 0x0E, 11, 0},      // yellow, the bright form
  };
  for (const Case& c : cases) {
    TextScreen s;
    s.At(1, 1) = MakeCell('x', c.attr);
    Renderer r(c.mode);
    VtermScreen vt(25, 80);
    vt.Feed(r.Render(s, {}, true, {1, 25, 80}));
    EXPECT_EQ(vt.FgIndex(1, 1), c.fg_index) << int{c.attr};
    EXPECT_EQ(vt.BgIndex(1, 1), c.bg_index) << int{c.attr};
  }
}

// Random frames of the kinds the program draws, each checked on the
// terminal: edits, runs of one cell, scrolled windows, blink, the pointer,
// the cursor, a viewport that moves over a taller screen, and a screen
// centred in a bigger terminal with black around it; on a terminal that
// repeats a glyph (REP) and on one that does not.
class RendererRandomTest : public testing::TestWithParam<bool> {};

TEST_P(RendererRandomTest, EveryFrameShowsTheScreen) {
  struct Case {
    int term_cols, term_rows, mode_rows;
  };
  for (const Case c : {Case{80, 50, 50}, Case{80, 31, 50}, Case{103, 60, 50}, Case{90, 50, 25}}) {
    const int term_rows = c.term_rows;
    std::mt19937 rng(static_cast<unsigned>(term_rows));
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    TextScreen s;
    s.SetMode(c.mode_rows);
    PointerView p;
    Renderer r(ColorMode::kTrueColor, Glyphs::kUtf8, GetParam());
    VtermScreen vt(term_rows, c.term_cols);
    RenderView view = CentredView(s, c.term_cols, term_rows, 1);
    for (int frame = 0; frame < 400; ++frame) {
      switch (pick(0, 5)) {
        case 0:
          for (int n = pick(1, 40); n > 0; --n) {
            s.At(pick(1, 80), pick(1, s.rows)) = MakeCell(static_cast<std::uint8_t>(pick(0, 255)),
                                                          static_cast<std::uint8_t>(pick(0, 255)));
          }
          break;
        case 1: {
          const int top = pick(1, s.rows - 10), left = pick(1, 20);
          s.ScrollUp({left, top, pick(60, 80), top + pick(2, 10)},
                     static_cast<std::uint8_t>(pick(0, 0x7F)));
          break;
        }
        case 2:
          p = {pick(0, 3) != 0, pick(1, 80), pick(1, s.rows)};
          break;
        case 3:
          s.cursor_shape = pick(0, 2), s.cursor_col = pick(1, 80), s.cursor_row = pick(1, s.rows);
          break;
        case 4:
          view.top = pick(1, std::max(1, s.rows - term_rows + 1));
          // Below a short terminal's first row, which may show a pinned row
          // from outside the view.
          view.pinned = 0;
          if (term_rows < s.rows && pick(0, 1)) {
            const int top = pick(1, s.rows - term_rows + 2);
            const int row = pick(1, s.rows);
            if (row < top || row > top + term_rows - 2) view.pinned = row, view.top = top;
          }
          break;
        default: {
          const int row = pick(1, s.rows), from = pick(1, 80);
          const std::uint16_t cell = MakeCell(static_cast<std::uint8_t>(pick(0, 255)),
                                              static_cast<std::uint8_t>(pick(0, 255)));
          for (int col = from, to = std::min(80, from + pick(1, 30)); col <= to; ++col) {
            s.At(col, row) = cell;
          }
          break;
        }
      }
      const bool blink_on = (frame / 3) % 2 == 0;
      vt.Feed(r.Render(s, p, blink_on, view));
      ASSERT_TRUE(Shows(vt, s, p, blink_on, view))
          << "frame " << frame << ", terminal " << c.term_cols << "x" << term_rows;
      const int cursor_row = view.FrameRow(s.cursor_row, std::min(s.rows, term_rows));
      if (s.cursor_shape != 0 && cursor_row != 0) {
        ASSERT_EQ(vt.CursorRow(), cursor_row + view.row_off) << "frame " << frame;
        ASSERT_EQ(vt.CursorCol(), s.cursor_col + view.col_off) << "frame " << frame;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Repeat, RendererRandomTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "WithRep" : "WithoutRep";
                         });

// A run of one cell is its glyph and a REP where that is shorter, never
// on a terminal without REP, and a run stops at a cell already shown.
TEST(RendererRepeatTest, RunsOfACellAreRepeatedWhereThatIsShorter) {
  struct Case {
    const char* name;
    bool repeat;
    std::uint8_t ch;
    int from, to;
    const char* rep;  // the REP sent, or none
  };
  const Case cases[] = {
      {"blocks to the last column", true, 0xDB, 5, 80, "\x1b[75b"},
      {"three blocks", true, 0xDB, 10, 12, "\x1b[2b"},
      {"letters, long", true, 'x', 1, 40, "\x1b[39b"},
      {"letters, short", true, 'x', 1, 4, nullptr},
      {"no REP on the terminal", false, 0xDB, 1, 80, nullptr},
  };
  for (const Case& c : cases) {
    TextScreen s;
    Renderer r(ColorMode::kTrueColor, Glyphs::kUtf8, c.repeat);
    VtermScreen vt(25, 80);
    const RenderView view{1, 25, 80};
    vt.Feed(r.Render(s, {}, true, view));
    for (int col = c.from; col <= c.to; ++col) s.At(col, 3) = MakeCell(c.ch, 0x1E);
    const std::string out = r.Render(s, {}, true, view);
    vt.Feed(out);
    EXPECT_TRUE(Shows(vt, s, {}, true, view)) << c.name;
    if (c.rep) {
      EXPECT_EQ(Count(out, c.rep), 1u) << c.name << ": " << out;
    } else {
      EXPECT_EQ(out.find('b'), std::string::npos) << c.name << ": " << out;
    }
  }
  // A run up to column 79 on the bottom row, another cell after it: the
  // repeat stops short of leaving the cursor on the last column, which
  // libvterm (autowrap on) takes as a pending wrap, and nothing scrolls.
  {
    TextScreen s;
    Renderer r(ColorMode::kTrueColor, Glyphs::kUtf8, true);
    VtermScreen vt(25, 80);
    const RenderView view{1, 25, 80};
    Put(s, 1, 1, "top", 0x07);
    vt.Feed(r.Render(s, {}, true, view));
    for (int col = 60; col <= 79; ++col) s.At(col, 25) = MakeCell(0xDB, 0x07);
    s.At(80, 25) = MakeCell('x', 0x07);
    const std::string out = r.Render(s, {}, true, view);
    vt.Feed(out);
    EXPECT_TRUE(Shows(vt, s, {}, true, view));
    EXPECT_EQ(Count(out, "\x1b[18b"), 1u) << out;
  }
  // Over a run half shown already, only the rest is drawn.
  TextScreen s;
  Renderer r(ColorMode::kTrueColor, Glyphs::kUtf8, true);
  VtermScreen vt(25, 80);
  const RenderView view{1, 25, 80};
  for (int col = 1; col <= 20; ++col) s.At(col, 1) = MakeCell(0xB1, 0x07);
  vt.Feed(r.Render(s, {}, true, view));
  for (int col = 21; col <= 60; ++col) s.At(col, 1) = MakeCell(0xB1, 0x07);
  const std::string out = r.Render(s, {}, true, view);
  vt.Feed(out);
  EXPECT_TRUE(Shows(vt, s, {}, true, view));
  EXPECT_EQ(Count(out, "\x1b[39b"), 1u) << out;
}

TEST(FarewellTest, LastFrameAsOrdinaryOutput) {
  TextScreen s;
  Put(s, 1, 1, "ERROR: ", 0x8C);
  Put(s, 8, 1, "no file", 0x0C);
  Put(s, 1, 2, "Bye for now", 0x07);
  Put(s, 1, 3, "> ", 0x07);
  Put(s, 30, 4, "below the cursor", 0x07);
  s.cursor_row = 3, s.cursor_col = 4;
  const std::string out = RenderFarewell(s, ColorMode::kTrueColor);
  EXPECT_NE(out.find("Bye for now\r\n"), std::string::npos) << "trailing blanks trimmed";
  EXPECT_EQ(out.find("below"), std::string::npos);
  VtermScreen vt(25, 80);
  vt.Feed(out);
  EXPECT_EQ(vt.Char(1, 1), U'E');
  EXPECT_EQ(vt.Fg(1, 1), 0xFF5555u);
  EXPECT_EQ(vt.Char(2, 1), U'B');
  EXPECT_TRUE(vt.FgDefault(2, 1)) << "light grey shows in the terminal's own colour";
  EXPECT_EQ(vt.CursorRow(), 3);
  EXPECT_EQ(vt.CursorCol(), 4);
}

}  // namespace
}  // namespace kov
