// The pictures in 256 colours as a user sees them: the picture viewer draws on
// the end-to-end harness's 80x50 pty with no 24-bit colour, and what
// libvterm shows, each cell's two colours mixed by how much of it its
// block glyph covers, is held against the picture itself, scaled to the
// same cells: areas of a few cells keep their colour (the aurora's navy
// sky is no grey), the stars of both skies stay lighter than the sky, and
// the chafa command in 240 colours, in each of its dither modes, comes no
// nearer the picture on the same cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "picview/dither.h"
#include "picview/layout.h"
#include "picview/picture.h"
#include "picview/scale.h"
#include "tests/e2e/harness.h"
#include "tests/picview/run.h"

namespace kov::picview {
namespace {

using std::chrono::milliseconds;
constexpr milliseconds kPatience{10000};
constexpr int kCols = 80, kRows = 50;

// How much of a cell a block glyph's foreground covers; -1 for a glyph
// that is none of them.
float Coverage(const std::string& text) {
  if (text.empty() || text == " ") return 0;
  // U+2580 to U+259F in UTF-8: E2 96 80 to E2 96 9F.
  if (text.size() != 3 || text[0] != '\xe2' || text[1] != '\x96') return -1;
  const int code = static_cast<unsigned char>(text[2]) - 0x80;
  static constexpr float kBlocks[32] = {
      // ▀     ▁      ▂     ▃      ▄     ▅      ▆     ▇      █     ▉      ▊     ▋
      0.5f, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f, 1.f, 0.875f, 0.75f, 0.625f,
      // ▌   ▍      ▎     ▏      ▐     ░      ▒     ▓      ▔      ▕
      0.5f, 0.375f, 0.25f, 0.125f, 0.5f, 0.25f, 0.5f, 0.75f, 0.125f, 0.125f,
      // ▖    ▗      ▘     ▙      ▚     ▛      ▜     ▝      ▞     ▟
      0.25f, 0.25f, 0.25f, 0.75f, 0.5f, 0.75f, 0.75f, 0.25f, 0.5f, 0.75f};
  return code >= 0 && code < 32 ? kBlocks[code] : -1;
}

Rgb Unpack(std::uint32_t rgb) {
  return {std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb)};
}

// A grid of colours in linear light, one a cell.
struct Cells {
  int cols = 0, rows = 0;
  std::vector<Color3> at;
  const Color3& operator()(int c, int r) const { return at[std::size_t(r * cols + c)]; }
};

// What the screen shows over the layout's rectangle, each cell's colours
// mixed by its glyph; false with a note when a glyph is not a block.
bool Shown(const e2e::Session& s, const PictureLayout& l, Cells& out, std::string& note) {
  out = {l.cols, l.rows, {}};
  for (int r = 0; r < l.rows; ++r) {
    for (int c = 0; c < l.cols; ++c) {
      const e2e::CellInfo cell = s.Cell(l.col + c + 1, l.row + r + 1);
      const float cover = Coverage(cell.text);
      if (cover < 0) {
        char hex[64] = "";
        for (unsigned char ch : cell.text) {
          std::snprintf(hex + std::strlen(hex), sizeof hex - std::strlen(hex), "%02x", ch);
        }
        note = "a glyph that is no block, UTF-8 " + std::string(hex) + "\n" + s.Dump();
        return false;
      }
      Color3 fg = LinearOf(Unpack(cell.fg)), bg = LinearOf(Unpack(cell.bg));
      if (cell.reverse) std::swap(fg, bg);
      Color3 mixed;
      for (int k = 0; k < 3; ++k) mixed.c[k] = fg.c[k] * cover + bg.c[k] * (1 - cover);
      out.at.push_back(mixed);
    }
  }
  return true;
}

// The picture itself over the same cells: the picture viewer's own scaling, each
// cell's pixels averaged in linear light; `brightest` gets each cell's
// lightest pixel.
Cells Expected(const Picture& p, const DisplayMode& mode, const PictureLayout& l, const TermSize& t,
               Cells& brightest) {
  const RgbaImage image = ScaleToLayout(p, mode, l, t);
  Cells mean{l.cols, l.rows, {}};
  brightest = mean;
  for (int r = 0; r < l.rows; ++r) {
    for (int c = 0; c < l.cols; ++c) {
      Color3 sum, top;
      for (int y = r * t.cell_height; y < (r + 1) * t.cell_height; ++y) {
        for (int x = c * t.cell_width; x < (c + 1) * t.cell_width; ++x) {
          const std::uint8_t* px = &image.pixels[(std::size_t(y) * image.width + x) * 4];
          const Color3 v = LinearOf({px[0], px[1], px[2]});
          for (int k = 0; k < 3; ++k) sum.c[k] += v.c[k];
          if (Oklab(v).c[0] > Oklab(top).c[0]) top = v;
        }
      }
      for (float& v : sum.c) v /= float(t.cell_width * t.cell_height);
      mean.at.push_back(sum);
      brightest.at.push_back(top);
    }
  }
  return mean;
}

// The mean of a block of cells.
Color3 BlockMean(const Cells& cells, int c0, int r0, int w, int h) {
  Color3 sum;
  for (int r = r0; r < r0 + h; ++r) {
    for (int c = c0; c < c0 + w; ++c) {
      for (int k = 0; k < 3; ++k) sum.c[k] += cells(c, r).c[k];
    }
  }
  for (float& v : sum.c) v /= float(w * h);
  return sum;
}

float DeltaE(const Color3& a, const Color3& b) {
  const Color3 la = Oklab(a), lb = Oklab(b);
  float sum = 0;
  for (int k = 0; k < 3; ++k) sum += (la.c[k] - lb.c[k]) * (la.c[k] - lb.c[k]);
  return 100 * std::sqrt(sum);
}

float Chroma(const Color3& linear) {
  const Color3 lab = Oklab(linear);
  return 100 * std::hypot(lab.c[1], lab.c[2]);
}

// How near a screen comes to the picture over blocks of 4x2 cells (32
// pixels square on an 8x16 font, as far as the eye mixes a dither): the
// mean and the worst difference (Oklab x 100), and the mean chroma of the
// sky's blocks shown and in the picture.
struct Likeness {
  float mean = 0, worst = 0, sky_chroma_shown = 0, sky_chroma_want = 0;
};

Likeness Compare(const Cells& want, const Cells& shown, int sky_rows) {
  constexpr int kBw = 4, kBh = 2;
  Likeness l;
  int blocks = 0, sky_blocks = 0;
  for (int r = 0; r + kBh <= want.rows; r += kBh) {
    for (int c = 0; c + kBw <= want.cols; c += kBw) {
      const Color3 a = BlockMean(want, c, r, kBw, kBh), b = BlockMean(shown, c, r, kBw, kBh);
      const float d = DeltaE(a, b);
      l.mean += d;
      l.worst = std::max(l.worst, d);
      ++blocks;
      if (r + kBh <= sky_rows) {
        l.sky_chroma_want += Chroma(a);
        l.sky_chroma_shown += Chroma(b);
        ++sky_blocks;
      }
    }
  }
  l.mean /= float(std::max(1, blocks));
  l.sky_chroma_want /= float(std::max(1, sky_blocks));
  l.sky_chroma_shown /= float(std::max(1, sky_blocks));
  return l;
}

// The chafa command's rendering of `file` on the same cells, in 240
// colours and block symbols, at the top left of the pty.
Likeness ChafaCommand(const char* file, PictureLayout layout, const Cells& want, int sky_rows,
                      const char* dither) {
  e2e::SessionOptions o;
  o.path = "chafa";
  o.args = {"-f",
            "symbols",
            "-c",
            "240",
            "--symbols",
            "block+space",
            "-w",
            "9",
            "--dither",
            dither,
            "--stretch",
            "-s",
            std::to_string(layout.cols) + "x" + std::to_string(layout.rows),
            file};
  o.cwd = test::IssueDir();
  o.colorterm = "";
  e2e::Session s(o);
  EXPECT_EQ(s.WaitExit(kPatience), 0) << "chafa";
  layout.col = layout.row = 0;
  Cells shown;
  std::string note;
  EXPECT_TRUE(Shown(s, layout, shown, note)) << note;
  return Compare(want, shown, sky_rows);
}

struct PictureCase {
  const char* file;
  DisplayMode mode;
  int sky_rows;  // how many cell rows from the top are sky
};

TEST(PicViewColourTest, In256ColoursBothPicturesKeepTheirColoursAndStars) {
  const PictureCase kCases[] = {
      {"KOV3.DAT", {640, 480, 256}, 12},  // the aurora over a navy sky
      {"KOV4.DAT", {320, 200, 256}, 8},   // the salt lake at dusk
  };
  for (const PictureCase& pc : kCases) {
    SCOPED_TRACE(pc.file);
    Picture picture;
    std::string error;
    ASSERT_TRUE(LoadGifPicture(test::IssueDir() + "/" + pc.file, picture, error)) << error;
    const TermSize term = MeasureTerm(kCols, kRows, 0, 0, 0, 0);
    const PictureLayout layout = FitPicture(term, pc.mode.width, pc.mode.height);
    Cells brightest;
    const Cells want = Expected(picture, pc.mode, layout, term, brightest);

    e2e::SessionOptions o;
    o.path = test::ViewerPath();
    o.args = {"-SUPPRESS", "-Q", "-M",
              std::to_string(pc.mode.width) + "x" + std::to_string(pc.mode.height) + "x256",
              pc.file};
    o.cwd = test::IssueDir();
    o.colorterm = "";
    o.answer_queries = false;
    o.keep_output = true;
    e2e::Session s(o);
    ASSERT_TRUE(
        s.WaitFor([&] { return s.Output().find("\x1b[c") != std::string::npos; }, kPatience));
    s.Send("\x1b[?62;22c");  // no sixels: block symbols
    ASSERT_TRUE(
        s.WaitFor([&] { return s.Output().find("\x1b[38;5;") != std::string::npos; }, kPatience));
    ASSERT_TRUE(s.WaitQuiet(milliseconds(300), kPatience));
    ASSERT_EQ(s.Output().find("\x1b[38;2;"), std::string::npos) << "24-bit colour sent";
    Cells shown;
    std::string note;
    ASSERT_TRUE(Shown(s, layout, shown, note)) << note;

    const Likeness ours = Compare(want, shown, pc.sky_rows);
    std::printf("%s: colour difference %.2f on average, %.2f at worst; sky chroma %.2f, %.2f\n",
                pc.file, ours.mean, ours.worst, ours.sky_chroma_shown, ours.sky_chroma_want);
    EXPECT_LT(ours.mean, 3.f) << "mean colour difference (Oklab x 100)";
    EXPECT_LT(ours.worst, 8.f) << "worst block";
    // The sky keeps its hue: neither grey nor garish.
    EXPECT_GT(ours.sky_chroma_shown, ours.sky_chroma_want * 0.5f) << "the sky turned grey";
    EXPECT_LT(ours.sky_chroma_shown, ours.sky_chroma_want * 1.5f) << "the sky's colour overdone";

    // The chafa command at the same size and colour mode, in each of its
    // dither modes, comes no nearer the picture.
    for (const char* dither : {"none", "ordered", "diffusion"}) {
      const Likeness theirs = ChafaCommand(pc.file, layout, want, pc.sky_rows, dither);
      std::printf("%s: chafa --dither %s: colour difference %.2f on average, %.2f at worst\n",
                  pc.file, dither, theirs.mean, theirs.worst);
      EXPECT_LT(ours.mean, theirs.mean) << "chafa --dither " << dither;
    }

    // A star: a sky cell with a light pixel that makes the cell lighter
    // than the cells beside it. Its cell still shows lighter than they do.
    auto lightness = [](const Cells& cells, int c, int r) { return Oklab(cells(c, r)).c[0]; };
    auto beside = [&](const Cells& cells, int c, int r) {
      return (lightness(cells, c - 1, r) + lightness(cells, c + 1, r)) / 2;
    };
    int stars = 0, kept = 0;
    for (int r = 0; r < pc.sky_rows; ++r) {
      for (int c = 1; c + 1 < layout.cols; ++c) {
        if (Oklab(brightest(c, r)).c[0] < 0.6f ||
            lightness(want, c, r) < beside(want, c, r) + 0.04f) {
          continue;
        }
        ++stars;
        if (lightness(shown, c, r) > beside(shown, c, r) + 0.02f) ++kept;
      }
    }
    std::printf("%s: %d of %d stars kept\n", pc.file, kept, stars);
    EXPECT_GE(stars, 5) << "no stars in the picture's sky";
    EXPECT_GE(kept * 4, stars * 3) << kept << " of " << stars << " stars kept";
  }
}

}  // namespace
}  // namespace kov::picview
