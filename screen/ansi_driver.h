// An ANSI.SYS-style console driver: it interprets the bytes written to
// standard output into the text screen, at the screen's one cursor, with a
// colour of its own (separate from the console's textcolor/textbackground).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "screen/ansi_parser.h"
#include "screen/textscreen.h"

namespace kov {

class AnsiDriver {
 public:
  // Interprets bytes into the screen. A sequence split across two calls
  // completes on the second.
  void Write(TextScreen& screen, std::string_view bytes);

  // The driver's current colour (SGR state as a VGA attribute).
  std::uint8_t attr() const;
  bool wrap() const { return wrap_; }

  // Back to the state at load: colour 7 on 0, line wrap on, nothing saved.
  void Reset();

 private:
  void Apply(TextScreen& s, const AnsiEvent& e);
  std::size_t GlyphRun(TextScreen& s, std::string_view bytes, std::size_t i);
  void Glyph(TextScreen& s, std::uint8_t ch, std::uint8_t a);
  void Control(TextScreen& s, std::uint8_t ch);
  void Csi(TextScreen& s, const AnsiEvent& e);
  void Sgr(const AnsiEvent& e);
  void LineFeed(TextScreen& s);

  AnsiParser parser_;
  std::uint8_t fg_ = 7;  // 0-7
  std::uint8_t bg_ = 0;  // 0-7
  bool bold_ = false;
  bool blink_ = false;
  bool reverse_ = false;
  bool conceal_ = false;
  bool wrap_ = true;
  int saved_col_ = 1;
  int saved_row_ = 1;
};

}  // namespace kov
