// A 256-colour picture: palette indices, row-major, and the palette.
// Read from a GIF file (its first image, on its logical screen).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kov::picview {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
};

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height palette indices
  std::array<Rgb, 256> palette{};

  Rgb At(int x, int y) const { return palette[pixels[std::size_t(y) * width + x]]; }
};

// Loads `path`; on failure returns false with a one-line reason in `error`.
bool LoadGifPicture(const std::string& path, Picture& picture, std::string& error);

// How many different colours the picture's pixels show.
int CountColorsUsed(const Picture& picture);

}  // namespace kov::picview
