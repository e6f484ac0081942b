#include "screen/ansi_parser.h"

namespace kov {

namespace {

constexpr std::uint8_t kEsc = 0x1B;

// The C0 bytes the driver acts on; every other byte below 0x20 is a glyph.
bool IsDriverControl(std::uint8_t b) {
  return b == 0x07 || b == 0x08 || b == 0x09 || b == 0x0A || b == 0x0D;
}

bool IsFinal(std::uint8_t b) {
  return b >= 0x40 && b <= 0x7E;
}

}  // namespace

bool AnsiParser::Feed(std::uint8_t b, AnsiEvent& out) {
  switch (state_) {
    case State::kGround:
      if (b == kEsc) {
        state_ = State::kEscape;
        return false;
      }
      out = AnsiEvent{};
      out.kind = IsDriverControl(b) ? AnsiEvent::Kind::kControl : AnsiEvent::Kind::kGlyph;
      out.byte = b;
      return true;
    case State::kEscape:
      if (b == '[') {
        pending_ = AnsiEvent{};
        pending_.kind = AnsiEvent::Kind::kCsi;
        have_digit_ = false;
        length_ = 0;
        state_ = State::kCsi;
      } else {
        // Only CSI sequences exist for this driver; ESC and the byte go.
        state_ = b == kEsc ? State::kEscape : State::kGround;
      }
      return false;
    case State::kCsi:
      return CsiByte(b, out);
    case State::kDrop:
      // An overlong sequence is swallowed up to its final byte.
      if (b == kEsc)
        state_ = State::kEscape;
      else if (IsFinal(b))
        state_ = State::kGround;
      return false;
  }
  return false;
}

bool AnsiParser::CsiByte(std::uint8_t b, AnsiEvent& out) {
  if (b == kEsc) {
    state_ = State::kEscape;
    return false;
  }
  if (b < 0x20) {
    // A control byte breaks the sequence; it is then taken as itself.
    state_ = State::kGround;
    return Feed(b, out);
  }
  if (++length_ > kMaxSequenceBytes) {
    state_ = IsFinal(b) ? State::kGround : State::kDrop;
    return false;
  }
  if (b >= '0' && b <= '9') {
    if (pending_.count == 0) pending_.count = 1;
    int& p = pending_.params[pending_.count - 1];
    p = p * 10 + (b - '0');
    if (p > kMaxParamValue) p = kMaxParamValue;
    have_digit_ = true;
    return false;
  }
  if (b == ';') {
    if (pending_.count == 0) pending_.count = 1;
    if (pending_.count < kMaxParams) {
      ++pending_.count;
    } else {
      state_ = State::kDrop;  // more parameters than any sequence takes
    }
    return false;
  }
  if ((b == '=' || b == '?' || b == '>' || b == '<') && length_ == 1) {
    pending_.marker = static_cast<char>(b);
    return false;
  }
  if (IsFinal(b)) {
    pending_.byte = b;
    out = pending_;
    state_ = State::kGround;
    return true;
  }
  return false;  // intermediate bytes carry no meaning here
}

}  // namespace kov
