#include "dos/cp437.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace kov {

namespace {

// The glyphs of 0x01-0x1F and 0x7F, which a VGA text screen shows as
// pictures, not as control codes.
constexpr char32_t kLow[32] = {
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
};

// 0x80-0xFF, sixteen to a line.
constexpr char32_t kHigh[129] =
    U"ÇüéâäàåçêëèïîìÄÅ"
    U"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
    U"áíóúñÑªº¿⌐¬½¼¡«»"
    U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧"
    U"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    U"αßΓπΣσµτΦΘΩδ∞φε∩"
    U"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";

constexpr std::array<char32_t, 256> MakeTable() {
  std::array<char32_t, 256> t{};
  for (int b = 0; b < 32; ++b) t[b] = kLow[b];
  for (int b = 32; b < 127; ++b) t[b] = static_cast<char32_t>(b);
  t[127] = U'⌂';
  for (int b = 128; b < 256; ++b) t[b] = kHigh[b - 128];
  return t;
}

// Code point to byte, sorted by code point, for the reverse look-up.
std::vector<std::pair<char32_t, std::uint8_t>> MakeReverse() {
  std::vector<std::pair<char32_t, std::uint8_t>> r;
  for (int b = 1; b < 256; ++b) r.emplace_back(kCp437[b], static_cast<std::uint8_t>(b));
  std::sort(r.begin(), r.end());
  return r;
}

// The nearest ASCII of each byte's glyph, sixteen to a line from 0x80, for
// terminals whose character set is not UTF-8: lines as + - | =, shades and
// blocks as . : #, letters without their accents.
constexpr char kAsciiLow[33] = " @@*****#o#oodd*><|!PS-|^v><L-^v";
constexpr char kAsciiHigh[129] =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--//!<>"
    ".:#|++++++|+++++"
    "++++-++++++++=++"
    "+++++++++++#####"
    "aBGpSsutFOOd8fen"
    "=+><()/~o..vn2# ";

}  // namespace

const std::array<char32_t, 256> kCp437 = MakeTable();

char Cp437Ascii(std::uint8_t b) {
  if (b < 32) return kAsciiLow[b];
  if (b < 127) return static_cast<char>(b);
  if (b == 127) return '^';
  return kAsciiHigh[b - 128];
}

std::optional<std::uint8_t> Cp437FromUnicode(char32_t cp) {
  static const auto reverse = MakeReverse();
  auto it = std::lower_bound(reverse.begin(), reverse.end(), std::make_pair(cp, std::uint8_t{0}));
  if (it == reverse.end() || it->first != cp) return std::nullopt;
  return it->second;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace kov
