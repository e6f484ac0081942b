// Turns a picture into the pixels the terminal shows: the picture is put in
// the middle of its display mode's screen (black around it, cut where it is
// larger), and that screen is resampled to the layout's 4:3 box inside the
// cell rectangle. Area averaging gives clean edges both up and down.
#pragma once

#include <cstdint>
#include <vector>

#include "picview/layout.h"
#include "picview/options.h"
#include "picview/picture.h"

namespace kov::picview {

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // 4 bytes a pixel, alpha always 255
};

// The mode's screen with the picture centred on it, as RGB bytes.
std::vector<std::uint8_t> ComposeScreen(const Picture& picture, const DisplayMode& mode);

// The rectangle's pixels: cols*cell_width by rows*cell_height.
RgbaImage ScaleToLayout(const Picture& picture, const DisplayMode& mode,
                        const PictureLayout& layout, const TermSize& term);

}  // namespace kov::picview
