// The ANSI driver on tables of byte sequences, garbage and split writes.
#include "dos/ansi_driver.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace kov {
namespace {

struct Case {
  const char* name;
  std::string bytes;
  int col, row;        // where a check cell is, 0 = no cell check
  std::uint16_t cell;  // what it must hold
  int cursor_col, cursor_row;
};

class AnsiDriverTable : public testing::TestWithParam<Case> {};

TEST_P(AnsiDriverTable, Interprets) {
  const Case& c = GetParam();
  TextScreen s;
  AnsiDriver d;
  d.Write(s, c.bytes);
  if (c.col) {
    EXPECT_EQ(s.At(c.col, c.row), c.cell) << c.name;
  }
  EXPECT_EQ(s.cursor_col, c.cursor_col) << c.name;
  EXPECT_EQ(s.cursor_row, c.cursor_row) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, AnsiDriverTable,
    testing::Values(
        Case{"plain glyph", "A", 1, 1, MakeCell('A', 7), 2, 1},
        Case{"CUP", "\033[5;10HX", 10, 5, MakeCell('X', 7), 11, 5},
        Case{"HVP defaults home", "\033[3;3H\033[fX", 1, 1, MakeCell('X', 7), 2, 1},
        Case{"CUP clamps, last cell scrolls", "\033[99;99HX", 80, 24, MakeCell('X', 7), 1, 25},
        Case{"CUU CUD CUF CUB", "\033[10;10H\033[2A\033[5B\033[3C\033[1D", 0, 0, 0, 12, 13},
        Case{"moves clamp at edges", "\033[50A\033[99D", 0, 0, 0, 1, 1},
        Case{"moves of three digits, none and 0", "\033[10;10H\033[120C\033[D\033[0A", 0, 0, 0, 79,
             9},
        Case{"moves with a marker or two parameters", "\033[5;5H\033[?2B\033[3;9C", 0, 0, 0, 8, 7},
        Case{"24-bit SGR, each parameter as the driver knows it", "\033[31;38;2;0;40;5mX", 1, 1,
             MakeCell('X', 0x87), 2, 1},
        Case{"256-colour lead: its 5 is blink", "\033[38;5;200mX", 1, 1, MakeCell('X', 0x87), 2, 1},
        Case{"a later lead", "\033[1;48;5;44mX", 1, 1, MakeCell('X', 0x9F), 2, 1},
        Case{"save and restore", "\033[4;4H\033[s\033[9;9H\033[uQ", 4, 4, MakeCell('Q', 7), 5, 4},
        Case{"SGR colours", "\033[1;33;44mY", 1, 1, MakeCell('Y', 0x1E), 2, 1},
        Case{"SGR empty parameter resets", "\033[31m\033[0;mZ", 1, 1, MakeCell('Z', 7), 2, 1},
        Case{"SGR bare m resets", "\033[35m\033[mZ", 1, 1, MakeCell('Z', 7), 2, 1},
        Case{"SGR blink", "\033[5;31mB", 1, 1, MakeCell('B', 0x84), 2, 1},
        Case{"SGR reverse", "\033[7;32;41mR", 1, 1, MakeCell('R', 0x24), 2, 1},
        Case{"SGR concealed", "\033[8;32;44mC", 1, 1, MakeCell('C', 0x11), 2, 1},
        Case{"ED 2J clears in colour and homes", "\033[5;5Hx\033[44m\033[2J", 5, 5,
             MakeCell(' ', 0x17), 1, 1},
        Case{"EL", "abcdef\033[1;3H\033[K", 3, 1, MakeCell(' ', 7), 3, 1},
        Case{"wrap as column 80 is written", "\033[1;80HW", 80, 1, MakeCell('W', 7), 1, 2},
        Case{"wrap off holds column 80", "\033[=7l\033[1;80HWV", 80, 1, MakeCell('V', 7), 80, 1},
        Case{"wrap back on", "\033[=7l\033[=7h\033[1;80HW", 80, 1, MakeCell('W', 7), 1, 2},
        Case{"TAB", "a\tb", 9, 1, MakeCell('b', 7), 10, 1},
        Case{"BS", "ab\bc", 2, 1, MakeCell('c', 7), 3, 1},
        Case{"BEL is silent", "a\ab", 2, 1, MakeCell('b', 7), 3, 1},
        Case{"LF keeps the column", "ab\ncd", 3, 2, MakeCell('c', 7), 5, 2},
        Case{"other C0 bytes are glyphs", "\x01\x1A", 2, 1, MakeCell(0x1A, 7), 3, 1},
        Case{"unknown final dropped", "\033[5zA", 1, 1, MakeCell('A', 7), 2, 1},
        Case{"non-CSI escape dropped", "\033(A", 1, 1, MakeCell('A', 7), 2, 1},
        Case{"CR inside CSI ends it", "x\033[3\rA", 1, 1, MakeCell('A', 7), 2, 1},
        Case{"huge parameter bounded", "\033[99999999999;2HA", 2, 25, MakeCell('A', 7), 3, 25},
        Case{"overlong sequence swallowed", "\033[" + std::string(200, '1') + "mA", 1, 1,
             MakeCell('A', 7), 2, 1},
        Case{"too many parameters swallowed", "\033[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;31mA", 1,
             1, MakeCell('A', 7), 2, 1}),
    [](const testing::TestParamInfo<Case>& info) {
      std::string n = info.param.name;
      for (char& ch : n) {
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return n;
    });

// CSI ?33h, as scene editors and terminals take it: bit 7 of the attribute
// is a bright background until CSI ?33l or a mode change.
TEST(AnsiDriver, IceColoursModeMakesBlinkABrightBackground) {
  TextScreen s;
  AnsiDriver d;
  d.Write(s, "\033[?33h\033[5;44;37mX");
  EXPECT_TRUE(s.bright_backgrounds);
  EXPECT_EQ(s.At(1, 1), MakeCell('X', 0x97));
  d.Write(s, "\033[?33l");
  EXPECT_FALSE(s.bright_backgrounds);
  d.Write(s, "\033[=33h\033[?7h");  // other modes leave it alone
  EXPECT_FALSE(s.bright_backgrounds);
  d.Write(s, "\033[?33h");
  s.SetMode(25);
  EXPECT_FALSE(s.bright_backgrounds);
}

TEST(AnsiDriver, BottomRowScrollsTheWholeScreen) {
  TextScreen s;
  AnsiDriver d;
  d.Write(s, "top\033[25;1Hlast\r\nnew");
  EXPECT_EQ(CellChar(s.At(1, 24)), 'l');
  EXPECT_EQ(CellChar(s.At(1, 25)), 'n');
  EXPECT_EQ(CellChar(s.At(1, 1)), ' ');
  d.Write(s, "\033[25;80HX");  // the last cell of the screen wraps and scrolls
  EXPECT_EQ(CellChar(s.At(80, 24)), 'X');
  EXPECT_EQ(s.cursor_row, 25);
}

TEST(AnsiDriver, SequenceSplitAcrossWritesCompletes) {
  const std::string whole = "\033[1;31;44m\033[12;40HK\033[0m";
  for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
    TextScreen s;
    AnsiDriver d;
    d.Write(s, whole.substr(0, cut));
    d.Write(s, whole.substr(cut));
    ASSERT_EQ(s.At(40, 12), MakeCell('K', 0x1C)) << "cut at " << cut;
  }
}

// Whole sequences are read straight from the buffer, split ones byte by
// byte: the screen must not tell which way the bytes came.
TEST(AnsiDriver, WholeWritesAndByteWritesAgree) {
  std::mt19937 rng(11);
  const std::string pieces[] = {"\033[",
                                ";",
                                "0",
                                "7",
                                "12",
                                "99999",
                                "m",
                                "H",
                                "A",
                                "C",
                                "s",
                                "u",
                                "K",
                                "2J",
                                "=",
                                "?",
                                "\r\n",
                                "\t",
                                "\b",
                                "\033",
                                "x",
                                "\xDB",
                                "\x01",
                                "!",
                                std::string(70, '1'),
                                "1;1;1;1;1;1;1;1;",
                                "38;2;",
                                "48;5;",
                                "255;",
                                "D"};
  for (int round = 0; round < 200; ++round) {
    std::string stream;
    for (int i = 0; i < 300; ++i) stream += pieces[rng() % std::size(pieces)];
    TextScreen whole, bytes, split;
    AnsiDriver a, b, c;
    a.Write(whole, stream);
    for (char ch : stream) b.Write(bytes, std::string_view(&ch, 1));
    for (std::size_t at = 0; at < stream.size();) {
      const std::size_t n = std::min<std::size_t>(rng() % 40, stream.size() - at);
      c.Write(split, std::string_view(stream).substr(at, n));
      at += n;
    }
    ASSERT_EQ(whole, bytes) << "round " << round;
    ASSERT_EQ(whole, split) << "round " << round;
    ASSERT_EQ(a.attr(), b.attr());
    ASSERT_EQ(a.attr(), c.attr());
  }
}

// Text mode takes each line feed as CR LF in every parser state: the
// screen is that of the bytes with CR put before each LF, written whole,
// split anywhere, or a byte at a time, and the count is of those bytes.
TEST(AnsiDriver, TextModeIsCarriageReturnBeforeEachLineFeed) {
  const std::string streams[] = {
      "ab\ncd",       "\033\nx",         "\033[3\n4mA",    "\033[\n",
      "x\r\n\ny",     "\033[12;\n;5HQ",  "\033[=\n7lZ",    "\033[" + std::string(70, '1') + "\nB",
      "\033\033[\nC", "\033[25;1Hz\n\n", "\033[1;80HW\nV",
  };
  for (const std::string& text : streams) {
    std::string crlf;
    for (char ch : text) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    TextScreen want;
    AnsiDriver plain;
    plain.Write(want, crlf);
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      TextScreen s;
      AnsiDriver d;
      const std::size_t sent = d.WriteText(s, std::string_view(text).substr(0, cut)) +
                               d.WriteText(s, std::string_view(text).substr(cut));
      ASSERT_EQ(s, want) << testing::PrintToString(text) << " cut at " << cut;
      ASSERT_EQ(sent, crlf.size());
      ASSERT_EQ(d.attr(), plain.attr());
    }
    TextScreen bytes;
    AnsiDriver d;
    for (char ch : text) d.WriteText(bytes, std::string_view(&ch, 1));
    ASSERT_EQ(bytes, want) << testing::PrintToString(text);
  }
}

TEST(AnsiDriver, GarbageNeverLeavesTheScreen) {
  std::mt19937 rng(7);
  for (int rows : {25, 50}) {
    TextScreen s;
    s.SetMode(rows);
    AnsiDriver d;
    std::string junk;
    for (int i = 0; i < 200000; ++i) {
      const int r = rng() % 10;
      junk += r < 3 ? '\033' : r < 5 ? "[;=0123456789"[rng() % 13] : static_cast<char>(rng());
    }
    d.Write(s, junk);
    EXPECT_TRUE(s.OnScreen(s.cursor_col, s.cursor_row));
    EXPECT_EQ(s.rows, rows);
  }
}

}  // namespace
}  // namespace kov
