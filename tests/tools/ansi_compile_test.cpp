// The ANSI compiler: its streams, played through the console's own ANSI
// driver, must give back the page cell for cell, and stay compact.
#include "tools/ansi_compile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "dos/ansi_driver.h"
#include "dos/textscreen.h"
#include "tools/content_text.h"

namespace kov {
namespace {

constexpr std::uint16_t Cell(std::uint8_t ch, std::uint8_t attr) {
  return static_cast<std::uint16_t>(ch | attr << 8);
}

Kimg BlankPage() {
  Kimg page;
  page.file = "page.kimg";
  page.rows = 25;
  page.chars_line = 3;
  page.cells.assign(25 * 80, kBlankCell);
  return page;
}

// Writes text into row `row` from column `col`, all in one attribute.
void Put(Kimg& page, int col, int row, std::string_view text, std::uint8_t attr) {
  for (char c : text) {
    page.cells[(row - 1) * 80 + (col++ - 1)] = Cell(static_cast<std::uint8_t>(c), attr);
  }
}

// Plays the stream as the art player does: onto a cleared 80x25 screen,
// through a driver left in some other colour by whatever ran before.
TextScreen Play(const std::string& stream) {
  TextScreen screen;
  screen.SetMode(25);
  AnsiDriver driver;
  driver.Write(screen, "\x1b[1;5;31;46m");
  driver.Write(screen, stream);
  return screen;
}

void ExpectRoundTrip(const Kimg& page) {
  const std::string stream = CompileAnsi(page);
  EXPECT_EQ(stream.find('\xFA'), std::string::npos);
  EXPECT_EQ(stream.find('\xFF'), std::string::npos);
  const TextScreen screen = Play(stream);
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      ASSERT_EQ(screen.At(col, row), page.At(col, row)) << "row " << row << " column " << col;
    }
  }
}

struct Page {
  const char* name;
  Kimg page;
};

Page FullRows() {
  Kimg p = BlankPage();
  std::string line;
  for (int i = 0; i < 80; ++i) line += static_cast<char>('0' + i % 10);
  Put(p, 1, 1, line, 0x07);
  Put(p, 1, 2, "right after the wrap", 0x0E);
  Put(p, 1, 24, line, 0x1F);  // the last art row's column 80: the cursor wraps onto row 25
  return {"rows that reach column 80", p};
}

Page BlankRuns() {
  Kimg p = BlankPage();
  Put(p, 5, 1, "a b  c   d", 0x07);
  Put(p, 40, 1, "e", 0x07);
  Put(p, 80, 3, "z", 0x07);  // a row with only its last cell
  Put(p, 2, 9, "after blank rows", 0x07);
  Put(p, 1, 10, "      ", 0x10);  // blanks on blue are written, not skipped
  Put(p, 20, 10, "  ", 0x0C);     // blanks whose foreground differs are written too
  Put(p, 78, 12, "end", 0x07);
  return {"blank runs and blank rows", p};
}

Page ColourChanges() {
  Kimg p = BlankPage();
  const std::uint8_t attrs[] = {0x07, 0x01, 0x14, 0x14, 0x47, 0x70, 0x00, 0x66, 0x0F, 0x3B};
  for (int i = 0; i < 10; ++i) Put(p, 1 + i * 3, 2, "ab", attrs[i]);
  return {"colour changes", p};
}

Page BrightAndBlink() {
  Kimg p = BlankPage();
  const std::uint8_t attrs[] = {0x0F, 0x07, 0x8C, 0x0C, 0x84, 0x9E, 0x1E, 0x08, 0xF0, 0x00};
  for (int i = 0; i < 10; ++i) Put(p, 1 + i, 5, "#", attrs[i]);
  return {"bright and blink on and off", p};
}

// Every cell a different neighbour: attributes and glyphs from a fixed
// pseudo-random sequence, one cell in four a plain blank.
Page Scrambled() {
  Kimg p = BlankPage();
  std::uint32_t x = 12345;
  for (int i = 0; i < 24 * 80; ++i) {
    x = x * 1103515245u + 12345u;
    const auto ch = static_cast<std::uint8_t>(0x20 + (x >> 8) % 0xD9);  // 0x20-0xF8
    const auto attr = static_cast<std::uint8_t>(x >> 20);
    p.cells[i] = (x >> 16) % 4 == 0 ? kBlankCell : Cell(ch, attr);
  }
  return {"scrambled", p};
}

TEST(AnsiCompile, PagesComeBackCellForCell) {
  const Page pages[] = {FullRows(),       BlankRuns(), ColourChanges(),
                        BrightAndBlink(), Scrambled(), {"empty", BlankPage()}};
  for (const Page& p : pages) {
    SCOPED_TRACE(p.name);
    ExpectRoundTrip(p.page);
  }
}

// The exact streams of small pages pin the compact forms down.
TEST(AnsiCompile, StreamsAreCompact) {
  struct Case {
    const char* name;
    std::string row1;
    std::uint8_t attr;
    std::string expected;
  };
  const Case cases[] = {
      {"one reset, trailing blanks dropped", "Hi    ", 0x07, "\x1b[0mHi"},
      {"one blank written, more skipped", "a b        c", 0x07, "\x1b[0ma b\x1b[8Cc"},
      {"leading blanks written where the reset comes anyway", "  x", 0x07, "\x1b[0m  x"},
      {"leading blanks skipped", "     x", 0x07, "\x1b[5C\x1b[0mx"},
      {"bright needs bold", "X", 0x0F, "\x1b[0;1mX"},
      {"colours in one reset", "X", 0x9E, "\x1b[0;1;5;33;44mX"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Kimg p = BlankPage();
    Put(p, 1, 1, c.row1, c.attr);
    EXPECT_EQ(CompileAnsi(p), c.expected);
  }
}

TEST(AnsiCompile, ColourCodesOnlyForWhatChanges) {
  Kimg p = BlankPage();
  Put(p, 1, 1, "a", 0x1E);  // yellow on blue
  Put(p, 2, 1, "b", 0x1B);  // light cyan on blue: only the colour number changes
  Put(p, 3, 1, "c", 0x13);  // cyan on blue: bold off needs a reset
  Put(p, 1, 2, "d", 0x13);
  EXPECT_EQ(CompileAnsi(p), "\x1b[0;1;33;44ma\x1b[36mb\x1b[0;36;44mc\r\nd");
}

TEST(AnsiCompile, NoLineEndAfterColumn80OrTheLastRow) {
  Kimg p = BlankPage();
  Put(p, 80, 1, "x", 0x07);
  Put(p, 1, 2, "y", 0x07);
  Put(p, 1, 24, "z", 0x07);
  // The wrap after column 80 takes "y" to row 2; blank rows go by cursor down.
  EXPECT_EQ(CompileAnsi(p), "\x1b[79C\x1b[0mxy\r\n\x1b[21Bz");
}

TEST(AnsiCompile, RejectsWhatTheStreamCannotCarry) {
  struct Case {
    const char* name;
    int col, row;
    std::uint16_t cell;
    const char* message;
  };
  const Case cases[] = {
      {"a character on row 25", 40, 25, Cell('x', 0x07), "row 25 must be blank"},
      {"a coloured blank on row 25", 1, 25, Cell(' ', 0x10), "row 25 must be blank"},
      {"glyph 250", 3, 2, Cell(250, 0x07), "glyph 250"},
      {"glyph 255", 3, 2, Cell(255, 0x07), "glyph 255"},
      {"glyph 10, a line feed to the driver", 3, 2, Cell(10, 0x07), "glyph 10"},
      {"glyph 27, an escape", 3, 2, Cell(27, 0x07), "glyph 27"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Kimg p = BlankPage();
    p.cells[(c.row - 1) * 80 + (c.col - 1)] = c.cell;
    try {
      CompileAnsi(p);
      ADD_FAILURE() << "accepted";
    } catch (const ContentError& e) {
      const std::string what = e.what();
      EXPECT_EQ(what.rfind("page.kimg:" + std::to_string(p.LineOfRow(c.row)) + ": ", 0), 0u)
          << what;
      EXPECT_NE(what.find(c.message), std::string::npos) << what;
    }
  }
  Kimg tall = BlankPage();
  tall.rows = 50;
  tall.cells.assign(50 * 80, kBlankCell);
  EXPECT_THROW(CompileAnsi(tall), ContentError);
}

// The issue's own pages, once they exist.
TEST(AnsiCompile, IssueArtPagesComeBack) {
  for (int n = 1; n <= 3; ++n) {
    const std::string path =
        std::string(KOV_CONTENT_DIR) + "/art/info" + std::to_string(n) + ".kimg";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not written yet";
    SCOPED_TRACE(path);
    ExpectRoundTrip(LoadKimg(path));
  }
}

}  // namespace
}  // namespace kov
