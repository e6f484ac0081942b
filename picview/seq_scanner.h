// Splits what a terminal sends (keys, mouse reports, answers to queries)
// into tokens: plain bytes, ESC sequences, CSI sequences and APC strings.
// The state survives between calls, so a sequence split across two reads
// still completes; an ESC with nothing after it stays pending until Flush.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace kov::picview {

struct SeqToken {
  enum class Kind {
    kByte,  // a byte outside any sequence
    kEsc,   // ESC and one more byte (Alt+key, SS3 arrows ESC O x)
    kCsi,   // ESC [ marker params final
    kApc,   // ESC _ payload ESC \ (kitty graphics answers)
    kLoneEsc,
  };
  Kind kind = Kind::kByte;
  char byte = 0;    // the plain byte, the byte after ESC, or the CSI final
  char marker = 0;  // a CSI private marker: '?', '<', '>' or '='
  int count = 0;    // CSI parameters given
  std::array<int, 16> params{};
  std::string payload;  // APC text between "ESC _" and "ESC \"

  int Param(int i) const { return i < count ? params[i] : 0; }
};

class SeqScanner {
 public:
  static constexpr int kMaxParamValue = 99999;
  static constexpr std::size_t kMaxApcBytes = 4096;

  // Scans `bytes` and appends every token they complete to `out`.
  void Feed(std::string_view bytes, std::vector<SeqToken>& out);
  // Ends a pending lone ESC (the caller's Escape timeout ran out).
  bool Flush(std::vector<SeqToken>& out);
  bool Pending() const { return state_ != State::kGround; }

 private:
  enum class State { kGround, kEscape, kCsi, kApc, kApcEscape };
  void FeedByte(char b, std::vector<SeqToken>& out);
  void GroundByte(char b, std::vector<SeqToken>& out);
  void EscapeByte(char b, std::vector<SeqToken>& out);
  void CsiByte(char b, std::vector<SeqToken>& out);
  void ApcByte(char b, std::vector<SeqToken>& out);
  void Emit(std::vector<SeqToken>& out);

  State state_ = State::kGround;
  SeqToken pending_;
  bool in_param_ = false;
};

}  // namespace kov::picview
