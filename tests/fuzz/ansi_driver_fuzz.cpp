// The ANSI driver on arbitrary bytes, on an 80x25 and an 80x50 screen. The
// same bytes go in three ways: in one write, in two writes split anywhere,
// and one byte a write (as standard output hands them over); the screens and
// the driver states must agree. After every byte the cursor is on screen, and
// nothing the console owns (mode, window, colours, cursor shape) or the rows
// below the visible screen has changed, also when the mode changes between
// the two parts. Text mode (a line feed as CR LF) must act as the bytes
// with CR put before each LF.
//
// Input: start column, start row, split point (2 bytes), then the bytes.
#include <cstdint>
#include <string>
#include <string_view>

#include "dos/ansi_driver.h"
#include "dos/textscreen.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using kov::AnsiDriver;
using kov::TextScreen;

// Cells below the visible rows hold this, to show any write that lands there.
constexpr std::uint16_t kOffScreen = kov::MakeCell('#', 0x5A);

TextScreen StartScreen(int rows, std::uint8_t col, std::uint8_t row) {
  TextScreen s;
  s.SetMode(rows);
  for (int r = rows + 1; r <= kov::kMaxRows; ++r) {
    for (int c = 1; c <= kov::kScreenCols; ++c) s.At(c, r) = kOffScreen;
  }
  // A console window and colours of the program's own, which the driver
  // must neither use nor change.
  s.window = {5, 3, 60, rows - 4};
  s.attr = 0x1E;
  s.cursor_shape = 1;
  s.cursor_col = 1 + col % kov::kScreenCols;
  s.cursor_row = 1 + row % rows;
  return s;
}

void CheckConsoleState(const TextScreen& s, const TextScreen& start) {
  KOV_FUZZ_CHECK(s.OnScreen(s.cursor_col, s.cursor_row));
  KOV_FUZZ_CHECK(s.rows == start.rows);
  KOV_FUZZ_CHECK(s.window == start.window);
  KOV_FUZZ_CHECK(s.attr == start.attr);
  KOV_FUZZ_CHECK(s.cursor_shape == start.cursor_shape);
}

void CheckBelowScreen(const TextScreen& s) {
  for (int r = s.rows + 1; r <= kov::kMaxRows; ++r) {
    for (int c = 1; c <= kov::kScreenCols; ++c) KOV_FUZZ_CHECK(s.At(c, r) == kOffScreen);
  }
}

struct Run {
  TextScreen screen;
  AnsiDriver driver;
};

bool Same(const Run& a, const Run& b) {
  return a.screen == b.screen && a.driver.attr() == b.driver.attr() &&
         a.driver.wrap() == b.driver.wrap();
}

void Check(int rows, std::uint8_t col, std::uint8_t row, std::size_t split,
           std::string_view bytes) {
  const TextScreen start = StartScreen(rows, col, row);

  Run whole{start, {}};
  whole.driver.Write(whole.screen, bytes);
  CheckConsoleState(whole.screen, start);
  CheckBelowScreen(whole.screen);

  Run halves{start, {}};
  halves.driver.Write(halves.screen, bytes.substr(0, split));
  halves.driver.Write(halves.screen, bytes.substr(split));
  KOV_FUZZ_CHECK(Same(halves, whole));

  Run bytewise{start, {}};
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytewise.driver.Write(bytewise.screen, bytes.substr(i, 1));
    CheckConsoleState(bytewise.screen, start);
  }
  KOV_FUZZ_CHECK(Same(bytewise, whole));

  // Text mode, in two writes, against the bytes with CR put before each LF.
  std::string crlf;
  for (char ch : bytes) crlf += ch == '\n' ? std::string_view("\r\n") : std::string_view(&ch, 1);
  Run expanded{start, {}};
  expanded.driver.Write(expanded.screen, crlf);
  Run text{start, {}};
  const std::size_t sent = text.driver.WriteText(text.screen, bytes.substr(0, split)) +
                           text.driver.WriteText(text.screen, bytes.substr(split));
  KOV_FUZZ_CHECK(Same(text, expanded));
  KOV_FUZZ_CHECK(sent == crlf.size());
}

// The console switches modes under the driver (the art player's 80x25 after
// the 80x50 menus): the driver's saved position must not outlive the rows.
void CheckModeSwitch(int rows, std::size_t split, std::string_view bytes) {
  TextScreen s;
  s.SetMode(rows == 25 ? 50 : 25);
  AnsiDriver driver;
  driver.Write(s, bytes.substr(0, split));
  s.SetMode(rows);
  const TextScreen start = s;
  for (std::size_t i = split; i < bytes.size(); ++i) {
    driver.Write(s, bytes.substr(i, 1));
    CheckConsoleState(s, start);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kov::fuzz::Bytes in(data, size);
  const std::uint8_t col = in.U8();
  const std::uint8_t row = in.U8();
  const std::uint16_t split = in.U16();
  const std::string_view bytes = in.Rest();
  for (int rows : {25, 50}) {
    Check(rows, col, row, split % (bytes.size() + 1), bytes);
    CheckModeSwitch(rows, split % (bytes.size() + 1), bytes);
  }
  return 0;
}
