// The main menu screen: background, toolbar and the pop-up menu of the
// current menu. Files that include this must not include <cmath>: the
// C library declares a function y1 there.
#pragma once

// The pointer's vertical range on the main menu screen, in driver units:
// rows 2 to 49, so that the toolbar on row 49 can be clicked.
inline constexpr int kMainMenuMouseYMin = 8;
inline constexpr int kMainMenuMouseYMax = 384;

extern short x1, y1, x2, y2;  // the pop-up menu last drawn, border included

// The pop-up rectangle of a menu of `count` entries whose longest title
// has `longest` characters, centred on CENTERX, CENTERY.
void SetMenuRectangle(int count, int longest);

void DrawMainMenu();
void DrawToolBar();
void DrawMenu();
void PopUp();
void DrawMenuSelects();
void EraseMenu();
