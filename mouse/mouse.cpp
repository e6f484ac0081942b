#include "mouse/mouse.h"

#include <cstdint>
#include <cstdio>

#include "dos/mouse_driver.h"

int Mouse = 0;
REGPACK reg = {};

namespace {

constexpr int kMouseInt = 0x33;

// Loads the function number, issues the interrupt; inputs are set before.
void CallDriver(unsigned function) {
  reg.r_ax = static_cast<std::uint16_t>(function);
  intr(kMouseInt, &reg);
}

void LoadCxDx(int cx, int dx) {
  reg.r_cx = static_cast<std::uint16_t>(cx);
  reg.r_dx = static_cast<std::uint16_t>(dx);
}

// Function 5 or 6: the same registers for presses and releases.
void ButtonInfo(unsigned function, int* button, int* buttonstatus, int* presses, int* x, int* y) {
  if (!Mouse) return;
  reg.r_bx = static_cast<std::uint16_t>(*button);
  CallDriver(function);
  *buttonstatus = reg.r_ax;
  *presses = reg.r_bx;
  *x = reg.r_cx;
  *y = reg.r_dx;
}

}  // namespace

// The arrow, hot spot at its tip: where the screen mask is 0 the screen is
// cleared, where the cursor mask is 1 the arrow is drawn.
const unsigned short MouseArrowMask[32] = {
    // screen mask
    0x3FFF,
    0x1FFF,
    0x0FFF,
    0x07FF,
    0x03FF,
    0x01FF,
    0x00FF,
    0x007F,
    0x003F,
    0x001F,
    0x01FF,
    0x10FF,
    0x30FF,
    0xF87F,
    0xF87F,
    0xFC3F,
    // cursor mask
    0x0000,
    0x4000,
    0x6000,
    0x7000,
    0x7800,
    0x7C00,
    0x7E00,
    0x7F00,
    0x7F80,
    0x7C00,
    0x6C00,
    0x4600,
    0x0600,
    0x0300,
    0x0300,
    0x0000,
};

int InitMouse() {
  CallDriver(0x00);
  return reg.r_ax != 0 ? 1 : 0;
}

void ShowMouse() {
  if (Mouse) CallDriver(0x01);
}

void HideMouse() {
  if (Mouse) CallDriver(0x02);
}

void GetMouseStatus(int* x, int* y, int* button) {
  if (!Mouse) return;
  CallDriver(0x03);
  *x = reg.r_cx;
  *y = reg.r_dx;
  *button = reg.r_bx;
}

// Driver units to text coordinates: the unsigned value divided by the
// units a cell (a shift right by 3), plus one; nothing is clamped.
void GetTextMouseStatus(int* x, int* y, int* button) {
  if (!Mouse) return;
  CallDriver(0x03);
  *x = reg.r_cx / kov::kUnitsPerCell + 1;
  *y = reg.r_dx / kov::kUnitsPerCell + 1;
  *button = reg.r_bx;
}

void SetMousePosition(int x, int y) {
  if (!Mouse) return;
  LoadCxDx(x, y);
  CallDriver(0x04);
}

void SetMouseMinMaxY(int ymin, int ymax) {
  if (!Mouse) return;
  LoadCxDx(ymin, ymax);
  CallDriver(0x08);
}

void SetMouseMinMaxX(int xmin, int xmax) {
  if (!Mouse) return;
  LoadCxDx(xmin, xmax);
  CallDriver(0x07);
}

void GetMouseButtonPressInfo(int* button, int* buttonstatus, int* presses, int* x, int* y) {
  ButtonInfo(0x05, button, buttonstatus, presses, x, y);
}

void GetMouseButtonReleaseInfo(int* button, int* buttonstatus, int* presses, int* x, int* y) {
  ButtonInfo(0x06, button, buttonstatus, presses, x, y);
}

// int 33h AX=0005h BX=FFFFh, the wheel extension: notches since the last
// reading, signed.
void GetMouseWheel(int* notches) {
  if (!Mouse) return;
  reg.r_bx = 0xFFFF;
  CallDriver(0x05);
  *notches = static_cast<std::int16_t>(reg.r_bx);
}

void GetMouseMotionCounters(int* xcounter, int* ycounter) {
  if (!Mouse) return;
  CallDriver(0x0B);
  *xcounter = reg.r_cx;
  *ycounter = reg.r_dx;
}

void SetMouseMickeyRatio(int x, int y) {
  if (!Mouse) return;
  if (x < 0 || x > 32766) {
    std::printf("\nSetMouseMickeyRatio Error : X value out of range\n");
    return;
  }
  if (y < 0 || y > 32765) {
    std::printf("\nSetMouseMickeyRatio Error : Y value out of range\n");
    return;
  }
  LoadCxDx(x, y);
  CallDriver(0x0F);
}

void SetMouseProtectPosition(int x1, int y1, int x2, int y2) {
  if (!Mouse) return;
  LoadCxDx(x1, y1);
  reg.r_si = static_cast<std::uint16_t>(x2);
  reg.r_di = static_cast<std::uint16_t>(y2);
  CallDriver(0x10);
}

// Uses a register block of its own: ES:DX carries the mask's address.
void MouseGraphicArrow() {
  if (!Mouse) return;
  REGPACK arrow = {};
  arrow.r_ax = 0x09;
  arrow.r_bx = 0xFFFF;  // hot spot -1, -1
  arrow.r_cx = 0xFFFF;
  arrow.r_es = kov::FarSegment(MouseArrowMask);
  arrow.r_dx = 0;
  intr(kMouseInt, &arrow);
}
