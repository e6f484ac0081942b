// mkpics OUT_DIR: paints issue Seven's two 256-colour pictures and writes
// them as GIF files: dusk.gif, "Salt Lake at Dusk" (320x200, shown on a
// 4:3 screen, so its pixels are 1.2 times as tall as wide), and aurora.gif,
// the closing aurora (640x480). Each scene is painted in floating-point
// colour with supersampling, then mapped onto its own palette of colour
// ramps with an ordered dither. Every seed is fixed: the files come out the
// same on every build.
#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace kov {
namespace {

// ---------------------------------------------------------------- colour

struct Color {
  float r = 0, g = 0, b = 0;
};

Color operator+(Color a, Color b) {
  return {a.r + b.r, a.g + b.g, a.b + b.b};
}
Color operator*(Color a, float k) {
  return {a.r * k, a.g * k, a.b * k};
}

Color Mix(Color a, Color b, float t) {
  return a * (1 - t) + b * t;
}

Color Hex(std::uint32_t rgb) {
  return {float(rgb >> 16 & 255) / 255, float(rgb >> 8 & 255) / 255, float(rgb & 255) / 255};
}

// Adds light without blowing out: bright sums roll off towards white.
Color Screen(Color base, Color light) {
  return {1 - (1 - base.r) * (1 - std::min(light.r, 1.f)),
          1 - (1 - base.g) * (1 - std::min(light.g, 1.f)),
          1 - (1 - base.b) * (1 - std::min(light.b, 1.f))};
}

float Clamp01(float x) {
  return std::clamp(x, 0.f, 1.f);
}

float Smooth(float lo, float hi, float x) {
  float t = Clamp01((x - lo) / (hi - lo));
  return t * t * (3 - 2 * t);
}

// A colour ramp: stops at positions 0..1, blended linearly between them.
struct Stop {
  float at;
  std::uint32_t rgb;
};
using Ramp = std::vector<Stop>;

Color RampAt(const Ramp& ramp, float t) {
  t = Clamp01(t);
  for (std::size_t i = 1; i < ramp.size(); ++i) {
    if (t <= ramp[i].at) {
      float span = ramp[i].at - ramp[i - 1].at;
      float k = span > 0 ? (t - ramp[i - 1].at) / span : 0;
      return Mix(Hex(ramp[i - 1].rgb), Hex(ramp[i].rgb), k);
    }
  }
  return Hex(ramp.back().rgb);
}

// ----------------------------------------------------------------- noise

// splitmix64: small, fast and the same everywhere.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  float Unit() { return float(Next() >> 40) / float(1 << 24); }
  float Range(float lo, float hi) { return lo + (hi - lo) * Unit(); }

 private:
  std::uint64_t state_;
};

float Hash2(int x, int y, std::uint32_t seed) {
  std::uint32_t h =
      std::uint32_t(x) * 0x8da6b343u ^ std::uint32_t(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return float(h & 0xffffff) / float(0x1000000);
}

// Value noise on the integer lattice, smoothly interpolated, in 0..1.
float Noise(float x, float y, std::uint32_t seed) {
  float fx = std::floor(x), fy = std::floor(y);
  int ix = int(fx), iy = int(fy);
  float tx = x - fx, ty = y - fy;
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  float a = Hash2(ix, iy, seed), b = Hash2(ix + 1, iy, seed);
  float c = Hash2(ix, iy + 1, seed), d = Hash2(ix + 1, iy + 1, seed);
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Fractal sum of octaves, normalised to 0..1.
float Fbm(float x, float y, int octaves, std::uint32_t seed) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += amp * Noise(x, y, seed + std::uint32_t(i) * 101u);
    norm += amp;
    amp *= 0.5f;
    x = x * 2.03f + 17.1f;
    y = y * 2.03f + 5.3f;
  }
  return sum / norm;
}

// A fractal skyline by midpoint displacement: `2^levels + 1` heights from
// `left` to `right`, each level's offsets scaled by `roughness`.
class Ridge {
 public:
  Ridge(int levels, float left, float right, float spread, float roughness, std::uint64_t seed) {
    std::size_t n = (std::size_t{1} << levels);
    h_.assign(n + 1, 0);
    h_[0] = left;
    h_[n] = right;
    Rng rng(seed);
    for (std::size_t step = n; step > 1; step /= 2, spread *= roughness) {
      for (std::size_t i = step / 2; i < n; i += step) {
        h_[i] = (h_[i - step / 2] + h_[i + step / 2]) / 2 + rng.Range(-spread, spread);
      }
    }
  }
  // The height at u in 0..1, linearly interpolated.
  float At(float u) const {
    float p = Clamp01(u) * float(h_.size() - 1);
    std::size_t i = std::min(std::size_t(p), h_.size() - 2);
    float t = p - float(i);
    return h_[i] * (1 - t) + h_[i + 1] * t;
  }

 private:
  std::vector<float> h_;
};

// ------------------------------------------------- palette and dithering

struct RampSlot {
  Ramp ramp;
  int count;  // palette entries spent on it
};

using Palette = std::array<std::array<std::uint8_t, 3>, 256>;

std::uint8_t ToByte(float v) {
  return std::uint8_t(std::lround(Clamp01(v) * 255));
}

Palette BuildPalette(const std::vector<RampSlot>& slots) {
  Palette pal{};
  int n = 0;
  for (const RampSlot& s : slots) {
    for (int i = 0; i < s.count && n < 256; ++i, ++n) {
      Color c = RampAt(s.ramp, s.count > 1 ? float(i) / float(s.count - 1) : 0);
      pal[n] = {ToByte(c.r), ToByte(c.g), ToByte(c.b)};
    }
  }
  return pal;
}

// Nearest palette entry by a weighted distance (green counts most, blue
// least, as the eye does), remembered per 7-bit colour cube cell.
class Quantizer {
 public:
  explicit Quantizer(const Palette& pal) : pal_(pal), cache_(1 << 21, -1) {}

  std::uint8_t Index(Color c, float dither) {
    int r = std::clamp(int((c.r + dither) * 127 + 0.5f), 0, 127);
    int g = std::clamp(int((c.g + dither) * 127 + 0.5f), 0, 127);
    int b = std::clamp(int((c.b + dither) * 127 + 0.5f), 0, 127);
    int key = (r << 14) | (g << 7) | b;
    if (cache_[key] < 0)
      cache_[key] = std::int16_t(Nearest(r * 255 / 127, g * 255 / 127, b * 255 / 127));
    return std::uint8_t(cache_[key]);
  }

 private:
  int Nearest(int r, int g, int b) const {
    int best = 0;
    long best_d = -1;
    for (int i = 0; i < 256; ++i) {
      long dr = pal_[i][0] - r, dg = pal_[i][1] - g, db = pal_[i][2] - b;
      long d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
      if (best_d < 0 || d < best_d) best_d = d, best = i;
    }
    return best;
  }

  const Palette& pal_;
  std::vector<std::int16_t> cache_;
};

// The 8x8 Bayer matrix, as offsets of -0.5..0.5.
float Bayer(int x, int y) {
  static constexpr int kM[8][8] = {
      {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
      {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
      {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
      {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};
  return (float(kM[y & 7][x & 7]) + 0.5f) / 64 - 0.5f;
}

struct Image {
  int width = 0;
  int height = 0;
  std::vector<Color> pixels;
};

// Paints `scene(u, v)` (u, v in 0..1) with `ss` x `ss` samples a pixel.
Image Paint(int w, int h, int ss, const std::function<Color(float, float)>& scene) {
  Image img{w, h, std::vector<Color>(std::size_t(w) * h)};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      Color acc;
      for (int sy = 0; sy < ss; ++sy) {
        for (int sx = 0; sx < ss; ++sx) {
          acc = acc + scene((x + (sx + 0.5f) / ss) / w, (y + (sy + 0.5f) / ss) / h);
        }
      }
      img.pixels[std::size_t(y) * w + x] = acc * (1.f / float(ss * ss));
    }
  }
  return img;
}

std::vector<std::uint8_t> Quantize(const Image& img, const Palette& pal, float dither) {
  Quantizer q(pal);
  std::vector<std::uint8_t> out(img.pixels.size());
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      std::size_t i = std::size_t(y) * img.width + x;
      out[i] = q.Index(img.pixels[i], Bayer(x, y) * dither);
    }
  }
  return out;
}

bool WriteGif(const std::string& path, int w, int h, const Palette& pal,
              std::vector<std::uint8_t>& pixels) {
  // Opened here rather than by giflib, which would make the file private.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  int err = 0;
  GifFileType* gif = EGifOpenFileHandle(fd, &err);
  if (gif == nullptr) {
    close(fd);
    return false;
  }
  ColorMapObject* map = GifMakeMapObject(256, nullptr);
  for (int i = 0; i < 256; ++i) map->Colors[i] = GifColorType{pal[i][0], pal[i][1], pal[i][2]};
  bool ok = EGifPutScreenDesc(gif, w, h, 8, 0, map) == GIF_OK &&
            EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_OK;
  for (int y = 0; ok && y < h; ++y) {
    ok = EGifPutLine(gif, &pixels[std::size_t(y) * w], w) == GIF_OK;
  }
  GifFreeMapObject(map);
  return EGifCloseFile(gif, &err) == GIF_OK && ok;
}

// ===================================================== Salt Lake at Dusk
//
// A still salt lake under a plasma sky at dusk. The sun has just set on
// the far shore, right of centre; low hills lie along the horizon, two
// dark headlands reach into the water, and a crust of salt polygons runs
// to the onlooker. Coordinates: u, v in 0..1 across the 320x200 picture;
// X = 4u, Y = 3v are the display's square units, since the picture is
// shown on a 4:3 screen.

// The dusk palette's ramps, in palette order.
enum DuskRamp { kSky, kClouds, kWater, kFarHills, kShadow, kSalt, kGlow, kRim };

const std::vector<RampSlot> kDuskPalette = {
    // sky, zenith to horizon
    {{{0, 0x120a30},
      {.25, 0x2c185a},
      {.45, 0x5a2876},
      {.62, 0xa03a78},
      {.76, 0xde5e68},
      {.88, 0xf69858},
      {.96, 0xffd07a},
      {1, 0xfff2c4}},
     72},
    // clouds, shadowed to sunlit
    {{{0, 0x281438}, {.3, 0x56285a}, {.6, 0xa04a68}, {.85, 0xe27c58}, {1, 0xffca84}}, 28},
    // the sky and hills mirrored in the water
    {{{0, 0x0a0618},
      {.2, 0x221236},
      {.4, 0x48244e},
      {.6, 0x78385a},
      {.8, 0xb05c58},
      {.92, 0xd88c60},
      {1, 0xf2c496}},
     44},
    // far hills in the haze
    {{{0, 0x402a52}, {.5, 0x7a5474}, {1, 0xb87c78}}, 20},
    // headlands and near hills, in shadow
    {{{0, 0x08040c}, {.35, 0x1a1022}, {.7, 0x2c1a34}, {1, 0x4a2c46}}, 24},
    // salt crust, from its shadows to its lit ridges
    {{{0, 0x4e3c58},
      {.2, 0x826890},
      {.45, 0xb294a8},
      {.7, 0xd8b8ba},
      {.88, 0xf2dad2},
      {1, 0xfff6ee}},
     36},
    // sun glow and glitter on the water
    {{{0, 0xf4a060}, {.5, 0xffd890}, {1, 0xfffae6}}, 16},
    // rim light on the ridges against the glow
    {{{0, 0x8a4058}, {.5, 0xd06a66}, {1, 0xf6a878}}, 16},
};

class SaltLake {
 public:
  static constexpr float kHorizon = 0.565f;  // the far shore's waterline

  SaltLake()
      : far_(9, 0.05f, 0.03f, 0.045f, 0.56f, 11),
        near_(9, 0.015f, 0.025f, 0.03f, 0.58f, 23),
        left_(8, 0, 0, 0.06f, 0.62f, 37),
        right_(8, 0, 0, 0.05f, 0.62f, 41),
        shore_(8, 0.80f, 0.83f, 0.03f, 0.6f, 53) {}

  Color At(float u, float v) const {
    if (v >= ShoreAt(u)) return Salt(u, v);
    if (InLeft(u, v)) return Headland(u, v, LeftTop(u));
    if (InRight(u, v)) return Headland(u, v, RightTop(u));
    if (v < kHorizon) return Land(u, v);
    return Water(u, v);
  }

 private:
  static constexpr float kSunU = 0.66f;
  static constexpr float kLeftBase = 0.635f;  // waterlines of the headlands
  static constexpr float kRightBase = 0.605f;

  // ---- sky
  static float Plasma(float X, float Y) {
    return (std::sin(X * 2.1f + 1.3f * std::sin(Y * 1.7f)) + std::sin(Y * 3.3f - X * 0.8f + 2) +
            std::sin(std::hypot(X - 2.6f, Y - 0.4f) * 3.1f)) /
           3;
  }

  static float SunGlow(float u, float v, float scale) {
    float dx = (u - kSunU) * 4, dy = (v - kHorizon - 0.01f) * 3 * 1.7f;
    return std::exp(-std::hypot(dx, dy) * scale);
  }

  Color Sky(float u, float v) const {
    float X = u * 4, Y = v * 3, t = v / kHorizon;
    float p = Plasma(X, Y);
    Color c = RampAt(kDuskPalette[kSky].ramp, t + 0.09f * p * (1 - t));
    // Veils of light where the plasma field crosses zero.
    float wx = X + 1.2f * (Fbm(X * 0.9f, Y * 1.6f, 4, 5) - 0.5f);
    float wy = Y + 0.8f * (Fbm(X * 0.9f + 4, Y * 1.6f, 4, 6) - 0.5f);
    float q = Plasma(wx * 1.3f, wy * 1.1f);
    float veil = std::exp(-q * q / 0.015f) * Smooth(0.05f, 0.6f, t) * 0.2f;
    c = Screen(c, RampAt(kDuskPalette[kRim].ramp, t) * veil);
    c = Screen(c, Hex(0xffb060) * (SunGlow(u, v, 3.4f) * 0.8f) +
                      Hex(0xff7048) * (SunGlow(u, v, 1.0f) * 0.22f));
    c = Clouds(c, X, Y, t, p);
    return Stars(c, u, v, t);
  }

  // Bands of cloud stretched sideways, lit from below by the set sun.
  static Color Clouds(Color sky, float X, float Y, float t, float p) {
    float n = Fbm(X * 1.3f + 0.7f * p, Y * 5.2f, 5, 7);
    float above = Fbm(X * 1.3f + 0.7f * p, Y * 5.2f - 0.35f, 5, 7);
    float cover = Smooth(0.5f, 0.74f, n) * Smooth(0.1f, 0.5f, t) * (1 - 0.6f * Smooth(0.9f, 1, t));
    float lit = Clamp01((n - above) * 7 + 0.45f);
    float warm = Clamp01(t * 0.85f + SunGlow(X / 4, Y / 3, 1.2f) * 0.45f);
    Color shade = RampAt(kDuskPalette[kClouds].ramp, warm * 0.55f);
    Color light = RampAt(kDuskPalette[kClouds].ramp, 0.35f + warm * 0.65f);
    return Mix(sky, Mix(shade, light, lit), cover * 0.88f);
  }

  // The first stars in the dark top of the sky, and the evening star.
  static Color Stars(Color sky, float u, float v, float t) {
    float dark = 1 - Smooth(0.12f, 0.42f, t);
    int gx = int(u * 320), gy = int(v * 200);
    float h = Hash2(gx, gy, 77);
    float star = h > 0.993f ? (h - 0.993f) / 0.007f : 0;
    float d = std::hypot((u - 0.235f) * 4, (v - 0.115f) * 3);
    float evening = std::exp(-d * 90) + 0.25f * std::exp(-d * 25);
    return Screen(sky, Hex(0xfff0dc) * ((star * 0.7f + evening) * dark));
  }

  // ---- hills
  float FarTop(float u) const { return kHorizon - far_.At(u) - 0.012f * std::sin(u * 9 + 1); }
  float NearTop(float u) const {
    float hump = 0.035f * std::exp(-std::pow((u - 0.52f) / 0.16f, 2.f));
    return kHorizon - std::max(0.f, near_.At(u) + hump - 0.008f);
  }

  static Color Rim(Color c, float depth, float u, float strength) {
    float glow = 0.35f + SunGlow(u, kHorizon, 1.6f);
    float rim = std::exp(-depth / 0.006f) * strength * glow;
    return Mix(c, RampAt(kDuskPalette[kRim].ramp, glow * 0.6f), Clamp01(rim));
  }

  Color Land(float u, float v) const {
    float X = u * 4, Y = v * 3;
    float near_top = NearTop(u);
    if (v >= near_top) {
      float tex = Fbm(X * 7, Y * 20, 4, 19);
      Color c = RampAt(kDuskPalette[kFarHills].ramp, 0.05f + 0.3f * tex + (v - near_top) * 5);
      c = Mix(c, RampAt(kDuskPalette[kShadow].ramp, 0.8f), 0.35f);
      return Rim(c, v - near_top, u, 0.7f);
    }
    float far_top = FarTop(u);
    if (v >= far_top) {
      float haze = Smooth(far_top, kHorizon, v);
      float tex = Fbm(X * 5, Y * 14, 4, 29);
      Color c = RampAt(kDuskPalette[kFarHills].ramp, 0.25f + 0.3f * tex + 0.35f * haze);
      c = Mix(c, Sky(u, kHorizon - 0.002f), 0.18f + 0.2f * haze);
      return Rim(c, v - far_top, u, 0.55f);
    }
    return Sky(u, v);
  }

  // The headlands rise from their own waterlines; the left one is a long
  // slope from the picture's edge, the right one a low shoulder.
  float LeftTop(float u) const {
    float s = Clamp01(u / 0.45f);
    float h = 0.17f * std::pow(1 - s, 1.1f) + 0.06f * std::exp(-std::pow((u - 0.1f) / 0.08f, 2.f)) +
              0.035f * std::exp(-std::pow((u - 0.27f) / 0.05f, 2.f)) + left_.At(u) * (1 - s);
    return kLeftBase - std::max(0.f, h * Smooth(1, 0.9f, s));
  }
  float RightTop(float u) const {
    float s = Clamp01((u - 0.72f) / 0.28f);
    float h = 0.11f * std::pow(s, 1.2f) + 0.04f * std::exp(-std::pow((u - 0.86f) / 0.05f, 2.f)) +
              right_.At(u) * s;
    return kRightBase - std::max(0.f, h * Smooth(0, 0.1f, s));
  }
  bool InLeft(float u, float v) const { return v < kLeftBase && v >= LeftTop(u); }
  bool InRight(float u, float v) const { return v < kRightBase && v >= RightTop(u); }

  // Scree and scrub in shadow; the crest catches the afterglow.
  static Color Headland(float u, float v, float top) {
    float X = u * 4, Y = v * 3, below = v - top;
    float tex = Fbm(X * 9 + Y * 4, Y * 14, 5, 31);
    float scrub = Smooth(0.55f, 0.72f, Fbm(X * 34, Y * 26, 3, 33));
    float crest = std::exp(-below / 0.035f) * (0.3f + 0.7f * SunGlow(u, kHorizon, 1.2f));
    Color c = RampAt(kDuskPalette[kShadow].ramp, 0.2f + 0.4f * tex - 0.18f * scrub + 0.5f * crest);
    c = Mix(c, RampAt(kDuskPalette[kRim].ramp, 0.2f), crest * 0.35f);
    return Rim(c, below, u, 0.9f);
  }

  // ---- water
  Color Mirror(float u, float v) const {
    if (v > kLeftBase && InLeft(u, 2 * kLeftBase - v)) {
      return Headland(u, 2 * kLeftBase - v, LeftTop(u));
    }
    if (v > kRightBase && InRight(u, 2 * kRightBase - v)) {
      return Headland(u, 2 * kRightBase - v, RightTop(u));
    }
    return Land(u, std::max(0.f, 2 * kHorizon - v));
  }

  Color Water(float u, float v) const {
    float X = u * 4, Y = v * 3, deep = v - kHorizon;
    float wobble =
        0.0025f * std::sin(Y * 140 + 3 * Fbm(X * 8, Y * 20, 3, 43)) * Smooth(0, .2f, deep);
    Color c = Mirror(u + wobble, v) * (0.62f + 0.3f * std::exp(-deep * 9));
    c = c + Hex(0x160c2a) * 0.25f;
    float streak = Smooth(0.68f, 0.92f, Fbm(X * 0.9f, Y * 55, 3, 47)) * 0.1f;
    c = Screen(c, Hex(0xd08a8a) * streak);
    return Screen(c, Hex(0xffd490) * Glitter(X, Y, deep));
  }

  // The sun's path on the water: a column of broken light that widens
  // towards the onlooker.
  static float Glitter(float X, float Y, float deep) {
    float width = 0.04f + deep * 0.55f;
    float dx = (X - kSunU * 4) / width;
    float broken = Smooth(0.52f, 0.85f, Fbm(X * 3, Y * 80, 3, 59));
    return std::exp(-dx * dx) * broken * (0.9f - deep);
  }

  // ---- salt
  float ShoreAt(float u) const { return shore_.At(u) + 0.018f * std::sin(u * 7 + 0.6f); }

  // Voronoi on the ground plane: the distance to the nearest and second
  // nearest cell centre, and the nearest cell's hash.
  static void Cells(float gx, float gz, float& f1, float& f2, float& id) {
    int cx = int(std::floor(gx)), cz = int(std::floor(gz));
    f1 = f2 = 9;
    id = 0;
    for (int j = -1; j <= 1; ++j) {
      for (int i = -1; i <= 1; ++i) {
        float px = float(cx + i) + Hash2(cx + i, cz + j, 61);
        float pz = float(cz + j) + Hash2(cx + i, cz + j, 67);
        float d = std::hypot(gx - px, gz - pz);
        if (d < f1)
          f2 = f1, f1 = d, id = Hash2(cx + i, cz + j, 71);
        else if (d < f2)
          f2 = d;
      }
    }
  }

  Color Salt(float u, float v) const {
    float deep = v - kHorizon;
    float gx = (u - 0.5f) / deep * 3.4f, gz = 1 / deep * 4.2f;  // perspective ground
    gx += 0.35f * (Fbm(gx * 1.3f, gz * 1.3f, 3, 79) - 0.5f);    // wavy polygon walls
    gz += 0.35f * (Fbm(gx * 1.3f + 9, gz * 1.3f, 3, 83) - 0.5f);
    float f1, f2, id;
    Cells(gx, gz, f1, f2, id);
    float edge = f2 - f1;
    float ridge = 1 - Smooth(0.0f, 0.045f + 0.08f * (v - 0.8f), edge);
    float grain = Fbm(u * 110, v * 70, 3, 73);
    float shore = Smooth(ShoreAt(u), ShoreAt(u) + 0.06f, v);
    float warm = SunGlow(u, kHorizon, 0.8f);
    float tone = 0.22f + 0.16f * grain + 0.12f * id + 0.42f * ridge + 0.18f * warm;
    Color c = RampAt(kDuskPalette[kSalt].ramp, tone * (0.75f + 0.25f * shore));
    c = Mix(c, Mirror(u, v), 0.22f * (1 - ridge));  // the damp crust takes the sky's colour
    c = Mix(Water(u, ShoreAt(u) - 0.002f), c, 0.35f + 0.65f * shore);
    return Screen(c, Hex(0xffb070) * (Glitter(u * 4, v * 3, deep) * 0.25f));
  }

  Ridge far_, near_, left_, right_, shore_;
};

Color Vignette(Color c, float u, float v, float amount) {
  float d = (u - 0.5f) * (u - 0.5f) * 1.2f + (v - 0.5f) * (v - 0.5f);
  return c * (1 - amount * d);
}

// ======================================================= Aurora at night
//
// Curtains of aurora over a dark ridge of spruce, under a sky of stars.
// 640x480, square pixels: X = 4u, Y = 3v are equal units.

// The aurora palette's ramps, in palette order.
enum AuroraRamp { kNight, kSkyGlow, kGreen, kHigh, kStar, kRidge };

const std::vector<RampSlot> kAuroraPalette = {
    // night sky, zenith to horizon
    {{{0, 0x000104}, {.3, 0x020512}, {.6, 0x05091e}, {.85, 0x08132a}, {1, 0x0b1d30}}, 40},
    // the sky's glow under the aurora
    {{{0, 0x0c2134}, {.4, 0x0c2a34}, {.75, 0x0f3b38}, {1, 0x145242}}, 24},
    // the green of the curtains
    {{{0, 0x0d3a2c},
      {.2, 0x13603c},
      {.4, 0x1e9050},
      {.6, 0x36c066},
      {.78, 0x6ae88a},
      {.9, 0xb0ffc0},
      {1, 0xecfff2}},
     88},
    // the curtains' upper reaches: teal to violet to crimson
    {{{0, 0x1a5a50},
      {.25, 0x2a6272},
      {.5, 0x4a4a8a},
      {.7, 0x7a3c90},
      {.85, 0xa03a80},
      {1, 0xc8486e}},
     44},
    // stars
    {{{0, 0x2a3040}, {.4, 0x8a94aa}, {.8, 0xe8ecf4}, {1, 0xffffff}}, 20},
    // the ridges, black to aurora-lit snow
    {{{0, 0x000000},
      {.25, 0x03070a},
      {.5, 0x08141a},
      {.7, 0x0f2628},
      {.85, 0x1a3e3a},
      {1, 0x2e5c50}},
     40},
};

struct Curtain {
  float base0, base1;  // the lower edge's height at u = 0 and u = 1
  float amp, freq, phase;
  float height;  // how far up it reaches, in v
  float bright;
  float from, to;  // its extent in u
  std::uint32_t seed;
};

struct Tree {
  float x;  // display units
  float height;
};

class Aurora {
 public:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 480;

  Aurora()
      : near_(10, 0.76f, 0.86f, 0.09f, 0.55f, 101),
        far_(9, 0.72f, 0.74f, 0.06f, 0.52f, 103),
        stars_(std::size_t(kWidth) * kHeight) {
    MakeStars();
    MakeTrees();
  }

  Color At(float u, float v) const {
    float top = NearTop(u);
    if (v >= top || InTree(u * 4, v * 3)) return NearRidge(u, v, top);
    float far_top = FarTop(u);
    if (v >= far_top) return FarRidge(u, v, far_top);
    return Sky(u, v);
  }

 private:
  float NearTop(float u) const {
    float peak = 0.08f * std::exp(-std::pow((u - 0.2f) / 0.13f, 2.f));
    return near_.At(u) - peak;
  }
  float FarTop(float u) const {
    float peak = 0.05f * std::exp(-std::pow((u - 0.7f) / 0.18f, 2.f));
    return far_.At(u) - peak;
  }

  // ---- sky and stars
  void MakeStars() {
    Rng rng(107);
    for (int i = 0; i < 1600; ++i) {
      float x = rng.Unit() * kWidth, y = rng.Unit() * kHeight * 0.82f;
      bool bright = rng.Unit() < 0.04f;
      float b = bright ? rng.Range(0.5f, 1.2f) : 0.05f + 0.3f * std::pow(rng.Unit(), 2.5f);
      Plot(x, y, b, bright ? 0.9f : 0.5f);
    }
  }

  // A soft dot of light: a small Gaussian spread over the pixels around.
  void Plot(float x, float y, float b, float spread) {
    for (int py = int(y) - 3; py <= int(y) + 3; ++py) {
      for (int px = int(x) - 3; px <= int(x) + 3; ++px) {
        if (px < 0 || py < 0 || px >= kWidth || py >= kHeight) continue;
        float d2 = (px + 0.5f - x) * (px + 0.5f - x) + (py + 0.5f - y) * (py + 0.5f - y);
        stars_[std::size_t(py) * kWidth + px] += b * std::exp(-d2 / (2 * spread * spread));
      }
    }
  }

  Color Sky(float u, float v) const {
    float glow = AuroraGlow(u, v);
    Color c = RampAt(kAuroraPalette[kNight].ramp, v / 0.78f);
    c = Mix(c, RampAt(kAuroraPalette[kSkyGlow].ramp, glow * 1.6f), Clamp01(glow * 2.2f));
    int px = std::min(kWidth - 1, int(u * kWidth)), py = std::min(kHeight - 1, int(v * kHeight));
    float s = stars_[std::size_t(py) * kWidth + px];
    c = Screen(c, Hex(0xe8eeff) * s);
    return Screen(c, AuroraLight(u, v));
  }

  // ---- aurora
  static const std::vector<Curtain>& Curtains() {
    static const std::vector<Curtain> k = {
        // base0  base1  amp    freq   phase height bright from    to     seed
        {0.50f, 0.40f, 0.022f, 23.0f, 0.4f, 0.17f, 1.00f, 0.14f, 1.04f, 1},
        {0.27f, 0.22f, 0.016f, 17.0f, 2.1f, 0.11f, 0.55f, 0.12f, 0.80f, 2},
    };
    return k;
  }

  static float EdgeAt(const Curtain& c, float u) {
    float swing =
        std::sin(u * c.freq + c.phase) + 0.45f * std::sin(u * c.freq * 2.3f + c.phase * 1.7f);
    return c.base0 + (c.base1 - c.base0) * u + c.amp * swing +
           0.05f * (Fbm(u * 5, 0.5f, 3, c.seed * 13) - 0.5f);
  }

  // How strongly the curtain shows along its length, 0 past its ends:
  // bright stretches and faint gaps, brightest where the ribbon folds
  // towards the onlooker.
  static float Along(const Curtain& c, float u) {
    float ends = Smooth(c.from, c.from + 0.12f, u) * (1 - Smooth(c.to - 0.12f, c.to, u));
    float fold = 1 + 0.6f * Smooth(0.6f, 1.0f, std::abs(std::cos(u * c.freq + c.phase)));
    float knots = 0.08f + 1.1f * Smooth(0.3f, 0.68f, Fbm(u * 3.5f, 1.5f, 4, c.seed * 17));
    return ends * fold * knots * c.bright;
  }

  static Color CurtainLight(const Curtain& c, float u, float v) {
    // The rays lean outwards with height, as lines that meet overhead do,
    // and each reaches a height of its own.
    float rise0 = EdgeAt(c, u) - v;
    float rx = u * 4 + (u - 0.5f) * 0.6f * rise0;
    float rise = rise0 + 0.006f * (Noise(rx * 60, 0.5f, c.seed * 37) - 0.5f);
    // The lower edge is the brightest part: a glowing hem that spills a
    // little light just below itself.
    float along = Along(c, u);
    float edge = std::exp(-std::abs(rise) / (rise < 0 ? 0.0025f : 0.006f)) * along * along;
    Color hem_light = RampAt(kAuroraPalette[kGreen].ramp, 0.92f) * (edge * 0.9f);
    if (rise < 0) return hem_light;
    float reach = c.height * (0.45f + 0.9f * Noise(rx * 13, 0.5f, c.seed * 31));
    float h = rise / reach;
    if (h > 1.3f) return {};
    float profile = Smooth(0, 0.015f, h) * std::exp(-h * 1.8f) * (1 - Smooth(0.6f, 1.3f, h));
    float streak = 0.12f + 0.88f * std::pow(Noise(rx * 52, rise * 0.9f, c.seed * 23), 1.4f);
    float up = rise / c.height;
    // The high red and violet light is faint but wide; lift it a little.
    float i = profile * streak * along * std::sqrt(along) * (1 + 1.6f * Smooth(0.45f, 1.1f, up));
    Color col = AuroraColor(up);
    return col * (i * 1.6f) + hem_light;
  }

  // Green-white at the lower edge, green, then teal, violet and crimson
  // high up, where only the tallest rays reach.
  static Color AuroraColor(float up) {
    if (up < 0.4f) return RampAt(kAuroraPalette[kGreen].ramp, 0.8f - up * 0.6f);
    return Mix(RampAt(kAuroraPalette[kGreen].ramp, 0.56f),
               RampAt(kAuroraPalette[kHigh].ramp, (up - 0.4f) * 1.1f), Smooth(0.4f, 0.8f, up));
  }

  static Color AuroraLight(float u, float v) {
    Color sum;
    for (const Curtain& c : Curtains()) sum = sum + CurtainLight(c, u, v);
    return sum;
  }

  static float AuroraGlow(float u, float v) {
    float g = 0;
    for (const Curtain& c : Curtains()) {
      // Light in the air above a curtain; below its lower edge the sky
      // is dark at once, as it is under a real one.
      float d = v - EdgeAt(c, u) + 0.06f;
      float along = Along(c, u);
      g += std::exp(d > 0 ? -d / 0.05f : d / 0.12f) * along * along * 0.12f;
    }
    return g + 0.14f * Smooth(0.45f, 0.78f, v);
  }

  // ---- ridges and trees
  void MakeTrees() {
    Rng rng(109);
    for (float x = 0.02f; x < 4; x += rng.Range(0.012f, 0.05f)) {
      float clump = Fbm(x * 1.5f, 0.3f, 3, 111);
      if (clump < 0.36f) continue;
      trees_.push_back({x, rng.Range(0.05f, 0.14f) * (0.5f + clump)});
    }
  }

  bool InTree(float X, float Y) const {
    auto first = std::lower_bound(trees_.begin(), trees_.end(), X - 0.05f,
                                  [](const Tree& t, float x) { return t.x < x; });
    for (auto it = first; it != trees_.end() && it->x < X + 0.05f; ++it) {
      float base = NearTop(it->x / 4) * 3 + 0.02f;
      float hh = (base - Y) / it->height;
      if (hh < 0 || hh > 1) continue;
      // Tiers of drooping branches, narrowing to the tip.
      float tier = 0.55f + 0.45f * (hh * 9 - std::floor(hh * 9));
      if (std::abs(X - it->x) < it->height * 0.17f * (1 - hh) * tier + 0.0025f) return true;
    }
    return false;
  }

  // Black spruce and rock, with patches of snow that the aurora lights
  // faintly from above.
  static Color NearRidge(float u, float v, float top) {
    float X = u * 4, Y = v * 3, below = std::max(0.f, v - top);
    float snow = Smooth(0.56f, 0.78f, Fbm(X * 9 + Y * 3, Y * 24, 4, 113));
    float light = std::exp(-below / 0.08f) * (0.6f + 0.4f * AuroraGlow(u, top) * 3);
    float tone = 0.06f + 0.42f * snow * light + 0.12f * std::exp(-below / 0.004f);
    return RampAt(kAuroraPalette[kRidge].ramp, tone);
  }

  // Lit along its crest, dark on its flanks, with mist in the valley
  // below it that sets the near ridge's spruce apart.
  static Color FarRidge(float u, float v, float top) {
    float X = u * 4, Y = v * 3, below = v - top;
    float tex = Fbm(X * 6 + Y * 2, Y * 16, 4, 117);
    float mist = Smooth(0.02f, 0.12f, below) * (0.6f + 0.4f * Fbm(X * 2, Y * 8, 3, 119));
    float tone = 0.38f + 0.25f * tex + 0.38f * std::exp(-below / 0.004f) + 0.3f * mist;
    return RampAt(kAuroraPalette[kRidge].ramp, tone);
  }

  Ridge near_, far_;
  std::vector<float> stars_;
  std::vector<Tree> trees_;
};

// ================================================================= main

bool Write(const std::string& path, int w, int h, int ss, const std::vector<RampSlot>& ramps,
           const std::function<Color(float, float)>& scene) {
  Palette pal = BuildPalette(ramps);
  Image img = Paint(w, h, ss, scene);
  std::vector<std::uint8_t> pixels = Quantize(img, pal, 1.6f / 63);
  return WriteGif(path, w, h, pal, pixels);
}

}  // namespace
}  // namespace kov

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mkpics OUT_DIR\n");
    return 2;
  }
  std::string dir = argv[1];
  kov::SaltLake lake;
  kov::Aurora aurora;
  bool ok = kov::Write(dir + "/dusk.gif", 320, 200, 3, kov::kDuskPalette,
                       [&](float u, float v) { return kov::Vignette(lake.At(u, v), u, v, 0.35f); });
  ok = ok && kov::Write(dir + "/aurora.gif", kov::Aurora::kWidth, kov::Aurora::kHeight, 2,
                        kov::kAuroraPalette, [&](float u, float v) { return aurora.At(u, v); });
  if (!ok) {
    std::fprintf(stderr, "mkpics: cannot write the pictures in %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
