// Code page 437: every byte to its Unicode code point, including the glyphs
// of 0x01-0x1F and 0x7F that library codecs map to control codes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace kov {

// kCp437[b] is the code point that byte b shows as on a VGA screen.
extern const std::array<char32_t, 256> kCp437;

// The byte that shows code point cp, if code page 437 holds it.
// 0x00 and 0x20 both show as a blank; this answers 0x20 for U+0020.
std::optional<std::uint8_t> Cp437FromUnicode(char32_t cp);

// The nearest ASCII character to the glyph of byte b (itself below 0x7F).
char Cp437Ascii(std::uint8_t b);

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t cp);

// Appends the UTF-8 form of the glyph of CP437 byte b.
inline void AppendCp437(std::string& out, std::uint8_t b) {
  AppendUtf8(out, kCp437[b]);
}

}  // namespace kov
