// The picture brought onto the 240 fixed colours of the 256-colour palette
// (the cube and the greys; the first 16 follow the user's theme) before
// libchafa draws it. Each character cell is cut into its four quadrants,
// the grains that block symbols draw exactly, and every grain's colour is
// made as a mix of two nearby palette colours spread by an ordered dither:
// the mix is made in linear light, as the eye averages it, and judged in a
// perceptual space. So the aurora's navy sky, darker than the palette's
// darkest blue, comes out as black, dark greys and that blue whose average
// is the sky's own colour rather than as a grey, a gradient has no bands,
// and a star keeps a lighter grain where rounding each cell would lose it.
#pragma once

#include "picview/picture.h"
#include "picview/scale.h"

namespace kov::picview {

// Replaces every pixel of `image`, which covers `cols` x `rows` cells, by
// the palette colour of its grain.
void DitherTo240(RgbaImage& image, int cols, int rows);

// Colour `index` (16 to 255) of the xterm 256-colour palette.
Rgb PaletteColor(int index);

// Three channels: red, green and blue in linear light, or Oklab's L, a, b.
struct Color3 {
  float c[3] = {0, 0, 0};
};

// A colour in linear light.
Color3 LinearOf(const Rgb& c);

// Oklab (Björn Ottosson's perceptual space) of a linear colour: the
// dither makes its mixes in linear light, as the eye averages them, and
// judges them here.
Color3 Oklab(const Color3& linear);

}  // namespace kov::picview
