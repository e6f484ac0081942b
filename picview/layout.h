// Where on the terminal a picture goes. Every display mode the pictures
// were made for is shown on a 4:3 screen, as on a VGA monitor: a 320x200
// mode gets tall pixels, a 640x480 mode square ones. The layout keeps that
// 4:3 shape, as large as the terminal allows, centred.
#pragma once

namespace kov::picview {

struct TermSize {
  int cols = 80;
  int rows = 24;
  int cell_width = 8;  // pixels of one character cell
  int cell_height = 16;
};

struct PictureLayout {
  // The cell rectangle the picture covers, 0-based from the top left.
  int col = 0;
  int row = 0;
  int cols = 0;
  int rows = 0;
  // The 4:3 screen in pixels, and where it sits inside the rectangle's
  // cols*cell_width by rows*cell_height pixels (the rest stays black).
  int width = 0;
  int height = 0;
  int x = 0;
  int y = 0;
};

// What fonts and windows are: a cell of 4 to 64 pixels wide and 4 to 128
// high, at most 1024 cells a side. Whatever a terminal reports, the
// picture stays within them.
inline constexpr int kMinCellPixels = 4;
inline constexpr int kMaxCellWidth = 64;
inline constexpr int kMaxCellHeight = 128;
inline constexpr int kMaxCells = 1024;
// What a picture is drawn on is bounded by the picture, never by the size
// a terminal claims (over SSH the client claims it): its 4:3 screen in
// pixels at most kMaxScale times the mode's own a side and, as large
// pictures go, at most twice the pixels it has on the reader's 80x50
// screen of 8x16 cells (a 640x480 box); and no more cells than that many
// pixels fill in cells of 8x16. A bigger canvas would show nothing more of
// the picture, only cost more.
inline constexpr int kMaxScale = 2;
inline constexpr long kMaxCanvasPixels = 2L * 640 * 480;
inline constexpr int kNominalCellWidth = 8;
inline constexpr int kNominalCellHeight = 16;

// The terminal's size with its cell size in pixels: from the window size
// in pixels when the terminal reports one, else from its answer to ESC[16t
// (`answered_*`, 0 when none came), else 8x16; sizes held to the bounds
// above.
TermSize MeasureTerm(int cols, int rows, int xpixel, int ypixel, int answered_width,
                     int answered_height);

// The layout of a `mode_width` x `mode_height` display mode on a terminal,
// within the bounds above; all zero when the terminal or the mode has no
// size.
PictureLayout FitPicture(const TermSize& term, int mode_width, int mode_height);

}  // namespace kov::picview
