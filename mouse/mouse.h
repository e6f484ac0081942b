// The mouse library: thin operations over the mouse driver (int 33h) that
// make the mouse optional. With Mouse at 0 every operation but InitMouse
// returns at once and leaves its pointer arguments as they were.
#pragma once

#include "dos/dos.h"

extern int Mouse;    // 1 when a driver answered the reset at start-up
extern REGPACK reg;  // the register block every operation but the arrow uses

int InitMouse();
void ShowMouse();
void HideMouse();
void GetMouseStatus(int* x, int* y, int* button);
void GetTextMouseStatus(int* x, int* y, int* button);
void SetMousePosition(int x, int y);
void SetMouseMinMaxY(int ymin, int ymax);

void SetMouseMinMaxX(int xmin, int xmax);
void GetMouseButtonPressInfo(int* button, int* buttonstatus, int* presses, int* x, int* y);
void GetMouseButtonReleaseInfo(int* button, int* buttonstatus, int* presses, int* x, int* y);
void GetMouseMotionCounters(int* xcounter, int* ycounter);
void SetMouseMickeyRatio(int x, int y);
void SetMouseProtectPosition(int x1, int y1, int x2, int y2);
void MouseGraphicArrow();

// The wheel, which the DOS mouse did not have: the notches turned since the
// last call, positive towards the user (down), through the wheel extension
// of later drivers.
void GetMouseWheel(int* notches);

// The arrow of MouseGraphicArrow: 16 screen-mask words, then 16 cursor-mask words.
extern const unsigned short MouseArrowMask[32];
