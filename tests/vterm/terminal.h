// libvterm set up once for every suite and the bench: a terminal of the
// given size with its screen layer reset, optionally decoding UTF-8, with
// the alternate screen, the VGA palette as its 16 colours (light grey on
// black by default, as the console, or a light theme), and screen callbacks of its user's.
#pragma once

#include <vterm.h>

#include <memory>

namespace kov::vt {

struct TermSetup {
  bool utf8 = true;
  bool altscreen = false;
  bool vga_palette = false;
  // The terminal's own colours black on white, as xterm's default theme,
  // in place of the console's light grey on black.
  bool light_theme = false;
  const VTermScreenCallbacks* callbacks = nullptr;  // set before the reset
  void* user = nullptr;
};

struct TermFree {
  void operator()(VTerm* vt) const { vterm_free(vt); }
};
using Term = std::unique_ptr<VTerm, TermFree>;

// Null only when libvterm cannot allocate.
Term NewTerm(int rows, int cols, const TermSetup& setup = {});

// 0xRRGGBB as libvterm's colour.
VTermColor Rgb(unsigned rgb);

}  // namespace kov::vt
