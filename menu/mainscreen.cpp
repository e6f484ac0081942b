// The main menu screen as a whole, and its toolbar.
#include <cstring>

#include "dos/conio.h"
#include "menu/draw.h"
#include "menu/menus.h"
#include "mouse/mouse.h"
#include "screen/modes.h"
#include "screen/screens.h"

void DrawMainMenu() {
  HideMouse();
  clrscr();
  ShowMainMenu();
  ShowMouse();
  DrawToolBar();
  DrawMenu();
}

void DrawToolBar() {
  HideMouse();
  for (int m = 1; m <= NumMenus; ++m) {
    gotoxy(TBLOCX[m - 1], TBLOCY);
    if (m == currentmenu) {
      textcolor(TBHighF);
      textbackground(TBHighB);
    } else {
      textcolor(TBNormF);
      textbackground(TBNormB);
    }
    cprintf("%s", TBStrings[m - 1]);
  }
  NormalText();
  ShowMouse();
}
