// The byte parser of the ANSI driver: bytes in, events out, nothing else.
// Its state survives between calls, so a sequence split across two writes
// still completes. Parameters are bounded; overlong sequences are dropped.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace kov {

struct AnsiEvent {
  enum class Kind { kGlyph, kControl, kCsi };
  Kind kind = Kind::kGlyph;
  std::uint8_t byte = 0;  // the glyph, the control byte, or the CSI final
  char marker = 0;        // a private marker such as '=' or '?' (CSI only)
  int count = 0;          // parameters given (an empty one counts as 0)
  std::array<int, 16> params{};

  // Parameter i, or `fallback` when absent or 0 (as cursor moves take it).
  int Param(int i, int fallback) const {
    return (i < count && params[i] != 0) ? params[i] : fallback;
  }
};

class AnsiParser {
 public:
  static constexpr int kMaxParams = 16;
  static constexpr int kMaxParamValue = 9999;
  static constexpr int kMaxSequenceBytes = 64;

  // Feeds one byte; returns the event it completes, or null. The event
  // lives in the parser until the next byte is fed.
  const AnsiEvent* Feed(std::uint8_t b);
  void Reset() { *this = AnsiParser(); }
  // Between sequences: a byte from 0x20 up is then a glyph.
  bool Ground() const { return state_ == State::kGround; }

 private:
  enum class State { kGround, kEscape, kCsi, kDrop };
  const AnsiEvent* CsiByte(std::uint8_t b);
  void NextParam();

  State state_ = State::kGround;
  AnsiEvent single_;   // a glyph or a control byte
  AnsiEvent pending_;  // the CSI sequence being read
  int length_ = 0;
};

}  // namespace kov
