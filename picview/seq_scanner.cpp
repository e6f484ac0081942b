#include "picview/seq_scanner.h"

namespace kov::picview {

namespace {
constexpr char kEscByte = '\x1b';
}  // namespace

void SeqScanner::Feed(std::string_view bytes, std::vector<SeqToken>& out) {
  for (char b : bytes) FeedByte(b, out);
}

bool SeqScanner::Flush(std::vector<SeqToken>& out) {
  if (state_ != State::kEscape) return false;
  pending_ = SeqToken{};
  pending_.kind = SeqToken::Kind::kLoneEsc;
  Emit(out);
  return true;
}

void SeqScanner::FeedByte(char b, std::vector<SeqToken>& out) {
  switch (state_) {
    case State::kGround:
      return GroundByte(b, out);
    case State::kEscape:
      return EscapeByte(b, out);
    case State::kCsi:
      return CsiByte(b, out);
    case State::kApc:
    case State::kApcEscape:
      return ApcByte(b, out);
  }
}

void SeqScanner::GroundByte(char b, std::vector<SeqToken>& out) {
  pending_ = SeqToken{};
  if (b == kEscByte) {
    state_ = State::kEscape;
    return;
  }
  pending_.byte = b;
  Emit(out);
}

void SeqScanner::EscapeByte(char b, std::vector<SeqToken>& out) {
  if (b == '[') {
    pending_.kind = SeqToken::Kind::kCsi;
    in_param_ = false;
    state_ = State::kCsi;
  } else if (b == '_') {
    pending_.kind = SeqToken::Kind::kApc;
    state_ = State::kApc;
  } else if (b == kEscByte) {
    // Two Escape presses: the first one stands alone.
    pending_.kind = SeqToken::Kind::kLoneEsc;
    Emit(out);
    state_ = State::kEscape;
  } else {
    pending_.kind = SeqToken::Kind::kEsc;
    pending_.byte = b;
    Emit(out);
  }
}

void SeqScanner::CsiByte(char b, std::vector<SeqToken>& out) {
  SeqToken& t = pending_;
  if (b >= '0' && b <= '9') {
    if (!in_param_) {
      in_param_ = true;
      if (t.count < static_cast<int>(t.params.size())) ++t.count;
    }
    int& p = t.params[t.count - 1];
    p = p * 10 + (b - '0');
    if (p > kMaxParamValue) p = kMaxParamValue;
  } else if (b == ';') {
    // An empty parameter counts as 0, so "1;;3" gives three.
    if (!in_param_ && t.count < static_cast<int>(t.params.size())) ++t.count;
    in_param_ = false;
  } else if (b >= '<' && b <= '?' && t.count == 0 && !in_param_) {
    t.marker = b;
  } else if (b >= 0x40 && b <= 0x7e) {
    t.byte = b;
    Emit(out);
  } else if (b == kEscByte) {
    // A broken sequence: drop it and start over at this ESC.
    state_ = State::kEscape;
    pending_ = SeqToken{};
  }
}

void SeqScanner::ApcByte(char b, std::vector<SeqToken>& out) {
  if (state_ == State::kApcEscape) {
    if (b == '\\') {
      Emit(out);
      return;
    }
    pending_.payload.push_back(kEscByte);
    state_ = State::kApc;
  }
  if (b == kEscByte) {
    state_ = State::kApcEscape;
  } else if (pending_.payload.size() < kMaxApcBytes) {
    pending_.payload.push_back(b);
  }
}

void SeqScanner::Emit(std::vector<SeqToken>& out) {
  out.push_back(std::move(pending_));
  pending_ = SeqToken{};
  state_ = State::kGround;
}

}  // namespace kov::picview
