// Small helpers the tests of the program's operations share.
#pragma once

#include "menu/draw.h"
#include "mouse/mouse.h"
#include "screen/modes.h"
#include "screen_support.h"

namespace kov::testing_support {

// The main menu screen as start-up leaves it: the mouse reset, confined
// and shown, the 80x50 mode, the menu drawn.
inline void StartMainMenu() {
  Mouse = InitMouse();
  HighRes();
  SetMouseMinMaxY(kMainMenuMouseYMin, kMainMenuMouseYMax);
  SetMousePosition(8, 16);
  ShowMouse();
  DrawMainMenu();
}

}  // namespace kov::testing_support
