#include "term/input_decoder.h"

#include <array>
#include <cstring>

#include "dos/cp437.h"
#include "dos/keys.h"

namespace kov {

namespace {

constexpr char kEsc = 0x1B;

// Modifier bits as xterm counts them: the parameter is 1 + these.
constexpr int kShift = 1, kAlt = 2, kCtrl = 4;

enum Key { kUp, kDown, kRight, kLeft, kHome, kEnd, kPgUp, kPgDn, kIns, kDel, kF1 };

// DOS scan codes of the extended keys, plain and with one modifier
// (0 where DOS has none: the plain code stands in).
struct ScanRow {
  std::uint8_t plain, shift, ctrl, alt;
};
constexpr std::array<ScanRow, kF1 + 12> kScans = {{
    // plain shift ctrl  alt
    {kScanUp, kScanUp, 141, 152},        // Up
    {kScanDown, kScanDown, 145, 160},    // Down
    {kScanRight, kScanRight, 116, 157},  // Right
    {kScanLeft, kScanLeft, 115, 155},    // Left
    {kScanHome, kScanHome, 119, 151},    // Home
    {kScanEnd, kScanEnd, 117, 159},      // End
    {kScanPgUp, kScanPgUp, 132, 153},    // PgUp
    {kScanPgDn, kScanPgDn, 118, 161},    // PgDn
    {kScanIns, kScanIns, 146, 162},      // Ins
    {kScanDel, kScanDel, 147, 163},      // Del
    {kScanF1, 84, 94, 104},              // F1
    {60, 85, 95, 105},                   // F2
    {61, 86, 96, 106},                   // F3
    {62, 87, 97, 107},                   // F4
    {63, 88, 98, 108},                   // F5
    {64, 89, 99, 109},                   // F6
    {65, 90, 100, 110},                  // F7
    {66, 91, 101, 111},                  // F8
    {67, 92, 102, 112},                  // F9
    {68, 93, 103, 113},                  // F10
    {kScanF11, 135, 137, 139},           // F11
    {kScanF12, 136, 138, 140},           // F12
}};

// The numbered keys: ESC [ n ~ (xterm, VTE, tmux, screen, Linux console),
// with rxvt's $ ^ @ finals for the modifiers. F13-F20 are what rxvt and the
// Linux console send for Shift+F3 to Shift+F10.
struct NumberedKey {
  int number;
  int key;
  int mods;  // modifiers the number itself implies
};
constexpr NumberedKey kNumbered[] = {
    // n  key          implied
    {1, kHome, 0},         {2, kIns, 0},          {3, kDel, 0},          {4, kEnd, 0},
    {5, kPgUp, 0},         {6, kPgDn, 0},         {7, kHome, 0},         {8, kEnd, 0},
    {11, kF1, 0},          {12, kF1 + 1, 0},      {13, kF1 + 2, 0},      {14, kF1 + 3, 0},
    {15, kF1 + 4, 0},      {17, kF1 + 5, 0},      {18, kF1 + 6, 0},      {19, kF1 + 7, 0},
    {20, kF1 + 8, 0},      {21, kF1 + 9, 0},      {23, kF1 + 10, 0},     {24, kF1 + 11, 0},
    {25, kF1 + 2, kShift}, {26, kF1 + 3, kShift}, {28, kF1 + 4, kShift}, {29, kF1 + 5, kShift},
    {31, kF1 + 6, kShift}, {32, kF1 + 7, kShift}, {33, kF1 + 8, kShift}, {34, kF1 + 9, kShift},
};

// The lettered keys: ESC [ x, ESC O x and ESC [ 1 ; m x.
struct LetteredKey {
  char final;
  int key;
  int mods;
};
constexpr LetteredKey kLettered[] = {
    // final key       implied
    {'A', kUp, 0},
    {'B', kDown, 0},
    {'C', kRight, 0},
    {'D', kLeft, 0},
    {'H', kHome, 0},
    {'F', kEnd, 0},
    {'P', kF1, 0},
    {'Q', kF1 + 1, 0},
    {'R', kF1 + 2, 0},
    {'S', kF1 + 3, 0},
    // rxvt: ESC [ a-d are Shift+arrows, ESC O a-d Ctrl+arrows.
    {'a', kUp, kShift},
    {'b', kDown, kShift},
    {'c', kRight, kShift},
    {'d', kLeft, kShift},
};

// Keypad keys in application mode (ESC O x) that stand for plain keys.
struct KeypadKey {
  char final;
  std::uint8_t code;
};
constexpr KeypadKey kKeypad[] = {
    // final code
    {'M', 13},  {'X', '='}, {'j', '*'}, {'k', '+'}, {'l', ','}, {'m', '-'},
    {'n', '.'}, {'o', '/'}, {'p', '0'}, {'q', '1'}, {'r', '2'}, {'s', '3'},
    {'t', '4'}, {'u', '5'}, {'v', '6'}, {'w', '7'}, {'x', '8'}, {'y', '9'},
};

// Alt+key (ESC, then the key) as DOS scan codes: each row of the keyboard
// runs on from its first scan code.
struct AltRow {
  const char* keys;
  std::uint8_t first_scan;
};
constexpr AltRow kAltRows[] = {
    // keys       first scan
    {"1234567890-=", 120},
    {"qwertyuiop", 16},
    {"asdfghjkl", 30},
    {"zxcvbnm", 44},
};

std::optional<std::uint8_t> AltScan(char c) {
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (const AltRow& row : kAltRows) {
    if (const char* p = std::strchr(row.keys, c); p && c != 0) {
      return static_cast<std::uint8_t>(row.first_scan + (p - row.keys));
    }
  }
  return std::nullopt;
}

InputEvent KeyEvent(int key, int mods) {
  const ScanRow& r = kScans[key];
  std::uint8_t scan = r.plain;
  if (mods & kCtrl) {
    scan = r.ctrl;
  } else if (mods & kAlt) {
    scan = r.alt;
  } else if (mods & kShift) {
    scan = r.shift;
  }
  return InputEvent::Ext(scan);
}

// An xterm modifier parameter (1 + bits); 0 or absent means none.
int Modifiers(int param) {
  return param > 1 ? param - 1 : 0;
}

bool IsFinal(unsigned char c) {
  return c >= 0x40 && c <= 0x7E;
}
bool IsParam(unsigned char c) {
  return c >= 0x30 && c <= 0x3F;
}
bool IsIntermediate(unsigned char c) {
  return c >= 0x20 && c <= 0x2F;
}

CsiParams ParseParams(std::string_view s) {
  CsiParams p;
  int subs = 0;  // sub-parameters begun in the current parameter
  p.count = s.empty() ? 0 : 1;
  for (char c : s) {
    if (c == ';') {
      subs = 0;
      if (p.count < static_cast<int>(p.v.size())) ++p.count;
    } else if (c == ':') {
      ++subs;
    } else if (c >= '0' && c <= '9' && subs <= 1) {
      int& value = subs == 0 ? p.v[p.count - 1] : p.sub[p.count - 1];
      if (value < 100000) value = value * 10 + (c - '0');
    }
  }
  return p;
}

// The kitty keyboard protocol's event type, the sub-parameter of the
// modifiers: 1 (or none) a press, 2 a repeat, 3 a release.
constexpr int kKittyPress = 1, kKittyRepeat = 2, kKittyRelease = 3;

// The keys `out` gained from `first` on, as the event type says: a release
// is no key here, a repeat is marked.
void ApplyEventType(int type, std::size_t first, std::vector<InputEvent>& out) {
  if (type == kKittyRelease) {
    out.resize(first);
    return;
  }
  const KeyPress press = type == kKittyRepeat  ? KeyPress::kRepeat
                         : type == kKittyPress ? KeyPress::kPress
                                               : KeyPress::kUnmarked;
  for (std::size_t i = first; i < out.size(); ++i) out[i].press = press;
}

// The kitty keyboard protocol's own key numbers (CSI n u) for the keys of
// the numeric keypad and the few below 32: a plain code, or an extended key.
struct KittyCode {
  int number;
  std::uint8_t plain;  // 0: the extended key `key`
  int key;
};
constexpr KittyCode kKittyCodes[] = {
    // number plain key
    {9, 9, 0},         {13, 13, 0},       {27, 27, 0},        {127, 8, 0},      {57399, '0', 0},
    {57400, '1', 0},   {57401, '2', 0},   {57402, '3', 0},    {57403, '4', 0},  {57404, '5', 0},
    {57405, '6', 0},   {57406, '7', 0},   {57407, '8', 0},    {57408, '9', 0},  {57409, '.', 0},
    {57410, '/', 0},   {57411, '*', 0},   {57412, '-', 0},    {57413, '+', 0},  {57414, 13, 0},
    {57415, '=', 0},   {57417, 0, kLeft}, {57418, 0, kRight}, {57419, 0, kUp},  {57420, 0, kDown},
    {57421, 0, kPgUp}, {57422, 0, kPgDn}, {57423, 0, kHome},  {57424, 0, kEnd}, {57425, 0, kIns},
    {57426, 0, kDel},
};

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The mask bit of an SGR/X10 button number (0 left, 1 middle, 2 right).
int ButtonBit(int low) {
  constexpr int kBits[] = {1, 4, 2, 0};
  return kBits[low & 3];
}

void NumberedKeyEvent(int number, int mods, std::vector<InputEvent>& out) {
  for (const NumberedKey& k : kNumbered) {
    if (k.number == number) {
      out.push_back(KeyEvent(k.key, k.mods | mods));
      return;
    }
  }
}

void LetteredKeyEvent(char final, int mods, bool ss3, std::vector<InputEvent>& out) {
  for (const LetteredKey& k : kLettered) {
    if (k.final == final) {
      // rxvt's ESC O a-d carry Ctrl where ESC [ a-d carry Shift.
      const int implied = (ss3 && k.mods) ? kCtrl : k.mods;
      out.push_back(KeyEvent(k.key, implied | mods));
      return;
    }
  }
  if (!ss3) return;
  for (const KeypadKey& k : kKeypad) {
    if (k.final == final) out.push_back(InputEvent::Key(k.code));
  }
}

// A plain byte: ASCII, control keys, Ctrl-letters.
InputEvent ByteEvent(unsigned char b) {
  switch (b) {
    case 0x00:  // Ctrl-Space: DOS gives 0, 3
      return InputEvent::Ext(3);
    case 0x0A:  // LF: Enter, as some terminals send it
      return InputEvent::Key(13);
    case 0x7F:  // DEL: Backspace
      return InputEvent::Key(8);
    default:
      return InputEvent::Key(b);
  }
}

}  // namespace

std::vector<InputEvent> InputDecoder::Feed(std::string_view bytes, Duration now) {
  std::vector<InputEvent> out = Expire(now);
  if (bytes.empty()) return out;
  last_byte_ = now;
  Skip(bytes);
  Decode(out);
  return out;
}

std::vector<InputEvent> InputDecoder::Expire(Duration now) {
  std::vector<InputEvent> out;
  const std::optional<Duration> due = Deadline();
  if (!due || now < *due) return out;
  discard_ = Discard::kNone;
  if (pending_ == "\x1b") {
    out.push_back(InputEvent::Key(27));
  } else if (pending_.size() == 2 && pending_[0] == kEsc) {
    // ESC O, ESC P and the like were Alt+letter after all.
    if (auto scan = AltScan(pending_[1])) out.push_back(InputEvent::Ext(*scan));
  }
  pending_.clear();
  return out;
}

// Saturates at the end of time, so that no clock value overflows it.
std::optional<Duration> InputDecoder::Deadline() const {
  if (pending_.empty() && discard_ == Discard::kNone) return std::nullopt;
  if (last_byte_ > Duration::max() - kEscapeTimeout) return Duration::max();
  return last_byte_ + kEscapeTimeout;
}

void InputDecoder::Reset() {
  pending_.clear();
  discard_ = Discard::kNone;
  buttons_ = 0;
}

// Appends `bytes` to the pending input, leaving out what belongs to an
// overlong sequence being dropped.
void InputDecoder::Skip(std::string_view bytes) {
  std::size_t i = 0;
  while (discard_ != Discard::kNone && i < bytes.size()) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (discard_ == Discard::kCsi) {
      if (IsParam(c) || IsIntermediate(c)) {
        ++i;
        continue;
      }
      if (IsFinal(c)) ++i;
    } else if (c != 0x07 && c != kEsc) {
      ++i;
      continue;
    } else if (c == 0x07) {
      ++i;  // BEL ends the string; ESC stays for ESC \ to be swallowed
    }
    discard_ = Discard::kNone;
  }
  pending_.append(bytes.substr(i));
}

void InputDecoder::Decode(std::vector<InputEvent>& out) {
  std::string_view in = pending_;
  std::size_t pos = 0;
  while (pos < in.size()) {
    const Step s = DecodeOne(in.substr(pos), out);
    if (s.match == Match::kComplete) {
      pos += s.length;
      continue;
    }
    if (in.size() - pos > kMaxSequence) {
      const bool csi = in[pos + 1] == '[' || in[pos + 1] == 'O';
      discard_ = csi ? Discard::kCsi : Discard::kString;
      pos = in.size();
    }
    break;
  }
  pending_.erase(0, pos);
}

InputDecoder::Step InputDecoder::DecodeOne(std::string_view in, std::vector<InputEvent>& out) {
  const auto b = static_cast<unsigned char>(in[0]);
  if (b == kEsc) return DecodeEscape(in, out);
  if (b >= 0x80) return DecodeUtf8(in, out);
  out.push_back(ByteEvent(b));
  return {Match::kComplete, 1};
}

InputDecoder::Step InputDecoder::DecodeEscape(std::string_view in, std::vector<InputEvent>& out) {
  if (in.size() < 2) return {Match::kPartial, 0};
  const char c = in[1];
  if (c == '[') return DecodeCsi(in, out);
  if (c == 'O') return DecodeSs3(in, out);
  if (c == kEsc) {
    // A second ESC: the first was the Escape key.
    out.push_back(InputEvent::Key(27));
    return {Match::kComplete, 1};
  }
  if (c == 'P' || c == ']' || c == '_' || c == '^' || c == 'X') {
    // DCS, OSC, APC, PM, SOS: an answer to a query, handed on whole. It
    // ends at BEL or ST; any other ESC cuts it short. One longer than a
    // sequence may be is dropped, as it is when it comes in pieces.
    const std::size_t end = in.find_first_of("\x07\x1b", 2);
    if (end == std::string_view::npos) return {Match::kPartial, 0};
    if (end <= kMaxSequence) {
      out.push_back(InputEvent::Report(0, c, std::string(in.substr(2, end - 2))));
    }
    return {Match::kComplete, in[end] == 0x07 ? end + 1 : end};
  }
  if (static_cast<unsigned char>(c) >= 0x80) {
    // Alt with a non-ASCII character: no DOS code, swallowed.
    std::vector<InputEvent> dropped;
    const Step s = DecodeUtf8(in.substr(1), dropped);
    return {s.match, s.length + 1};
  }
  if (auto scan = AltScan(c)) out.push_back(InputEvent::Ext(*scan));
  return {Match::kComplete, 2};
}

InputDecoder::Step InputDecoder::DecodeUtf8(std::string_view in, std::vector<InputEvent>& out) {
  const auto lead = static_cast<unsigned char>(in[0]);
  std::size_t len = 0;
  char32_t cp = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    len = 2, cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    len = 3, cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    len = 4, cp = lead & 0x07;
  } else {
    return {Match::kComplete, 1};  // not a lead byte: dropped
  }
  for (std::size_t i = 1; i < len; ++i) {
    if (i >= in.size()) return {Match::kPartial, 0};
    const auto c = static_cast<unsigned char>(in[i]);
    if ((c & 0xC0) != 0x80) return {Match::kComplete, i};  // broken: dropped
    cp = (cp << 6) | (c & 0x3F);
  }
  if (auto b = Cp437FromUnicode(cp)) out.push_back(InputEvent::Key(*b));
  return {Match::kComplete, len};
}

// ESC [ then an optional private marker, parameters, intermediates and a
// final byte; the few forms that break this grammar come first.
InputDecoder::Step InputDecoder::DecodeCsi(std::string_view in, std::vector<InputEvent>& out) {
  if (in.size() < 3) return {Match::kPartial, 0};
  if (in[2] == '[') {
    // Linux console F1-F5: ESC [ [ A to ESC [ [ E.
    if (in.size() < 4) return {Match::kPartial, 0};
    if (in[3] >= 'A' && in[3] <= 'E') out.push_back(KeyEvent(kF1 + (in[3] - 'A'), 0));
    return {Match::kComplete, 4};
  }
  if (in[2] == 'M') return DecodeX10Mouse(in, out);
  std::size_t i = 2;
  const char marker = std::strchr("<=>?", in[i]) ? in[i++] : 0;
  const std::size_t params_begin = i;
  while (i < in.size() && IsParam(static_cast<unsigned char>(in[i]))) ++i;
  const std::string_view params = in.substr(params_begin, i - params_begin);
  const std::size_t inter_begin = i;
  while (i < in.size() && IsIntermediate(static_cast<unsigned char>(in[i]))) {
    // rxvt's Shift form ends in '$' straight after the number.
    if (in[i] == '$' && i == inter_begin && !marker && AllDigits(params)) break;
    ++i;
  }
  if (i >= in.size()) return {Match::kPartial, 0};
  const auto final = static_cast<unsigned char>(in[i]);
  if (!IsFinal(final) && final != '$') return {Match::kComplete, i};  // broken: dropped
  // Longer than a sequence may be: dropped whole, as it is in pieces.
  if (i + 1 > kMaxSequence) return {Match::kComplete, i + 1};
  const CsiParams p = ParseParams(params);
  const bool mouse = marker == '<' && (final == 'M' || final == 'm');
  if (mouse && p.count == 3) {
    SgrMouse(p[0], p[1], p[2], final == 'm', out);
  } else if (!marker && i == inter_begin && !std::strchr("tnx", final)) {
    const std::size_t first = out.size();
    CsiKey(static_cast<char>(final), p, out);
    ApplyEventType(p.Sub(1), first, out);
  } else if (!mouse) {
    // An answer: a private marker or intermediates, or a final (t, n, x)
    // that no key uses.
    out.push_back(InputEvent::Report(marker, static_cast<char>(final),
                                     std::string(in.substr(params_begin, i - params_begin))));
  }
  return {Match::kComplete, i + 1};
}

// A CSI with neither private marker nor intermediates; what is not a key
// or the focus report is swallowed.
void InputDecoder::CsiKey(char final, const CsiParams& p, std::vector<InputEvent>& out) {
  switch (final) {
    case '~':  // xterm: ESC [ n ; m ~
      NumberedKeyEvent(p[0], Modifiers(p[1]), out);
      break;
    case '$':  // rxvt Shift: ESC [ n $
      NumberedKeyEvent(p[0], kShift, out);
      break;
    case '^':  // rxvt Ctrl: ESC [ n ^
      NumberedKeyEvent(p[0], kCtrl, out);
      break;
    case '@':  // rxvt Ctrl+Shift: ESC [ n @
      NumberedKeyEvent(p[0], kCtrl | kShift, out);
      break;
    case 'O':  // focus out: ESC [ O
      buttons_ = 0;
      out.push_back(InputEvent::FocusLost());
      break;
    case 'Z':  // CBT, Shift+Tab: ESC [ Z
      out.push_back(InputEvent::Ext(15));
      break;
    case 'u':  // kitty keyboard protocol: ESC [ code ; mods u
      KittyKey(p[0], Modifiers(p[1]), out);
      break;
    default:  // ESC [ x and ESC [ 1 ; m x
      if (p[0] <= 1) LetteredKeyEvent(final, Modifiers(p[1]), false, out);
      break;
  }
}

// A key of the kitty keyboard protocol's own form: its number is a
// Unicode code point, or one of kKittyCodes. With Ctrl a letter or one of
// @ [ \ ] ^ _ is its control code, as the legacy byte would be; with Alt
// the DOS Alt key; Shift alone gives the shifted letter.
void InputDecoder::KittyKey(int code, int mods, std::vector<InputEvent>& out) {
  for (const KittyCode& k : kKittyCodes) {
    if (k.number != code) continue;
    if (k.plain == 0) {
      out.push_back(KeyEvent(k.key, mods));
    } else if (k.plain == 9 && (mods & kShift)) {
      out.push_back(InputEvent::Ext(15));  // Shift+Tab
    } else {
      out.push_back(InputEvent::Key(k.plain));
    }
    return;
  }
  if (code < 32 || code > 0x10FFFF) return;
  const bool letter = (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z');
  if (mods & kCtrl) {
    if (code == ' ' || code == '@') {
      out.push_back(ByteEvent(0));
    } else if (letter || (code >= '[' && code <= '_')) {
      out.push_back(InputEvent::Key(static_cast<std::uint8_t>(code & 0x1F)));
    }
  } else if (mods & kAlt) {
    if (code < 0x80) {
      if (auto scan = AltScan(static_cast<char>(code))) out.push_back(InputEvent::Ext(*scan));
    }
  } else {
    const char32_t cp = (mods & kShift) && code >= 'a' && code <= 'z' ? code - 'a' + 'A' : code;
    if (auto b = Cp437FromUnicode(cp)) out.push_back(InputEvent::Key(*b));
  }
}

// ESC O x, and the old xterm form ESC O m x with the modifier.
InputDecoder::Step InputDecoder::DecodeSs3(std::string_view in, std::vector<InputEvent>& out) {
  std::size_t i = 2;
  while (i < in.size() && in[i] >= '0' && in[i] <= '9') ++i;
  if (i >= in.size()) return {Match::kPartial, 0};
  if (!IsFinal(static_cast<unsigned char>(in[i]))) return {Match::kComplete, i};
  if (i + 1 > kMaxSequence) return {Match::kComplete, i + 1};
  const int mods = Modifiers(ParseParams(in.substr(2, i - 2))[0]);
  LetteredKeyEvent(in[i], mods, true, out);
  return {Match::kComplete, i + 1};
}

// ESC [ M b x y, each value plus 32: terminals without SGR reports.
InputDecoder::Step InputDecoder::DecodeX10Mouse(std::string_view in, std::vector<InputEvent>& out) {
  if (in.size() < 6) return {Match::kPartial, 0};
  const int b = static_cast<unsigned char>(in[3]) - 32;
  const int col = static_cast<unsigned char>(in[4]) - 32;
  const int row = static_cast<unsigned char>(in[5]) - 32;
  if (b < 0 || col < 1 || row < 1) return {Match::kComplete, 6};
  if (b & 64) {
    Wheel(b, col, row, out);
    return {Match::kComplete, 6};
  }
  if ((b & 3) == 3) {
    buttons_ = 0;
  } else {
    buttons_ |= ButtonBit(b);
  }
  out.push_back(InputEvent::Mouse(col, row, buttons_));
  return {Match::kComplete, 6};
}

// ESC [ < b ; x ; y M (press, motion) or m (release). Bit 5 of b marks
// motion, bit 6 the wheel, bit 7 the extra buttons; the low bits name the
// button, 3 for none.
void InputDecoder::SgrMouse(int b, int col, int row, bool release, std::vector<InputEvent>& out) {
  if ((b & 128) != 0 || col < 1 || row < 1) return;
  if (b & 64) {
    if (!release) Wheel(b, col, row, out);
    return;
  }
  const int low = b & 3;
  if (release) {
    buttons_ &= low == 3 ? 0 : ~ButtonBit(low);
  } else if (low == 3) {
    buttons_ = 0;  // motion with no button: a lost release is forgotten
  } else {
    buttons_ |= ButtonBit(low);
  }
  out.push_back(InputEvent::Mouse(col, row, buttons_));
}

// Button 64 is the wheel turned up, 65 down; 66 and 67 (sideways) mean
// nothing here.
void InputDecoder::Wheel(int b, int col, int row, std::vector<InputEvent>& out) {
  const int low = b & 3;
  if (low > 1) return;
  out.push_back(InputEvent::Wheel(col, row, buttons_, low == 0 ? -1 : 1));
}

}  // namespace kov
