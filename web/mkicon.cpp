// mkicon OUT.png SIZE: the page's icon, drawn from the logo: the
// rows at the top of the main menu screen down to its first row of words,
// each cell's block, shade or half-block glyph as VGA pixels in its
// colours (any other glyph a dot in the middle), on black, centred in a
// SIZE x SIZE square.
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "dos/vga.h"
#include "screen/images.h"

namespace {

constexpr int kCols = 80;
constexpr int kRows = kImageBytes / 2 / kCols;

unsigned char Glyph(int col, int row) {
  return MainMenuImage[(row * kCols + col) * 2];
}
unsigned char Attr(int col, int row) {
  return MainMenuImage[(row * kCols + col) * 2 + 1];
}

bool Word(unsigned char ch) {
  return (ch >= '0' && ch <= '9') || ((ch | 0x20) >= 'a' && (ch | 0x20) <= 'z');
}

// The logo's rows: those above the first that holds a letter or a digit.
int LogoRows() {
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kCols; ++col) {
      if (Word(Glyph(col, row))) return row;
    }
  }
  return kRows;
}

// Whether pixel (x, y) of a cell `w` x `h` shows the glyph's foreground.
bool Lit(unsigned char ch, int x, int y, int w, int h) {
  const bool odd = (x + y) % 2 != 0;
  switch (ch) {
    case 219:
      return true;  // full block
    case 220:
      return y >= h / 2;  // lower half
    case 223:
      return y < h / 2;  // upper half
    case 221:
      return x < w / 2;  // left half
    case 222:
      return x >= w / 2;  // right half
    case 176:
      return odd && y % 2 == 0;  // light shade
    case 177:
      return odd;  // medium shade
    case 178:
      return !(odd && y % 2 == 0);  // dark shade
    case 0:
    case 32:
    case 255:
      return false;  // blank
    default:         // a dot
      return x >= w / 3 && x < w - w / 3 && y >= h / 3 && y < h - h / 3;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mkicon OUT.png SIZE\n");
    return 2;
  }
  const int size = std::atoi(argv[2]);
  const int rows = std::max(1, LogoRows());
  // Cells of 1 x 2 pixels at least, as large as the square holds.
  const int w = std::max(1, size / kCols);
  const int h = 2 * w;
  const int left = (size - w * kCols) / 2;
  const int top = std::max(0, (size - h * rows) / 2);
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(size) * size * 3, 0);
  for (int row = 0; row < rows; ++row) {
    for (int col = 0; col < kCols; ++col) {
      const unsigned char ch = Glyph(col, row);
      const unsigned char attr = Attr(col, row);
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          const int px = left + col * w + x;
          const int py = top + row * h + y;
          if (px < 0 || px >= size || py < 0 || py >= size) continue;
          const std::uint32_t c =
              kov::kVgaPalette[Lit(ch, x, y, w, h) ? attr & 0x0F : (attr >> 4) & 0x07];
          std::uint8_t* p = &rgb[(static_cast<std::size_t>(py) * size + px) * 3];
          p[0] = static_cast<std::uint8_t>(c >> 16);
          p[1] = static_cast<std::uint8_t>(c >> 8);
          p[2] = static_cast<std::uint8_t>(c);
        }
      }
    }
  }
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(size);
  png.height = static_cast<png_uint_32>(size);
  png.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&png, argv[1], 0, rgb.data(), size * 3, nullptr)) {
    std::fprintf(stderr, "mkicon: %s: %s\n", argv[1], png.message);
    return 1;
  }
  return 0;
}
