#include "picview/layout.h"

#include <algorithm>
#include <cmath>

namespace kov::picview {

namespace {

constexpr int kAspectW = 4;  // the display shape of every mode
constexpr int kAspectH = 3;

int CeilDiv(int a, int b) {
  return (a + b - 1) / b;
}

}  // namespace

TermSize MeasureTerm(int cols, int rows, int xpixel, int ypixel, int answered_width,
                     int answered_height) {
  TermSize t;
  if (cols > 0 && rows > 0 && xpixel >= cols && ypixel >= rows) {
    t.cell_width = xpixel / cols;
    t.cell_height = ypixel / rows;
  } else if (answered_width > 0 && answered_height > 0) {
    t.cell_width = answered_width;
    t.cell_height = answered_height;
  }
  t.cols = std::min(cols, kMaxCells);
  t.rows = std::min(rows, kMaxCells);
  t.cell_width = std::clamp(t.cell_width, kMinCellPixels, kMaxCellWidth);
  t.cell_height = std::clamp(t.cell_height, kMinCellPixels, kMaxCellHeight);
  return t;
}

PictureLayout FitPicture(const TermSize& term, int mode_width, int mode_height) {
  PictureLayout l;
  if (term.cols <= 0 || term.rows <= 0 || term.cell_width <= 0 || term.cell_height <= 0 ||
      mode_width <= 0 || mode_height <= 0) {
    return l;
  }
  // Whatever the mode's own W:H, the monitor stretched it to 4:3: the
  // mode's screen is the 4:3 box its pixels fill.
  const long screen_w = std::max<long>(mode_width, (long{mode_height} * kAspectW + 2) / kAspectH);
  const long screen_h = screen_w * kAspectH / kAspectW;
  long most_w = kMaxScale * screen_w, most_h = kMaxScale * screen_h;
  if (most_w * most_h > kMaxCanvasPixels) {
    most_w = std::lround(std::sqrt(double(kMaxCanvasPixels) * kAspectW / kAspectH));
    most_h = most_w * kAspectH / kAspectW;
  }
  const long cols = std::min<long>(term.cols, most_w / kNominalCellWidth);
  const long rows = std::min<long>(term.rows, most_h / kNominalCellHeight);
  long avail_w = std::min(cols * term.cell_width, most_w);
  long avail_h = std::min(rows * term.cell_height, most_h);
  if (avail_w * kAspectH <= avail_h * kAspectW) {
    l.width = static_cast<int>(avail_w);
    l.height = static_cast<int>(avail_w * kAspectH / kAspectW);
  } else {
    l.height = static_cast<int>(avail_h);
    l.width = static_cast<int>(avail_h * kAspectW / kAspectH);
  }
  l.cols = CeilDiv(l.width, term.cell_width);
  l.rows = CeilDiv(l.height, term.cell_height);
  l.col = (term.cols - l.cols) / 2;
  l.row = (term.rows - l.rows) / 2;
  l.x = (l.cols * term.cell_width - l.width) / 2;
  l.y = (l.rows * term.cell_height - l.height) / 2;
  return l;
}

}  // namespace kov::picview
