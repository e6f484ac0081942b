#include "picview/dither.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <unordered_map>

namespace kov::picview {

namespace {

constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};
constexpr int kGreyFirst = 232;  // 24 greys from 8 to 238, 10 apart
constexpr int kGreys = 24;
constexpr int kLevels = 16;          // the shares a 4x4 threshold matrix tells apart
constexpr float kNoiseCost = 0.03f;  // what a mix's spread costs beside its error
// A 4x4 Bayer matrix over the grains: the thresholds 0 to 15 spread as
// evenly as they go.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

float ToLinear(int v) {
  const float s = float(v) / 255.f;
  return s <= 0.04045f ? s / 12.92f : std::pow((s + 0.055f) / 1.055f, 2.4f);
}

const std::array<float, 256>& LinearTable() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    for (int v = 0; v < 256; ++v) t[std::size_t(v)] = ToLinear(v);
    return t;
  }();
  return table;
}

float Distance(const Color3& a, const Color3& b) {
  float sum = 0;
  for (int c = 0; c < 3; ++c) sum += (a.c[c] - b.c[c]) * (a.c[c] - b.c[c]);
  return sum;
}

// Each of the 240 colours in linear light and in Oklab, by index - 16.
struct PaletteEntry {
  Color3 linear;
  Color3 oklab;
};
const std::array<PaletteEntry, 240>& Palette() {
  static const auto palette = [] {
    std::array<PaletteEntry, 240> p{};
    for (int i = 0; i < 240; ++i) {
      const Color3 l = LinearOf(PaletteColor(16 + i));
      p[std::size_t(i)] = {l, Oklab(l)};
    }
    return p;
  }();
  return palette;
}

// The index of the highest of `levels` (ascending) at most `v`, short of
// the last, so that it and the next one hold `v` between them.
template <typename Level>
int Below(int count, Level level, float v) {
  int i = 0;
  while (i + 2 < count && level(i + 1) <= v) ++i;
  return i;
}

// The palette colours around `want`: the corners of the cube's box that
// holds it, and the two greys beside its mean.
std::array<int, 10> Candidates(const Color3& want) {
  const auto& lin = LinearTable();
  auto cube = [&](int i) { return lin[std::size_t(kCubeLevels[std::size_t(i)])]; };
  int lo[3];
  for (int c = 0; c < 3; ++c) lo[c] = Below(int(kCubeLevels.size()), cube, want.c[c]);
  std::array<int, 10> out{};
  for (int corner = 0; corner < 8; ++corner) {
    out[std::size_t(corner)] = 16 + 36 * (lo[0] + (corner >> 2 & 1)) +
                               6 * (lo[1] + (corner >> 1 & 1)) + lo[2] + (corner & 1);
  }
  auto grey = [&](int i) { return lin[std::size_t(8 + 10 * i)]; };
  const int g = Below(kGreys, grey, (want.c[0] + want.c[1] + want.c[2]) / 3);
  out[8] = kGreyFirst + g;
  out[9] = kGreyFirst + g + 1;
  return out;
}

// A colour as a mix of two palette colours: `second` on `share` sixteenths
// of the grains, `first` on the rest.
struct Mix {
  int first = 16;
  int second = 16;
  int share = 0;
};

// The share of `b` mixed into `a` that comes nearest `want` in linear
// light, in sixteenths.
int NearestShare(const Color3& want, const Color3& a, const Color3& b) {
  float dot = 0, length = 0;
  for (int c = 0; c < 3; ++c) {
    dot += (want.c[c] - a.c[c]) * (b.c[c] - a.c[c]);
    length += (b.c[c] - a.c[c]) * (b.c[c] - a.c[c]);
  }
  if (length <= 0) return 0;
  return std::clamp(int(std::lround(dot / length * kLevels)), 0, kLevels);
}

// The best mix for `want` of two nearby colours: the least difference from
// it as the eye sees it, plus a little for how far apart the two are, so
// that a mix of near colours wins over a noisy one of the same mean.
Mix BestMix(const Color3& want) {
  const auto& palette = Palette();
  const std::array<int, 10> near = Candidates(want);
  const Color3 seen = Oklab(want);
  Mix best;
  float best_cost = std::numeric_limits<float>::max();
  for (std::size_t i = 0; i < near.size(); ++i) {
    const PaletteEntry& a = palette[std::size_t(near[i] - 16)];
    for (std::size_t j = i; j < near.size(); ++j) {
      const PaletteEntry& b = palette[std::size_t(near[j] - 16)];
      // Oklab is not linear: the best share lies beside the nearest in
      // linear light, or on it.
      const int nearest = NearestShare(want, a.linear, b.linear);
      for (int share = std::max(0, nearest - 1); share <= std::min(kLevels, nearest + 1); ++share) {
        const float t = float(share) / kLevels;
        Color3 mixed;
        for (int c = 0; c < 3; ++c) {
          mixed.c[c] = a.linear.c[c] + (b.linear.c[c] - a.linear.c[c]) * t;
        }
        const float cost =
            Distance(seen, Oklab(mixed)) + kNoiseCost * t * (1 - t) * Distance(a.oklab, b.oklab);
        if (cost < best_cost) {
          best_cost = cost;
          best = {near[i], near[j], share};
        }
      }
    }
  }
  return best;
}

// The pixel range of grain `g` of `cells` cells over `pixels` pixels: the
// first or the second half of its cell.
void GrainSpan(int g, int cells, int pixels, int& from, int& to) {
  const int cell = g / 2;
  const int start = cell * pixels / cells, end = (cell + 1) * pixels / cells;
  const int middle = start + (end - start) / 2;
  from = g % 2 == 0 ? start : middle;
  to = g % 2 == 0 ? middle : end;
}

// The mean of the grain's pixels in linear light.
Color3 GrainMean(const RgbaImage& image, int x0, int x1, int y0, int y1) {
  const auto& lin = LinearTable();
  Color3 m;
  for (int y = y0; y < y1; ++y) {
    const std::uint8_t* p = &image.pixels[(std::size_t(y) * std::size_t(image.width) + x0) * 4];
    for (int x = x0; x < x1; ++x, p += 4) {
      for (int c = 0; c < 3; ++c) m.c[c] += lin[p[c]];
    }
  }
  const float n = float(std::max(1, (x1 - x0) * (y1 - y0)));
  for (float& v : m.c) v /= n;
  return m;
}

void Fill(RgbaImage& image, int x0, int x1, int y0, int y1, const Rgb& c) {
  for (int y = y0; y < y1; ++y) {
    std::uint8_t* p = &image.pixels[(std::size_t(y) * std::size_t(image.width) + x0) * 4];
    for (int x = x0; x < x1; ++x, p += 4) {
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
    }
  }
}

// A linear value as the nearest 8-bit encoded one.
int Encoded(float linear) {
  const auto& lin = LinearTable();
  const auto above = std::lower_bound(lin.begin(), lin.end(), linear);
  if (above == lin.begin()) return 0;
  if (above == lin.end()) return 255;
  return int(above - lin.begin()) - (linear - *(above - 1) < *above - linear ? 1 : 0);
}

// A grain's mean colour as 8-bit encoded values, which steps as evenly as
// the eye sees: the key under which its mix is kept, as flat areas and
// gradients ask for the same few often.
Rgb Quantized(const Color3& c) {
  return {std::uint8_t(Encoded(c.c[0])), std::uint8_t(Encoded(c.c[1])),
          std::uint8_t(Encoded(c.c[2]))};
}

}  // namespace

Color3 LinearOf(const Rgb& c) {
  const auto& lin = LinearTable();
  return {{lin[std::size_t(c.r)], lin[std::size_t(c.g)], lin[std::size_t(c.b)]}};
}

Color3 Oklab(const Color3& l) {
  const float* c = l.c;
  const float lms[3] = {
      std::cbrt(0.4122214708f * c[0] + 0.5363325363f * c[1] + 0.0514459929f * c[2]),
      std::cbrt(0.2119034982f * c[0] + 0.6806995451f * c[1] + 0.1073969566f * c[2]),
      std::cbrt(0.0883024619f * c[0] + 0.2817188376f * c[1] + 0.6299787005f * c[2])};
  return {{0.2104542553f * lms[0] + 0.7936177850f * lms[1] - 0.0040720468f * lms[2],
           1.9779984951f * lms[0] - 2.4285922050f * lms[1] + 0.4505937099f * lms[2],
           0.0259040371f * lms[0] + 0.7827717662f * lms[1] - 0.8086757660f * lms[2]}};
}

Rgb PaletteColor(int index) {
  if (index >= kGreyFirst) {
    const auto v = std::uint8_t(8 + 10 * (index - kGreyFirst));
    return {v, v, v};
  }
  const int i = std::max(0, index - 16);
  return {std::uint8_t(kCubeLevels[std::size_t(i / 36)]),
          std::uint8_t(kCubeLevels[std::size_t(i / 6 % 6)]),
          std::uint8_t(kCubeLevels[std::size_t(i % 6)])};
}

void DitherTo240(RgbaImage& image, int cols, int rows) {
  if (cols <= 0 || rows <= 0 || image.width < cols || image.height < rows) return;
  std::unordered_map<std::uint32_t, Mix> mixes;
  for (int gy = 0; gy < rows * 2; ++gy) {
    int y0 = 0, y1 = 0;
    GrainSpan(gy, rows, image.height, y0, y1);
    for (int gx = 0; gx < cols * 2; ++gx) {
      int x0 = 0, x1 = 0;
      GrainSpan(gx, cols, image.width, x0, x1);
      const Rgb mean = Quantized(GrainMean(image, x0, x1, y0, y1));
      const auto [at, added] =
          mixes.try_emplace(std::uint32_t(mean.r) << 16 | std::uint32_t(mean.g) << 8 | mean.b);
      if (added) at->second = BestMix(LinearOf(mean));
      const Mix& mix = at->second;
      const bool second = kBayer[gy % 4][gx % 4] < mix.share;
      Fill(image, x0, x1, y0, y1, PaletteColor(second ? mix.second : mix.first));
    }
  }
}

}  // namespace kov::picview
