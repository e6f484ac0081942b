#include "dos/ansi_driver.h"

#include "dos/vga.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace kov {

namespace {

constexpr char kEsc = 0x1B;

// Bits of AnsiDriver::pen_.
constexpr std::uint16_t kFgBits = 0x07, kBgBits = 0x38, kBold = 0x40, kBlink = 0x80,
                        kReverse = 0x100, kConceal = 0x200;

struct SgrStep {
  std::uint16_t keep = 0xFFFF;  // the bits a parameter leaves
  std::uint16_t set = 0;        // ... and those it sets
};

// SGR parameters 0-49 as pen steps; the ones the driver ignores keep all.
constexpr std::array<SgrStep, 50> SgrSteps() {
  std::array<SgrStep, 50> t{};
  t[0] = {0, 7};  // all off, light grey on black
  t[1] = {0xFFFF, kBold};
  t[5] = {0xFFFF, kBlink};
  t[7] = {0xFFFF, kReverse};
  t[8] = {0xFFFF, kConceal};
  t[22] = {static_cast<std::uint16_t>(~kBold), 0};
  t[25] = {static_cast<std::uint16_t>(~kBlink), 0};
  t[27] = {static_cast<std::uint16_t>(~kReverse), 0};
  t[28] = {static_cast<std::uint16_t>(~kConceal), 0};
  for (int c = 0; c < 8; ++c) {
    t[30 + c] = {static_cast<std::uint16_t>(~kFgBits), static_cast<std::uint16_t>(kAnsiToVga[c])};
    t[40 + c] = {static_cast<std::uint16_t>(~kBgBits),
                 static_cast<std::uint16_t>(kAnsiToVga[c] << 3)};
  }
  t[39] = {static_cast<std::uint16_t>(~kFgBits), 7};
  t[49] = {static_cast<std::uint16_t>(~kBgBits), 0};
  return t;
}
constexpr std::array<SgrStep, 50> kSgrSteps = SgrSteps();

// Each pen as the VGA attribute it draws with: reverse swaps the colours,
// bold brightens the foreground, concealed draws it in the background.
constexpr std::array<std::uint8_t, 1024> PenAttrs() {
  std::array<std::uint8_t, 1024> t{};
  for (int pen = 0; pen < 1024; ++pen) {
    int f = pen & kFgBits, b = (pen & kBgBits) >> 3;
    if (pen & kReverse) std::swap(f, b);
    if (pen & kBold) f |= 8;
    if (pen & kConceal) f = b;
    t[pen] = static_cast<std::uint8_t>(f | (b << 4) | ((pen & kBlink) ? 0x80 : 0));
  }
  return t;
}
constexpr std::array<std::uint8_t, 1024> kPenAttr = PenAttrs();

bool Printable(char b) {
  return static_cast<std::uint8_t>(b) >= 0x20;
}

}  // namespace

// Between sequences, runs of glyphs and whole CSI sequences are taken
// straight from the buffer, and a sequence that a write ends inside is
// held until it is whole; what the fast paths decline (an overlong
// sequence, a control byte inside one) goes through the byte parser,
// which gives the same result a byte at a time.
void AnsiDriver::WriteMany(TextScreen& screen, std::string_view bytes) {
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  while (p < end) {
    if (held_n_ > 0) {
      p = Hold(screen, p, end);
      continue;
    }
    if (parser_.Ground()) {
      p = GlyphRun(screen, p, end);
      if (p == end) break;
      if (*p == kEsc) {
        if (const char* next = WholeCsi(screen, p, end)) {
          p = next;
          continue;
        }
        if (MayGoOn(p, end)) {
          held_n_ = static_cast<int>(end - p);
          std::memcpy(held_, p, static_cast<std::size_t>(held_n_));
          return;
        }
      }
    }
    Feed(screen, static_cast<std::uint8_t>(*p++));
  }
}

// One byte through the byte parser; in text mode a line feed goes as the
// two bytes CR LF, so that it acts as they would in every parser state.
void AnsiDriver::Feed(TextScreen& s, std::uint8_t b) {
  if (b == 0x0A && crlf_) {
    ++line_feeds_;
    if (const AnsiEvent* e = parser_.Feed(0x0D)) Apply(s, *e);
  }
  if (const AnsiEvent* e = parser_.Feed(b)) Apply(s, *e);
}

// Whether bytes from an ESC to the end of the write are a CSI sequence
// that is fine so far and still has room to end.
bool AnsiDriver::MayGoOn(const char* p, const char* end) {
  if (end - p >= static_cast<long>(sizeof held_) || (end - p >= 2 && p[1] != '[')) return false;
  for (const char* q = p + 2; q < end; ++q) {
    if (*q < 0x20 || *q > 0x3F) return false;  // a final, a control, or a byte beyond
  }
  return true;
}

// Takes bytes into the held sequence until it is whole (then interprets
// it) or cannot be (then the byte parser takes the held bytes).
const char* AnsiDriver::Hold(TextScreen& s, const char* p, const char* end) {
  for (; p < end; ++p) {
    const auto b = static_cast<std::uint8_t>(*p);
    const bool breaks = held_n_ == 1 ? b != '[' : b < 0x20;
    if (breaks || held_n_ == static_cast<int>(sizeof held_)) {
      Release(s);
      return p;
    }
    held_[held_n_++] = static_cast<char>(b);
    if (held_n_ > 2 && b >= 0x40 && b <= 0x7E) {
      if (WholeCsi(s, held_, held_ + held_n_)) {
        held_n_ = 0;
      } else {
        Release(s);
      }
      return p + 1;
    }
  }
  return p;
}

// The final byte of the held sequence, come on its own: as Hold takes it.
void AnsiDriver::HeldFinal(TextScreen& s, std::uint8_t b) {
  held_[held_n_++] = static_cast<char>(b);
  if (WholeCsi(s, held_, held_ + held_n_)) {
    held_n_ = 0;
  } else {
    Release(s);
  }
}

void AnsiDriver::Release(TextScreen& s) {
  const int n = held_n_;
  held_n_ = 0;
  for (int i = 0; i < n; ++i) {
    if (const AnsiEvent* e = parser_.Feed(static_cast<std::uint8_t>(held_[i]))) Apply(s, *e);
  }
}

// Plain text, the bulk of a page, goes straight to the cells in one colour,
// a row at a time: the printable bytes from `p` on; returns the first other.
const char* AnsiDriver::GlyphRun(TextScreen& s, const char* p, const char* end) {
  const auto high = static_cast<std::uint16_t>(attr_ << 8);
  while (p < end && Printable(*p)) {
    std::uint16_t* cell = &s.At(s.cursor_col, s.cursor_row);
    int room = kScreenCols - s.cursor_col + 1;
    const char* const from = p;
    for (; p < end && room > 0 && Printable(*p); ++p, --room) {
      *cell++ = static_cast<std::uint16_t>(static_cast<std::uint8_t>(*p) | high);
    }
    if (room > 0) {
      s.cursor_col += static_cast<int>(p - from);
    } else if (wrap_) {
      // Column 80 was written: the DOS driver wraps at once.
      s.cursor_col = 1;
      LineFeed(s);
    } else {
      s.cursor_col = kScreenCols;
    }
  }
  return p;
}

// A CSI sequence that lies whole in the buffer, read in one loop: `p` is
// at its ESC. Returns the byte after its final, or null when the sequence
// is not whole here or is one the byte parser must judge (overlong, too
// many parameters, a control byte inside).
const char* AnsiDriver::WholeCsi(TextScreen& s, const char* p, const char* end) {
  if (end - p < 3 || p[1] != '[') return nullptr;
  const char* q = p + 2;
  const char* const last =
      end - q > AnsiParser::kMaxSequenceBytes ? q + AnsiParser::kMaxSequenceBytes : end;
  AnsiEvent& e = csi_;
  e.kind = AnsiEvent::Kind::kCsi;
  e.marker = 0;
  if (*q == '=' || *q == '?' || *q == '>' || *q == '<') e.marker = *q++;
  // The parameters: digits, each list entry ended by ';'.
  const char* const first = q;
  int n = 0, v = 0;
  while (q < last) {
    unsigned d = static_cast<std::uint8_t>(*q) - unsigned{'0'};
    if (d < 10) {
      // One or two digits, the usual lengths, without a branch between
      // them; longer numbers go on a digit at a time.
      const unsigned d1 = q + 1 < last ? static_cast<std::uint8_t>(q[1]) - unsigned{'0'} : 10;
      const bool two = d1 < 10;
      v = static_cast<int>(two ? d * 10 + d1 : d);
      q += two ? 2 : 1;
      for (; q < last && (d = static_cast<std::uint8_t>(*q) - unsigned{'0'}) < 10; ++q) {
        v = std::min(v * 10 + static_cast<int>(d), AnsiParser::kMaxParamValue);
      }
      if (q == last) break;
    }
    if (*q != ';') break;
    if (n == AnsiParser::kMaxParams - 1) return nullptr;  // one more than any sequence takes
    e.params[n++] = v;
    v = 0;
    ++q;
  }
  e.params[n] = v;  // 0 when there is none: ESC[m reads it
  e.count = q > first ? n + 1 : 0;
  // Anything but a final here (the end of the buffer, an intermediate, a
  // control byte) is left to the byte parser.
  if (q == last) return nullptr;
  const auto b = static_cast<std::uint8_t>(*q);
  if (b < 0x40 || b > 0x7E) return nullptr;
  e.byte = b;
  Csi(s, e);
  return q + 1;
}

void AnsiDriver::UpdateAttr() {
  attr_ = kPenAttr[pen_];
}

void AnsiDriver::Reset() {
  *this = AnsiDriver();
}

void AnsiDriver::Apply(TextScreen& s, const AnsiEvent& e) {
  switch (e.kind) {
    case AnsiEvent::Kind::kGlyph:
      Glyph(s, e.byte, attr_);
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
    case 'h':  // SM: ESC[=7h line wrap on; ESC[?33h bright backgrounds (iCE colours)
    case 'l':  // RM: ESC[=7l line wrap off; ESC[?33l blink again
      if (e.count >= 1 && e.params[0] == 7) wrap_ = e.byte == 'h';
      if (e.count >= 1 && e.params[0] == 33 && e.marker == '?') {
        s.bright_backgrounds = e.byte == 'h';
      }
      break;
    default:  // unknown finals are dropped
      break;
  }
}

// Each parameter clears and sets bits of the pen; the table makes that one
// step without a branch per parameter.
void AnsiDriver::Sgr(const AnsiEvent& e) {
  const int count = std::max(e.count, 1);  // ESC[m is ESC[0m
  std::uint16_t pen = pen_;
  for (int i = 0; i < count; ++i) {
    const auto p = static_cast<unsigned>(e.params[i]);
    if (p < kSgrSteps.size())
      pen = static_cast<std::uint16_t>((pen & kSgrSteps[p].keep) | kSgrSteps[p].set);
  }
  pen_ = pen;
  UpdateAttr();
}

}  // namespace kov
