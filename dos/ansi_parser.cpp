#include "dos/ansi_parser.h"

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

const AnsiEvent* AnsiParser::Feed(std::uint8_t b) {
  switch (state_) {
    case State::kGround:
      if (b == kEsc) {
        state_ = State::kEscape;
        return nullptr;
      }
      single_.kind = IsDriverControl(b) ? AnsiEvent::Kind::kControl : AnsiEvent::Kind::kGlyph;
      single_.byte = b;
      return &single_;
    case State::kEscape:
      if (b == '[') {
        // Only what a sequence sets is reset: parameters are cleared as
        // they begin, so no parameter of an earlier sequence is ever read.
        pending_.kind = AnsiEvent::Kind::kCsi;
        pending_.marker = 0;
        pending_.count = 0;
        pending_.params[0] = 0;
        length_ = 0;
        state_ = State::kCsi;
      } else {
        // Only CSI sequences exist for this driver; ESC and the byte go.
        state_ = b == kEsc ? State::kEscape : State::kGround;
      }
      return nullptr;
    case State::kCsi:
      return CsiByte(b);
    case State::kDrop:
      // An overlong sequence is swallowed up to its final byte.
      if (b == kEsc) {
        state_ = State::kEscape;
      } else if (IsFinal(b)) {
        state_ = State::kGround;
      }
      return nullptr;
  }
  return nullptr;
}

// A parameter begins: it counts, and it starts at 0 (an empty one stays 0).
void AnsiParser::NextParam() {
  pending_.params[pending_.count++] = 0;
}

const AnsiEvent* AnsiParser::CsiByte(std::uint8_t b) {
  if (b == kEsc) {
    state_ = State::kEscape;
    return nullptr;
  }
  if (b < 0x20) {
    // A control byte breaks the sequence; it is then taken as itself.
    state_ = State::kGround;
    return Feed(b);
  }
  if (++length_ > kMaxSequenceBytes) {
    state_ = IsFinal(b) ? State::kGround : State::kDrop;
    return nullptr;
  }
  if (b >= '0' && b <= '9') {
    if (pending_.count == 0) NextParam();
    int& p = pending_.params[pending_.count - 1];
    p = p * 10 + (b - '0');
    if (p > kMaxParamValue) p = kMaxParamValue;
    return nullptr;
  }
  if (b == ';') {
    if (pending_.count == 0) NextParam();
    if (pending_.count < kMaxParams) {
      NextParam();
    } else {
      state_ = State::kDrop;  // more parameters than any sequence takes
    }
    return nullptr;
  }
  if ((b == '=' || b == '?' || b == '>' || b == '<') && length_ == 1) {
    pending_.marker = static_cast<char>(b);
    return nullptr;
  }
  if (IsFinal(b)) {
    pending_.byte = b;
    state_ = State::kGround;
    return &pending_;
  }
  return nullptr;  // intermediate bytes carry no meaning here
}

}  // namespace kov
