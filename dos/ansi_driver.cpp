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
  bool colour_lead = false;     // 38 and 48, which a 2 or a 5 follows in extended colours
};

// SGR parameters 0-255 as pen steps; the ones the driver ignores keep all
// (and any above 255 is taken as 255), so that a list of 24-bit colours'
// values costs no branch on whether each means anything.
constexpr std::array<SgrStep, 256> SgrSteps() {
  std::array<SgrStep, 256> t{};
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
  t[38].colour_lead = t[48].colour_lead = true;
  t[39] = {static_cast<std::uint16_t>(~kFgBits), 7};
  t[49] = {static_cast<std::uint16_t>(~kBgBits), 0};
  return t;
}
constexpr std::array<SgrStep, 256> kSgrSteps = SgrSteps();

// The pen after SGR parameter `p`.
inline std::uint16_t SgrStepOf(std::uint16_t pen, int p) {
  const SgrStep& step = kSgrSteps[std::min(static_cast<unsigned>(p), 255u)];
  return static_cast<std::uint16_t>((pen & step.keep) | step.set);
}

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

// The number of up to three digits at `q`, read without a branch between
// its lengths (`q` has three bytes after it): its value, and how many
// digits it has (0 when `q` holds none).
struct ShortNumber {
  int value;
  int digits;
};
inline ShortNumber ReadShortNumber(const char* q) {
  const unsigned d0 = static_cast<std::uint8_t>(q[0]) - unsigned{'0'};
  const unsigned d1 = static_cast<std::uint8_t>(q[1]) - unsigned{'0'};
  const unsigned d2 = static_cast<std::uint8_t>(q[2]) - unsigned{'0'};
  const unsigned has0 = d0 < 10, has1 = has0 & (d1 < 10), has2 = has1 & (d2 < 10);
  unsigned value = d0 & (0u - has0);
  value = (value * 10 + d1) * has1 + value * (1 - has1);
  value = (value * 10 + d2) * has2 + value * (1 - has2);
  return {static_cast<int>(value), static_cast<int>(has0 + has1 + has2)};
}

// CUU, CUD, CUF, CUB (finals A to D) as a step on each axis, so that a
// run of mixed moves costs no branch on which it is.
constexpr int kMoveRow[4] = {-1, 1, 0, 0};
constexpr int kMoveCol[4] = {0, 0, 1, -1};

// Whether `q` starts 38;2; 48;2; 38;5; or 48;5; (the leads of an
// extended colour) with a byte after it.
inline bool IsColourLead(const char* q, const char* last) {
  return last - q >= 6 && q[1] == '8' && q[2] == ';' && q[4] == ';' &&
         (q[0] == '3' || q[0] == '4') && (q[3] == '2' || q[3] == '5');
}

// Whether `b` is a cursor move's final, A to D.
inline bool IsMoveFinal(unsigned b) {
  return (b & 0xFF) - unsigned{'A'} < 4;
}

// Whether one of the four bytes at `q` is a cursor move's final, as that
// of ESC[nA with up to three digits is: a test without a branch, so that
// sequences of other kinds pay little for the moves' quick way.
inline bool MoveFinalNear(const char* q) {
  auto at = [q](int i) { return static_cast<int>(IsMoveFinal(static_cast<std::uint8_t>(q[i]))); };
  return (at(0) | at(1) | at(2) | at(3)) != 0;
}

// Cursor move `move` (0 to 3: A to D) by `by`, 0 taken as 1, within the
// screen.
inline void Move(TextScreen& s, unsigned move, int by) {
  const int n = by != 0 ? by : 1;
  s.cursor_row = std::clamp(s.cursor_row + kMoveRow[move] * n, 1, s.rows);
  s.cursor_col = std::clamp(s.cursor_col + kMoveCol[move] * n, 1, kScreenCols);
}

}  // namespace

// Plain text, the bulk of a page, goes straight to the cells in one colour,
// a row at a time: the printable bytes from `p` on; returns the first other.
inline const char* AnsiDriver::GlyphRun(TextScreen& s, const char* p, const char* end) {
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
    // Glyph runs and whole sequences, one after the other, in one loop.
    while (parser_.Ground()) {
      p = GlyphRun(screen, p, end);
      if (p == end) return;
      if (*p != kEsc) break;
      if (const char* next = WholeCsi(screen, p, end, end - p >= 6 && MoveFinalNear(p + 2))) {
        p = next;
        continue;
      }
      if (MayGoOn(p, end)) {
        held_n_ = static_cast<int>(end - p);
        std::memcpy(held_, p, static_cast<std::size_t>(held_n_));
        return;
      }
      break;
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
      if (WholeCsi(s, held_, held_ + held_n_, IsMoveFinal(b))) {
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
  if (WholeCsi(s, held_, held_ + held_n_, IsMoveFinal(b))) {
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

// A CSI sequence that lies whole in the buffer, read in one loop: `p` is
// at its ESC. Returns the byte after its final, or null when the sequence
// is not whole here or is one the byte parser must judge (overlong, too
// many parameters, a control byte inside). A relative move, ESC[nA to
// ESC[nD with up to three digits, is taken before any of that.
const char* AnsiDriver::WholeCsi(TextScreen& s, const char* p, const char* end, bool may_move) {
  if (end - p < 3 || p[1] != '[') return nullptr;
  const char* q = p + 2;
  // The first number, read at once: with a cursor move after it, the move
  // is all there is to do; otherwise it is the first parameter.
  ShortNumber lead{0, 0};
  if (may_move && end - q >= 4) {
    lead = ReadShortNumber(q);
    if (const unsigned move = static_cast<std::uint8_t>(q[lead.digits]) - unsigned{'A'}; move < 4) {
      Move(s, move, lead.value);
      return q + lead.digits + 1;
    }
  }
  const char* const last =
      end - q > AnsiParser::kMaxSequenceBytes ? q + AnsiParser::kMaxSequenceBytes : end;
  AnsiEvent& e = csi_;
  // A private marker, < = > or ? (0x3C to 0x3F), in one test; none where
  // the first number was read.
  const bool marked = (static_cast<std::uint8_t>(*q) & 0xFC) == 0x3C;
  e.marker = marked ? *q : 0;
  q += marked;
  // The parameters: digits, each list entry ended by ';'; and the pen as
  // they would leave it if the final is SGR's.
  const char* const first = q;
  std::uint16_t pen = pen_;
  int n = 0, v = lead.value;
  q += lead.digits;
  bool read = lead.digits > 0;  // the number at hand has its first digits read
  if (!read && IsColourLead(q, last)) {
    // 38;2; 48;2; 38;5; or 48;5; first, as 24-bit and 256-colour SGRs
    // begin: both parameters at once (the driver knows neither; 5 is blink).
    e.params[n++] = (q[0] - '0') * 10 + 8;
    e.params[n++] = q[3] - '0';
    pen = SgrStepOf(SgrStepOf(pen, e.params[0]), e.params[1]);
    q += 5;
  }
  while (q < last) {
    unsigned d = static_cast<std::uint8_t>(*q) - unsigned{'0'};
    if (read || d < 10) {
      // Up to three digits, the usual lengths, without a branch between
      // them where the buffer has room; longer numbers go on a digit at a
      // time.
      if (!read && last - q >= 3) {
        const ShortNumber m = ReadShortNumber(q);
        v = m.value;
        q += m.digits;
      } else if (!read) {
        v = static_cast<int>(d);
        ++q;
      }
      read = false;
      for (; q < last && (d = static_cast<std::uint8_t>(*q) - unsigned{'0'}) < 10; ++q) {
        v = std::min(v * 10 + static_cast<int>(d), AnsiParser::kMaxParamValue);
      }
      if (q == last) break;
    }
    if (*q != ';') break;
    if (n == AnsiParser::kMaxParams - 1) return nullptr;  // one more than any sequence takes
    e.params[n++] = v;
    const SgrStep& step = kSgrSteps[std::min(static_cast<unsigned>(v), 255u)];
    pen = static_cast<std::uint16_t>((pen & step.keep) | step.set);
    ++q;
    // After a later 38 or 48, the 2 or 5 of an extended colour and its ';'
    // likewise.
    if (step.colour_lead && last - q >= 3 && (q[0] == '2' || q[0] == '5') && q[1] == ';' &&
        n < AnsiParser::kMaxParams - 1) {
      e.params[n++] = q[0] - '0';
      pen = SgrStepOf(pen, q[0] - '0');
      q += 2;
    }
    v = 0;
  }
  e.params[n] = v;  // 0 when there is none: ESC[m reads it
  e.count = q > first ? n + 1 : 0;
  pen = SgrStepOf(pen, v);
  // Anything but a final here (the end of the buffer, an intermediate, a
  // control byte) is left to the byte parser.
  if (q == last) return nullptr;
  const auto b = static_cast<std::uint8_t>(*q);
  if (b < 0x40 || b > 0x7E) return nullptr;
  e.byte = b;
  if (b == 'm') {
    // SGR, the commonest, was applied as it was read.
    pen_ = pen;
    UpdateAttr();
  } else if (const unsigned move = b - unsigned{'A'}; move < 4) {
    Move(s, move, e.Param(0, 1));
  } else {
    Csi(s, e);
  }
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
  for (int i = 0; i < count; ++i) pen = SgrStepOf(pen, e.params[i]);
  pen_ = pen;
  UpdateAttr();
}

}  // namespace kov
