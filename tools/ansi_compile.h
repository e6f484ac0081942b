// Compiles an 80x25 art page into the ANSI.SYS stream that the art player
// copies to standard output: the shortest stream, in the codes such a driver
// knows, that draws rows 1-24 cell for cell on a freshly cleared screen.
#pragma once

#include <string>

#include "tools/kimg.h"

namespace kov {

// Row 25 must be blank (the player's prompt goes there), and no cell may
// hold a glyph that the stream cannot carry: 250 and 255 end an entry in the
// data file, and the driver acts on 7, 8, 9, 10, 13 and 27 instead of
// showing them. Faults are ContentErrors naming the page's file and line.
std::string CompileAnsi(const Kimg& page);

}  // namespace kov
