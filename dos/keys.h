// DOS key codes as getch returns them: a plain key is its ASCII code, an
// extended key is 0 and then its scan code. The input decoder produces
// them; the program and the tests compare against them.
#pragma once

#include <cstdint>

// The plain keys the program answers.
inline constexpr std::uint8_t kKeyCtrlL = 12;
inline constexpr std::uint8_t kKeyEnter = 13;
inline constexpr std::uint8_t kKeyEscape = 27;
inline constexpr std::uint8_t kKeySpace = 32;

// Scan codes of the extended keys without a modifier (the Shift, Ctrl and
// Alt codes are only in the input decoder's table).
inline constexpr std::uint8_t kScanF1 = 59;  // F2-F10 follow: 60-68
inline constexpr std::uint8_t kScanHome = 71;
inline constexpr std::uint8_t kScanUp = 72;
inline constexpr std::uint8_t kScanPgUp = 73;
inline constexpr std::uint8_t kScanLeft = 75;
inline constexpr std::uint8_t kScanRight = 77;
inline constexpr std::uint8_t kScanEnd = 79;
inline constexpr std::uint8_t kScanDown = 80;
inline constexpr std::uint8_t kScanPgDn = 81;
inline constexpr std::uint8_t kScanIns = 82;
inline constexpr std::uint8_t kScanDel = 83;
inline constexpr std::uint8_t kScanF11 = 133;
inline constexpr std::uint8_t kScanF12 = 134;
