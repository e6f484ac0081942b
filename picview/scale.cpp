#include "picview/scale.h"

#include <algorithm>
#include <cstddef>

namespace kov::picview {

namespace {

// One output sample: the source samples it covers and their weights.
struct Tap {
  int first = 0;
  std::vector<float> weights;
};

// For each of `out` samples, the share of each of `in` samples it covers.
std::vector<Tap> AreaTaps(int in, int out) {
  std::vector<Tap> taps(out);
  double step = double(in) / out;
  for (int o = 0; o < out; ++o) {
    double lo = o * step, hi = (o + 1) * step;
    Tap& t = taps[o];
    t.first = std::min(int(lo), in - 1);
    for (int i = t.first; i < in && i < hi; ++i) {
      double cover = std::min(hi, i + 1.0) - std::max(lo, double(i));
      t.weights.push_back(float(cover / step));
    }
  }
  return taps;
}

// Resamples rows of RGB pixels horizontally, to floats.
std::vector<float> ScaleRows(const std::vector<std::uint8_t>& src, int w, int h, int out_w) {
  std::vector<Tap> taps = AreaTaps(w, out_w);
  std::vector<float> dst(std::size_t(out_w) * h * 3);
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* row = &src[std::size_t(y) * w * 3];
    for (int x = 0; x < out_w; ++x) {
      float acc[3] = {0, 0, 0};
      const Tap& t = taps[x];
      for (std::size_t k = 0; k < t.weights.size(); ++k) {
        const std::uint8_t* p = row + (t.first + k) * 3;
        for (int c = 0; c < 3; ++c) acc[c] += p[c] * t.weights[k];
      }
      std::copy(acc, acc + 3, &dst[(std::size_t(y) * out_w + x) * 3]);
    }
  }
  return dst;
}

// Resamples the columns vertically into the RGBA image at (ox, oy).
void ScaleColumns(const std::vector<float>& src, int w, int h, int out_h, int ox, int oy,
                  RgbaImage& img) {
  std::vector<Tap> taps = AreaTaps(h, out_h);
  for (int y = 0; y < out_h; ++y) {
    const Tap& t = taps[y];
    std::uint8_t* out = &img.pixels[(std::size_t(oy + y) * img.width + ox) * 4];
    for (int x = 0; x < w; ++x) {
      float acc[3] = {0, 0, 0};
      for (std::size_t k = 0; k < t.weights.size(); ++k) {
        const float* p = &src[((t.first + k) * w + x) * 3];
        for (int c = 0; c < 3; ++c) acc[c] += p[c] * t.weights[k];
      }
      for (int c = 0; c < 3; ++c)
        out[x * 4 + c] = std::uint8_t(std::clamp(acc[c] + 0.5f, 0.f, 255.f));
    }
  }
}

}  // namespace

std::vector<std::uint8_t> ComposeScreen(const Picture& picture, const DisplayMode& mode) {
  std::vector<std::uint8_t> screen(std::size_t(mode.width) * mode.height * 3, 0);
  int dx = (mode.width - picture.width) / 2;
  int dy = (mode.height - picture.height) / 2;
  for (int y = std::max(0, dy); y < std::min(mode.height, dy + picture.height); ++y) {
    for (int x = std::max(0, dx); x < std::min(mode.width, dx + picture.width); ++x) {
      Rgb c = picture.At(x - dx, y - dy);
      std::uint8_t* p = &screen[(std::size_t(y) * mode.width + x) * 3];
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
    }
  }
  return screen;
}

RgbaImage ScaleToLayout(const Picture& picture, const DisplayMode& mode,
                        const PictureLayout& layout, const TermSize& term) {
  RgbaImage img;
  img.width = layout.cols * term.cell_width;
  img.height = layout.rows * term.cell_height;
  img.pixels.assign(std::size_t(img.width) * img.height * 4, 0);
  for (std::size_t i = 3; i < img.pixels.size(); i += 4) img.pixels[i] = 255;
  if (layout.width <= 0 || layout.height <= 0) return img;
  std::vector<std::uint8_t> screen = ComposeScreen(picture, mode);
  std::vector<float> rows = ScaleRows(screen, mode.width, mode.height, layout.width);
  ScaleColumns(rows, layout.width, mode.height, layout.height, layout.x, layout.y, img);
  return img;
}

}  // namespace kov::picview
