#include "picview/input.h"

namespace kov::picview {

namespace {

// SGR mouse report button bits: 32 marks motion, 64 the wheel.
constexpr int kMotionBit = 32;
constexpr int kWheelBit = 64;

int Rank(InputEvent e) {
  switch (e) {
    case InputEvent::kNone:
      return 0;
    case InputEvent::kRelease:
      return 1;
    case InputEvent::kKey:
    case InputEvent::kClick:
      return 2;
  }
  return 0;
}

}  // namespace

InputEvent InputWatcher::Feed(std::string_view bytes) {
  tokens_.clear();
  scanner_.Feed(bytes, tokens_);
  return Strongest();
}

InputEvent InputWatcher::Expire() {
  tokens_.clear();
  scanner_.Flush(tokens_);
  return Strongest();
}

InputEvent InputWatcher::Strongest() const {
  InputEvent best = InputEvent::kNone;
  for (const SeqToken& t : tokens_) {
    InputEvent e = Classify(t);
    if (Rank(e) > Rank(best)) best = e;
  }
  return best;
}

InputEvent InputWatcher::Classify(const SeqToken& t) {
  switch (t.kind) {
    case SeqToken::Kind::kApc:
      return InputEvent::kNone;  // a kitty graphics answer
    case SeqToken::Kind::kCsi:
      return ClassifyCsi(t);
    case SeqToken::Kind::kByte:
    case SeqToken::Kind::kEsc:
    case SeqToken::Kind::kLoneEsc:
      return InputEvent::kKey;
  }
  return InputEvent::kNone;
}

InputEvent InputWatcher::ClassifyCsi(const SeqToken& t) {
  if (t.marker == '<' && (t.byte == 'M' || t.byte == 'm')) {
    // SGR mouse: ESC[<button;col;row M on press, m on release.
    if (t.byte == 'm') return InputEvent::kRelease;
    if (t.Param(0) & (kMotionBit | kWheelBit)) return InputEvent::kNone;
    return InputEvent::kClick;
  }
  // DA1: ESC[?...c, and the cell size: ESC[6;h;wt, answered late.
  if (t.marker == '?' && t.byte == 'c') return InputEvent::kNone;
  if (t.marker == 0 && t.byte == 't') return InputEvent::kNone;
  return InputEvent::kKey;  // cursor and function keys
}

}  // namespace kov::picview
