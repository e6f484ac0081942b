// The VGA text colours: the 16-colour palette, and the order in which ANSI
// numbers the same eight base colours (VGA counts blue first, ANSI red).
#pragma once

#include <array>
#include <cstdint>

namespace kov {

// VGA colour number (an attribute's nibble) as 0xRRGGBB.
inline constexpr std::array<std::uint32_t, 16> kVgaPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The SGR colour number (30 + n, 40 + n) of VGA colours 0-7. Swapping red
// and blue is its own inverse, so the same table reads SGR numbers back.
inline constexpr std::array<int, 8> kVgaToAnsi = {0, 4, 2, 6, 1, 5, 3, 7};
inline constexpr const std::array<int, 8>& kAnsiToVga = kVgaToAnsi;

// ANSI colour n (0-7, then 8-15 bright, as SGR 30-37 and 90-97 number
// them) as 0xRRGGBB in the VGA palette.
constexpr std::uint32_t AnsiColourRgb(int n) {
  return kVgaPalette[(n & 8) | kAnsiToVga[n & 7]];
}

}  // namespace kov
