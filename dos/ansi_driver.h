// An ANSI.SYS-style console driver: it interprets the bytes written to
// standard output into the text screen, at the screen's one cursor, with a
// colour of its own (separate from the console's textcolor/textbackground).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dos/ansi_parser.h"
#include "dos/textscreen.h"

namespace kov {

class AnsiDriver {
 public:
  // Interprets bytes into the screen. A sequence split across two calls
  // completes on the second. The usual bytes when they come one a call
  // (a glyph inside the row, the start, a parameter byte or the final of
  // a CSI sequence) are taken here at once.
  void Write(TextScreen& screen, std::string_view bytes) {
    if (bytes.size() == 1) {
      const auto b = static_cast<std::uint8_t>(bytes[0]);
      if (held_n_ == 0 && parser_.Ground()) {
        if (b >= 0x20 && screen.cursor_col < kScreenCols) {
          screen.At(screen.cursor_col++, screen.cursor_row) = MakeCell(b, attr_);
          return;
        }
        if (b == 0x1B) {
          held_[held_n_++] = static_cast<char>(b);
          return;
        }
      } else if (held_n_ > 0 && held_n_ < static_cast<int>(sizeof held_) &&
                 (held_n_ == 1 ? b == '[' : b >= 0x20 && b < 0x40)) {
        held_[held_n_++] = static_cast<char>(b);
        return;
      } else if (held_n_ > 1 && held_n_ < static_cast<int>(sizeof held_) && b >= 0x40 &&
                 b <= 0x7E) {
        HeldFinal(screen, b);
        return;
      }
    }
    WriteMany(screen, bytes);
  }

  // Text-mode output: as Write, with each line feed taken as CR LF (as a
  // C library's text stream hands it on). Returns the bytes as they reach
  // the console, each line feed counted twice.
  std::size_t WriteText(TextScreen& screen, std::string_view bytes) {
    crlf_ = true;
    line_feeds_ = 0;
    Write(screen, bytes);
    crlf_ = false;
    return bytes.size() + line_feeds_;
  }

  // The driver's current colour (SGR state as a VGA attribute).
  std::uint8_t attr() const { return attr_; }
  bool wrap() const { return wrap_; }

  // Back to the state at load: colour 7 on 0, line wrap on, nothing saved.
  void Reset();

 private:
  void WriteMany(TextScreen& screen, std::string_view bytes);
  void Apply(TextScreen& s, const AnsiEvent& e);
  const char* GlyphRun(TextScreen& s, const char* p, const char* end);
  // `may_move`: the sequence may be a cursor move of up to three digits.
  const char* WholeCsi(TextScreen& s, const char* p, const char* end, bool may_move);
  static bool MayGoOn(const char* p, const char* end);
  const char* Hold(TextScreen& s, const char* p, const char* end);
  void Release(TextScreen& s);
  void HeldFinal(TextScreen& s, std::uint8_t b);
  void Feed(TextScreen& s, std::uint8_t b);
  void UpdateAttr();
  void Glyph(TextScreen& s, std::uint8_t ch, std::uint8_t a);
  void Control(TextScreen& s, std::uint8_t ch);
  void Csi(TextScreen& s, const AnsiEvent& e);
  void Sgr(const AnsiEvent& e);
  void LineFeed(TextScreen& s);

  AnsiParser parser_;
  // The SGR state in one word: foreground 0-7 in bits 0-2, background in
  // bits 3-5, then bold, blink, reverse and concealed.
  std::uint16_t pen_ = 7;
  bool wrap_ = true;
  std::uint8_t attr_ = 7;                 // pen_ as the attribute it draws with
  AnsiEvent csi_{AnsiEvent::Kind::kCsi};  // the sequence WholeCsi reads
  // The start of a CSI sequence that a write ended inside, kept until it
  // is whole (so bytes that come one a call are parsed in one go too).
  char held_[2 + AnsiParser::kMaxSequenceBytes] = {};
  int held_n_ = 0;
  int saved_col_ = 1;
  int saved_row_ = 1;
  // WriteText: line feeds are fed as CR LF, and counted. Every line feed
  // reaches the byte parser, since the fast paths stop at control bytes.
  bool crlf_ = false;
  std::size_t line_feeds_ = 0;
};

}  // namespace kov
