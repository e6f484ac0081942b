#include "tests/vterm/terminal.h"

#include <cstdint>

#include "dos/vga.h"

namespace kov::vt {

VTermColor Rgb(unsigned rgb) {
  VTermColor c;
  vterm_color_rgb(&c, static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                  static_cast<std::uint8_t>(rgb));
  return c;
}

Term NewTerm(int rows, int cols, const TermSetup& setup) {
  Term vt(vterm_new(rows, cols));
  if (!vt) return vt;
  vterm_set_utf8(vt.get(), setup.utf8 ? 1 : 0);
  VTermScreen* screen = vterm_obtain_screen(vt.get());
  if (setup.altscreen) vterm_screen_enable_altscreen(screen, 1);
  if (setup.callbacks) vterm_screen_set_callbacks(screen, setup.callbacks, setup.user);
  if (setup.vga_palette) {
    VTermState* state = vterm_obtain_state(vt.get());
    for (int i = 0; i < 16; ++i) {
      const VTermColor c = Rgb(AnsiColourRgb(i));
      vterm_state_set_palette_color(state, i, &c);
    }
    const VTermColor fg = Rgb(setup.light_theme ? kVgaPalette[0] : kVgaPalette[7]);
    const VTermColor bg = Rgb(setup.light_theme ? 0xFFFFFF : kVgaPalette[0]);
    vterm_state_set_default_colors(state, &fg, &bg);
  }
  vterm_screen_reset(screen, 1);
  return vt;
}

}  // namespace kov::vt
