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
  std::uint8_t attr() const { return attr_; }
  bool wrap() const { return wrap_; }

  // Back to the state at load: colour 7 on 0, line wrap on, nothing saved.
  void Reset();

 private:
  void Apply(TextScreen& s, const AnsiEvent& e);
  const char* GlyphRun(TextScreen& s, const char* p, const char* end);
  const char* WholeCsi(TextScreen& s, const char* p, const char* end);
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
  std::uint8_t attr_ = 7;  // pen_ as the attribute it draws with
  AnsiEvent csi_;          // the sequence WholeCsi reads
  int saved_col_ = 1;
  int saved_row_ = 1;
};

}  // namespace kov
