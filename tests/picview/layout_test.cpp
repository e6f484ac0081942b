// Where the picture goes: a 4:3 screen, as large as fits, centred, for
// both display modes the reader asks for.
#include "picview/layout.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace kov::picview {
namespace {

struct Mode {
  int width, height;
};
constexpr Mode kModes[] = {{320, 200}, {640, 480}};

struct TermCase {
  const char* name;
  TermSize term;
};

const TermCase kTerms[] = {
    // name       cols rows cell w  h
    {"Vt80x24", {80, 24, 8, 16}},      {"Tall80x50", {80, 50, 8, 16}},
    {"Wide200x50", {200, 50, 10, 20}}, {"Odd132x43", {132, 43, 9, 18}},
    {"Tiny20x5", {20, 5, 7, 15}},      {"Narrow30x60", {30, 60, 8, 16}},
};

TEST(PicViewFitPictureTest, KeepsFourToThreeCentredInside) {
  for (const auto& [name, t] : kTerms) {
    for (const Mode& m : kModes) {
      SCOPED_TRACE(std::string(name) + " " + std::to_string(m.width) + "x" +
                   std::to_string(m.height));
      PictureLayout l = FitPicture(t, m.width, m.height);
      int px_w = t.cols * t.cell_width, px_h = t.rows * t.cell_height;
      // 4:3 to the pixel, and filling the terminal's width or its height,
      // or as large as the picture is drawn at all (a larger terminal gets
      // no more).
      EXPECT_LE(std::abs(l.width * 3 - l.height * 4), 4);
      TermSize larger = t;
      larger.cols *= 4;
      larger.rows *= 4;
      EXPECT_TRUE(l.width == px_w || l.height == px_h ||
                  FitPicture(larger, m.width, m.height).width == l.width);
      // The cell rectangle holds the box and lies inside the terminal.
      EXPECT_GE(l.col, 0);
      EXPECT_GE(l.row, 0);
      EXPECT_LE(l.col + l.cols, t.cols);
      EXPECT_LE(l.row + l.rows, t.rows);
      EXPECT_GE(l.x, 0);
      EXPECT_GE(l.y, 0);
      EXPECT_LE(l.x + l.width, l.cols * t.cell_width);
      EXPECT_LE(l.y + l.height, l.rows * t.cell_height);
      // No more cells than the box needs, and equal margins give or take one.
      EXPECT_LT((l.cols - 1) * t.cell_width, l.width);
      EXPECT_LT((l.rows - 1) * t.cell_height, l.height);
      EXPECT_LE(std::abs((t.cols - l.cols - l.col) - l.col), 1);
      EXPECT_LE(std::abs((t.rows - l.rows - l.row) - l.row), 1);
    }
  }
}

// The same shape for both modes: 320x200 gets tall pixels, not a wide box.
TEST(PicViewFitPictureTest, BothModesGiveTheSameScreenOn80x24) {
  for (const Mode& m : kModes) {
    PictureLayout l = FitPicture({80, 24, 8, 16}, m.width, m.height);
    EXPECT_EQ(l.width, 512);
    EXPECT_EQ(l.height, 384);
    EXPECT_EQ(l.col, 8);
    EXPECT_EQ(l.cols, 64);
    EXPECT_EQ(l.row, 0);
    EXPECT_EQ(l.rows, 24);
  }
}

TEST(PicViewFitPictureTest, NothingToFitGivesAnEmptyLayout) {
  EXPECT_EQ(FitPicture({0, 24, 8, 16}, 320, 200).cols, 0);
  EXPECT_EQ(FitPicture({80, 24, 0, 16}, 320, 200).cols, 0);
  EXPECT_EQ(FitPicture({80, 24, 8, 16}, 0, 200).cols, 0);
}

TEST(PicViewMeasureTermTest, CellSizeFromPixelsThenAnswerThenDefault) {
  struct Case {
    int xpixel, ypixel, answered_w, answered_h, cell_w, cell_h;
  };
  const Case kCases[] = {
      // xpix ypix  ans w h   cell w h
      {800, 480, 9, 18, 10, 20},      // the window's pixel size wins
      {0, 0, 9, 18, 9, 18},           // else the ESC[16t answer
      {0, 0, 0, 0, 8, 16},            // else the usual VGA-like cell
      {800, 0, 0, 0, 8, 16},          // half a pixel size is none
      {65535, 65535, 0, 0, 64, 128},  // no font is that large
      {0, 0, 99999, 99999, 64, 128},  // nor answers so
      {80, 24, 0, 0, 4, 4},           // nor this small
      {0, 0, 1, 1, 4, 4},             //
  };
  for (const Case& c : kCases) {
    TermSize t = MeasureTerm(80, 24, c.xpixel, c.ypixel, c.answered_w, c.answered_h);
    EXPECT_EQ(t.cols, 80);
    EXPECT_EQ(t.rows, 24);
    EXPECT_EQ(t.cell_width, c.cell_w) << c.xpixel << " " << c.answered_w;
    EXPECT_EQ(t.cell_height, c.cell_h) << c.ypixel << " " << c.answered_h;
  }
}

// Whatever a window claims, the picture's canvas is at most twice the
// mode's 4:3 screen a side (320x200 and 640x480 both fill 4:3 screens of
// their width) and twice the pixels of a 640x480 box, and its cells no more
// than that fills at 8x16, centred.
TEST(PicViewFitPictureTest, HugeTerminalsGetACanvasBoundedByThePicture) {
  struct Claim {
    int cols, rows, xpixel, ypixel;
  };
  const Claim kClaims[] = {
      // cols  rows   xpixel ypixel
      {65535, 65535, 65535, 65535},  // cells of 4x4 pixels
      {65535, 65535, 0, 0},          // cells of 8x16
      {80, 50, 65535, 65535},        // cells of 64x128
      {300, 100, 2400, 2400},        // a real large window: cells of 8x24
  };
  for (const Claim& c : kClaims) {
    const TermSize t = MeasureTerm(c.cols, c.rows, c.xpixel, c.ypixel, 0, 0);
    for (const Mode& m : kModes) {
      SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows) + " " +
                   std::to_string(c.xpixel) + " mode " + std::to_string(m.width));
      const int screen = m.width;  // the width of the mode's 4:3 screen
      const PictureLayout l = FitPicture(t, m.width, m.height);
      EXPECT_GT(l.width, 0);
      EXPECT_LE(l.width, kMaxScale * screen);
      EXPECT_LE(l.height, kMaxScale * screen * 3 / 4);
      EXPECT_LE(long{l.width} * l.height, kMaxCanvasPixels);
      EXPECT_LE(std::abs(l.width * 3 - l.height * 4), 4);
      EXPECT_LE(l.cols * kNominalCellWidth * l.rows * kNominalCellHeight, kMaxCanvasPixels);
      EXPECT_LE(std::abs((t.cols - l.cols - l.col) - l.col), 1);
    }
  }
  // Where the window is the 80x50 screen, the 320x200 picture fills its
  // width at twice its size, as before.
  const PictureLayout vga = FitPicture(MeasureTerm(80, 50, 640, 800, 0, 0), 320, 200);
  EXPECT_EQ(vga.width, 640);
  EXPECT_EQ(vga.cols, 80);
  EXPECT_EQ(vga.rows, 30);
}

}  // namespace
}  // namespace kov::picview
