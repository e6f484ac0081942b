#include "screen/ansi_driver.h"

#include "screen/vga.h"

#include <algorithm>

namespace kov {

void AnsiDriver::Write(TextScreen& screen, std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    if (parser_.Ground()) i = GlyphRun(screen, bytes, i);
    if (i >= bytes.size()) break;
    if (const AnsiEvent* e = parser_.Feed(static_cast<std::uint8_t>(bytes[i++]))) Apply(screen, *e);
  }
}

// Plain text, the bulk of a page, goes straight to the cells in one colour:
// the printable bytes from `i` on; returns the index of the first other.
std::size_t AnsiDriver::GlyphRun(TextScreen& s, std::string_view bytes, std::size_t i) {
  const std::uint8_t a = attr();
  for (; i < bytes.size() && static_cast<std::uint8_t>(bytes[i]) >= 0x20; ++i) {
    Glyph(s, static_cast<std::uint8_t>(bytes[i]), a);
  }
  return i;
}

std::uint8_t AnsiDriver::attr() const {
  std::uint8_t f = fg_;
  std::uint8_t b = bg_;
  if (reverse_) std::swap(f, b);
  if (bold_) f |= 8;
  if (conceal_) f = b;
  return static_cast<std::uint8_t>(f | (b << 4) | (blink_ ? 0x80 : 0));
}

void AnsiDriver::Reset() {
  *this = AnsiDriver();
}

void AnsiDriver::Apply(TextScreen& s, const AnsiEvent& e) {
  switch (e.kind) {
    case AnsiEvent::Kind::kGlyph:
      Glyph(s, e.byte, attr());
      break;
    case AnsiEvent::Kind::kControl:
      Control(s, e.byte);
      break;
    case AnsiEvent::Kind::kCsi:
      Csi(s, e);
      break;
  }
}

// The cell is written, then the cursor moves; writing column 80 wraps at
// once, as the DOS driver does (terminals would hold the cursor there).
void AnsiDriver::Glyph(TextScreen& s, std::uint8_t ch, std::uint8_t a) {
  s.At(s.cursor_col, s.cursor_row) = MakeCell(ch, a);
  if (s.cursor_col < kScreenCols) {
    ++s.cursor_col;
  } else if (wrap_) {
    s.cursor_col = 1;
    LineFeed(s);
  }
}

void AnsiDriver::LineFeed(TextScreen& s) {
  if (s.cursor_row < s.rows) {
    ++s.cursor_row;
  } else {
    s.ScrollUp({1, 1, kScreenCols, s.rows}, attr());
  }
}

void AnsiDriver::Control(TextScreen& s, std::uint8_t ch) {
  switch (ch) {
    case 0x07:  // BEL: the driver has no sound
      break;
    case 0x08:  // BS
      if (s.cursor_col > 1) --s.cursor_col;
      break;
    case 0x09:  // HT: next tab stop of eight
      s.cursor_col = std::min(kScreenCols, ((s.cursor_col - 1) / 8 + 1) * 8 + 1);
      break;
    case 0x0A:  // LF
      LineFeed(s);
      break;
    case 0x0D:  // CR
      s.cursor_col = 1;
      break;
    default:
      break;
  }
}

void AnsiDriver::Csi(TextScreen& s, const AnsiEvent& e) {
  const int n = e.Param(0, 1);
  switch (e.byte) {
    case 'H':  // CUP: ESC[row;colH
    case 'f':  // HVP: ESC[row;colf
      s.cursor_row = std::clamp(e.Param(0, 1), 1, s.rows);
      s.cursor_col = std::clamp(e.Param(1, 1), 1, kScreenCols);
      break;
    case 'A':  // CUU: ESC[nA
      s.cursor_row = std::max(1, s.cursor_row - n);
      break;
    case 'B':  // CUD: ESC[nB
      s.cursor_row = std::min(s.rows, s.cursor_row + n);
      break;
    case 'C':  // CUF: ESC[nC
      s.cursor_col = std::min(kScreenCols, s.cursor_col + n);
      break;
    case 'D':  // CUB: ESC[nD
      s.cursor_col = std::max(1, s.cursor_col - n);
      break;
    case 's':  // SCP: save cursor position
      saved_col_ = s.cursor_col;
      saved_row_ = s.cursor_row;
      break;
    case 'u':  // RCP: restore cursor position
      s.cursor_col = std::min(saved_col_, kScreenCols);
      s.cursor_row = std::min(saved_row_, s.rows);
      break;
    case 'J':  // ED: ESC[2J clears the screen and homes the cursor
      if (e.Param(0, 0) == 2) {
        s.Fill({1, 1, kScreenCols, s.rows}, attr());
        s.cursor_col = s.cursor_row = 1;
      }
      break;
    case 'K':  // EL: erase to the end of the line
      s.Fill({s.cursor_col, s.cursor_row, kScreenCols, s.cursor_row}, attr());
      break;
    case 'm':  // SGR: ESC[n;...m
      Sgr(e);
      break;
    case 'h':  // SM: ESC[=7h line wrap on
    case 'l':  // RM: ESC[=7l line wrap off
      if (e.count >= 1 && e.params[0] == 7) wrap_ = e.byte == 'h';
      break;
    default:  // unknown finals are dropped
      break;
  }
}

void AnsiDriver::Sgr(const AnsiEvent& e) {
  const int count = std::max(e.count, 1);  // ESC[m is ESC[0m
  for (int i = 0; i < count; ++i) {
    const int p = e.params[i];
    if (p == 0) {
      fg_ = 7;
      bg_ = 0;
      bold_ = blink_ = reverse_ = conceal_ = false;
    } else if (p == 1) {
      bold_ = true;
    } else if (p == 5) {
      blink_ = true;
    } else if (p == 7) {
      reverse_ = true;
    } else if (p == 8) {
      conceal_ = true;
    } else if (p == 22) {
      bold_ = false;
    } else if (p == 25) {
      blink_ = false;
    } else if (p == 27) {
      reverse_ = false;
    } else if (p == 28) {
      conceal_ = false;
    } else if (p >= 30 && p <= 37) {
      fg_ = static_cast<std::uint8_t>(kAnsiToVga[p - 30]);
    } else if (p == 39) {
      fg_ = 7;
    } else if (p >= 40 && p <= 47) {
      bg_ = static_cast<std::uint8_t>(kAnsiToVga[p - 40]);
    } else if (p == 49) {
      bg_ = 0;
    }
  }
}

}  // namespace kov
