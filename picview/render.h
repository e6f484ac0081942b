// Draws the scaled picture with libchafa: kitty graphics, sixels, or
// Unicode block symbols in 24-bit or 256 colours, and places it on the
// layout's cell rectangle with cursor moves.
#pragma once

#include <string>

#include "picview/layout.h"
#include "picview/probe.h"
#include "picview/scale.h"

namespace kov::picview {

enum class ColorDepth { kTrueColor, k256 };

// 24-bit colour when the environment says the terminal has it (COLORTERM
// truecolor or 24bit, or a TERM ending in -direct) or when it speaks the
// kitty graphics protocol; otherwise the 256-colour palette.
ColorDepth ChooseColorDepth(const char* colorterm, const char* term, GraphicsMode mode);

// The bytes that draw `image` over the layout's rectangle.
std::string RenderPicture(const RgbaImage& image, const PictureLayout& layout, const TermSize& term,
                          GraphicsMode mode, ColorDepth depth);

}  // namespace kov::picview
