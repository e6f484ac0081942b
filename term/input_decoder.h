// The terminal's input bytes as DOS key codes, mouse reports, focus events
// and the terminal's answers to queries; keys in the legacy forms and in the
// kitty keyboard protocol's (CSI ... u, and event types: a repeat is marked,
// a release dropped). A pure class: bytes and the time they arrived go in,
// events come out; it owns no file descriptor and reads no clock. A sequence split across reads
// completes on the next feed; a lone Escape becomes the key only when nothing has followed it for
// kEscapeTimeout.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dos/backend.h"

namespace kov {

struct InputEvent {
  enum class Kind { kKey, kMouse, kWheel, kFocusLost, kReport };
  Kind kind = Kind::kKey;
  // kKey: the DOS code; an extended key has `extended` set and `code` the
  // scan code (getch returns 0, then the scan code).
  std::uint8_t code = 0;
  bool extended = false;
  // kKey: a press or an auto-repeat where the terminal says which.
  KeyPress press = KeyPress::kUnmarked;
  // kMouse, kWheel: the terminal cell (1-based) and the button mask (bit 0
  // left, bit 1 right, bit 2 middle).
  int col = 0, row = 0, buttons = 0;
  // kWheel: one notch, 1 towards the user (down), -1 away (up).
  int notches = 0;
  // kReport, an answer that no key sends: a CSI sequence with its private
  // marker (or 0), final byte and the bytes between them; or a string
  // (APC, DCS, OSC, PM, SOS) with its introducer ('_', 'P', ']', '^', 'X')
  // as `final` and its text up to the BEL or ESC that ends it.
  char marker = 0;
  char final = 0;
  std::string text{};
  bool operator==(const InputEvent&) const = default;

  static InputEvent Key(std::uint8_t c) { return {Kind::kKey, c, false}; }
  static InputEvent Ext(std::uint8_t scan) { return {Kind::kKey, scan, true}; }
  static InputEvent Mouse(int col, int row, int buttons) {
    return {Kind::kMouse, 0, false, KeyPress::kUnmarked, col, row, buttons};
  }
  static InputEvent Wheel(int col, int row, int buttons, int notches) {
    return {Kind::kWheel, 0, false, KeyPress::kUnmarked, col, row, buttons, notches};
  }
  static InputEvent FocusLost() { return {Kind::kFocusLost}; }
  static InputEvent Report(char marker, char final, std::string text) {
    InputEvent e{Kind::kReport};
    e.marker = marker;
    e.final = final;
    e.text = std::move(text);
    return e;
  }
};

// Up to eight numeric parameters of "1;5" or "<0;10;3", and the first
// sub-parameter (after ':') of each, as the kitty keyboard protocol's
// "1;1:2" carries an event type; later sub-parameters are ignored.
struct CsiParams {
  std::array<int, 8> v{};
  std::array<int, 8> sub{};
  int count = 0;
  int operator[](int i) const { return i < count ? v[i] : 0; }
  int Sub(int i) const { return i < count ? sub[i] : 0; }
};

class InputDecoder {
 public:
  // Nothing after a lone ESC for this long makes it the Escape key.
  static constexpr Duration kEscapeTimeout = std::chrono::milliseconds(100);
  // A sequence that grows past this many bytes is dropped.
  static constexpr std::size_t kMaxSequence = 256;

  // Decodes what `bytes` completes; an unfinished sequence waits.
  std::vector<InputEvent> Feed(std::string_view bytes, Duration now);
  // Ends an unfinished sequence whose time is up (a lone ESC: Escape).
  std::vector<InputEvent> Expire(Duration now);
  // When Expire has something to do, if anything waits.
  std::optional<Duration> Deadline() const;
  // Forgets pending bytes and the button state (after a launched program).
  void Reset();

 private:
  enum class Match { kComplete, kPartial };
  struct Step {
    Match match;
    std::size_t length;  // bytes consumed when complete
  };

  void Decode(std::vector<InputEvent>& out);
  Step DecodeOne(std::string_view in, std::vector<InputEvent>& out);
  Step DecodeEscape(std::string_view in, std::vector<InputEvent>& out);
  Step DecodeUtf8(std::string_view in, std::vector<InputEvent>& out);
  Step DecodeCsi(std::string_view in, std::vector<InputEvent>& out);
  Step DecodeSs3(std::string_view in, std::vector<InputEvent>& out);
  Step DecodeX10Mouse(std::string_view in, std::vector<InputEvent>& out);
  void CsiKey(char final, const CsiParams& p, std::vector<InputEvent>& out);
  void KittyKey(int code, int mods, std::vector<InputEvent>& out);
  void SgrMouse(int b, int col, int row, bool release, std::vector<InputEvent>& out);
  void Wheel(int b, int col, int row, std::vector<InputEvent>& out);
  void Skip(std::string_view in);

  std::string pending_;
  Duration last_byte_{0};
  // Bytes of an overlong sequence are dropped up to its end.
  enum class Discard { kNone, kCsi, kString } discard_ = Discard::kNone;
  int buttons_ = 0;  // SGR reports name one button at a time
};

}  // namespace kov
