#include "dos/mouse_driver.h"

#include <algorithm>

#include "dos/backend.h"
#include "dos/conio.h"
#include "dos/textscreen.h"

namespace kov {

namespace {

// Whole-screen limits in driver units for the current text mode.
int ScreenMaxX() {
  return kScreenCols * kUnitsPerCell - 1;
}
int ScreenMaxY() {
  return Screen().rows * kUnitsPerCell - 1;
}

}  // namespace

void MouseDriver::Interrupt(REGPACK& r) {
  switch (r.r_ax) {
    case 0x00:  // reset driver and read status
      Reset(r);
      break;
    case 0x01:  // show pointer: the counter never goes above 0
      hide_ = std::min(hide_ + 1, 0);
      protect_ = false;
      break;
    case 0x02:  // hide pointer
      --hide_;
      break;
    case 0x03:  // position and buttons
      Status(r);
      break;
    case 0x04:  // set pointer position
      x_ = static_cast<std::int16_t>(r.r_cx);
      y_ = static_cast<std::int16_t>(r.r_dx);
      Clamp();
      break;
    case 0x05:  // button press data
      ButtonData(r, true);
      break;
    case 0x06:  // button release data
      ButtonData(r, false);
      break;
    case 0x07:  // horizontal range
      SetRange(xmin_, xmax_, static_cast<std::int16_t>(r.r_cx), static_cast<std::int16_t>(r.r_dx));
      break;
    case 0x08:  // vertical range
      SetRange(ymin_, ymax_, static_cast<std::int16_t>(r.r_cx), static_cast<std::int16_t>(r.r_dx));
      break;
    case 0x09: {  // graphics pointer: hot spot in BX, CX; masks at ES:DX
      hot_x_ = static_cast<std::int16_t>(r.r_bx);
      hot_y_ = static_cast<std::int16_t>(r.r_cx);
      const auto* mask = static_cast<const std::uint16_t*>(FarAddress(r.r_es, r.r_dx));
      if (mask) std::copy_n(mask, graphic_mask_.size(), graphic_mask_.begin());
      break;
    }
    case 0x0B:  // motion counters
      Motion(r);
      break;
    case 0x0F:  // mickey to pixel ratio
      mickey_x_ = std::max<int>(1, r.r_cx);
      mickey_y_ = std::max<int>(1, r.r_dx);
      break;
    case 0x10:  // protect region: the pointer hides there until shown again
      protect_ = true;
      protect_x1_ = static_cast<std::int16_t>(r.r_cx);
      protect_y1_ = static_cast<std::int16_t>(r.r_dx);
      protect_x2_ = static_cast<std::int16_t>(r.r_si);
      protect_y2_ = static_cast<std::int16_t>(r.r_di);
      break;
    case 0x11:  // wheel extension: AX 574Dh ("WM"), CX bit 0 a wheel
      r.r_ax = 0x574D;
      r.r_bx = 0;
      r.r_cx = 1;
      break;
    default:  // functions the driver does not offer change nothing
      break;
  }
}

// Function 0: centre, whole-screen ranges, pointer hidden; AX FFFFh answers
// that a driver is installed, BX the number of buttons.
void MouseDriver::Reset(REGPACK& r) {
  const bool reported = reported_;
  *this = MouseDriver();
  reported_ = reported;
  xmax_ = ScreenMaxX();
  ymax_ = ScreenMaxY();
  x_ = (xmax_ + 1) / 2;
  y_ = (ymax_ + 1) / 2;
  r.r_ax = 0xFFFF;
  r.r_bx = 3;
}

// A terminal may deliver a press and its release in one read, where a DOS
// driver polled many times a second would have shown the button down in
// between: a button pressed since the last status read is reported down
// once, even when it is already up again.
// A reading that tells the program something new (a button, a move) is
// input taken, as a key read is: the program acts on it before it may idle.
void MouseDriver::Status(REGPACK& r) {
  PollInput();
  r.r_bx = static_cast<std::uint16_t>(buttons_);
  r.r_cx = static_cast<std::uint16_t>(x_);
  r.r_dx = static_cast<std::uint16_t>(y_);
  if (buttons_ != read_buttons_ || x_ != read_x_ || y_ != read_y_) NoteInputTaken();
  read_buttons_ = buttons_;
  read_x_ = x_;
  read_y_ = y_;
  unseen_presses_ = 0;
  buttons_ = held_;
}

void MouseDriver::ButtonData(REGPACK& r, bool presses) {
  const int b = r.r_bx;
  r.r_ax = static_cast<std::uint16_t>(buttons_);
  if (presses && b == 0xFFFF) {  // the wheel: notches since the last reading
    r.r_bx = static_cast<std::uint16_t>(wheel_);
    r.r_cx = static_cast<std::uint16_t>(x_);
    r.r_dx = static_cast<std::uint16_t>(y_);
    wheel_ = 0;
    return;
  }
  if (b < 0 || b >= static_cast<int>(counts_.size())) {
    r.r_bx = 0;
    return;
  }
  ButtonCount& c = counts_[b];
  r.r_bx = static_cast<std::uint16_t>(presses ? c.presses : c.releases);
  r.r_cx = static_cast<std::uint16_t>(presses ? c.press_x : c.release_x);
  r.r_dx = static_cast<std::uint16_t>(presses ? c.press_y : c.release_y);
  (presses ? c.presses : c.releases) = 0;
}

void MouseDriver::SetRange(int& lo, int& hi, int a, int b) {
  lo = std::min(a, b);
  hi = std::max(a, b);
  Clamp();
}

void MouseDriver::Motion(REGPACK& r) {
  r.r_cx = static_cast<std::uint16_t>(motion_x_);
  r.r_dx = static_cast<std::uint16_t>(motion_y_);
  motion_x_ = motion_y_ = 0;
}

void MouseDriver::Clamp() {
  x_ = std::clamp(x_, xmin_, xmax_);
  y_ = std::clamp(y_, ymin_, ymax_);
}

void MouseDriver::Buttons(int mask) {
  const int old = held_;
  for (int b = 0; b < static_cast<int>(counts_.size()); ++b) {
    const bool was = old & (1 << b);
    const bool is = mask & (1 << b);
    ButtonCount& c = counts_[b];
    if (is && !was) {
      ++c.presses;
      c.press_x = x_;
      c.press_y = y_;
    } else if (was && !is) {
      ++c.releases;
      c.release_x = x_;
      c.release_y = y_;
    }
  }
  held_ = mask & 7;
  unseen_presses_ |= held_ & ~old;
  buttons_ = held_ | unseen_presses_;
}

void MouseDriver::Feed(int x, int y, int buttons) {
  const int old_x = x_, old_y = y_;
  x_ = x;
  y_ = y;
  Clamp();
  motion_x_ += (x_ - old_x) * mickey_x_ / 8;
  motion_y_ += (y_ - old_y) * mickey_y_ / 8;
  Buttons(buttons);
  reported_ = true;
}

void MouseDriver::ReleaseAll() {
  Buttons(0);
}

void MouseDriver::Wheel(int notches) {
  if (hide_ != 0) return;
  wheel_ = std::clamp(wheel_ + notches, -32768, 32767);
}

PointerView MouseDriver::Pointer() const {
  PointerView v;
  v.col = x_ / kUnitsPerCell + 1;
  v.row = y_ / kUnitsPerCell + 1;
  const bool protected_here =
      protect_ && x_ >= protect_x1_ && x_ <= protect_x2_ && y_ >= protect_y1_ && y_ <= protect_y2_;
  v.shown = hide_ == 0 && reported_ && !protected_here;
  return v;
}

MouseDriver& TheMouseDriver() {
  static MouseDriver driver;
  return driver;
}

void ResetMouseDriver() {
  TheMouseDriver() = MouseDriver();
}

void MouseInterrupt(REGPACK& r) {
  Backend* b = CurrentBackend();
  if (b && b->MousePresent()) TheMouseDriver().Interrupt(r);
}

PointerView CurrentPointer() {
  Backend* b = CurrentBackend();
  if (!b || !b->MousePresent()) return {};
  return TheMouseDriver().Pointer();
}

void DeliverMouse(int x, int y, int buttons) {
  TheMouseDriver().Feed(x, y, buttons);
  NoteMouseReport();
}
void DeliverFocusLost() {
  TheMouseDriver().ReleaseAll();
}
void DeliverWheel(int notches) {
  TheMouseDriver().Wheel(notches);
}

}  // namespace kov
