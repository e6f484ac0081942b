// The main menu event loop: polls the mouse and the keyboard, moves between
// menus and entries, and runs the chosen entry's action.
#include <cstring>

#include "dos/conio.h"
#include "dos/keys.h"
#include "driver/kov.h"
#include "menu/draw.h"
#include "menu/menus.h"
#include "mouse/mouse.h"

namespace {

void RunCurrentEntry() {
  ActionFn action = Action[currentmenu - 1][currentselect - 1];
  if (action) action();
}

bool InsideMenu(int mx, int my) {
  return x1 <= mx && mx <= x2 && y1 <= my && my <= y2;
}

// A button is down: a caption of another menu opens it; anywhere in the
// open menu's rectangle runs the current entry.
void Press(int mx, int my) {
  for (int i = 1; i <= NumMenus; ++i) {
    if (i == currentmenu) continue;
    const int left = TBLOCX[i - 1];
    const int right = left + static_cast<int>(std::strlen(TBStrings[i - 1])) - 1;
    if (my == TBLOCY && left <= mx && mx <= right) {
      ChangeMenu(i);
      break;
    }
  }
  if (InsideMenu(mx, my)) RunCurrentEntry();
}

// The pointer moved with no button down: a title row becomes current.
void Hover(int mx, int my) {
  if (!InsideMenu(mx, my)) return;
  int y = y1 + 2;
  for (int i = 1; i <= NumSelect[currentmenu - 1]; ++i) {
    if (my == y && i != currentselect) {
      currentselect = static_cast<short>(i);
      DrawMenuSelects();
      return;
    }
    y += 2;
  }
}

void ExtendedKey(int scan) {
  const int count = NumSelect[currentmenu - 1];
  switch (scan) {
    case kScanLeft:
      ChangeMenu(currentmenu - 1 < 1 ? NumMenus : currentmenu - 1);
      break;
    case kScanRight:
      ChangeMenu(currentmenu + 1 > NumMenus ? 1 : currentmenu + 1);
      break;
    case kScanUp:
      currentselect = static_cast<short>(currentselect - 1 < 1 ? count : currentselect - 1);
      DrawMenuSelects();
      break;
    case kScanDown:
      currentselect = static_cast<short>(currentselect + 1 > count ? 1 : currentselect + 1);
      DrawMenuSelects();
      break;
    default:
      break;
  }
}

// The wheel moves the entry as Up and Down do, a notch an entry.
void Wheel() {
  int notches = 0;
  GetMouseWheel(&notches);
  for (; notches > 0; --notches) ExtendedKey(kScanDown);
  for (; notches < 0; ++notches) ExtendedKey(kScanUp);
}

void Keyboard() {
  if (!kbhit()) return;
  const int ch = getch();
  if (ch == kKeyEscape) {
    done = 1;
  } else if (ch == kKeySpace || ch == kKeyEnter) {
    RunCurrentEntry();
  } else if (ch == kKeyCtrlL) {
    kov::Repaint();  // after foreign output: a wall message, a stray job
  } else if (ch == 0) {
    ExtendedKey(getch());
  }
}

}  // namespace

void ChangeMenu(int menu) {
  currentmenu = static_cast<short>(menu);
  currentselect = 1;
  EraseMenu();
  DrawToolBar();
  DrawMenu();
}

// A press that comes with the pointer's move to where it presses, in one
// reading (a quick click, a tap, a click while a menu opened), chooses the
// title there first, as the move alone would have: a click opens what it
// clicks. A move with the button already held chooses nothing.
void MainMenuLoop() {
  int mx = 0, my = 0, button = 0;
  GetTextMouseStatus(&mx, &my, &button);
  int oldmx = mx, oldmy = my, oldbutton = 0;
  while (true) {
    GetTextMouseStatus(&mx, &my, &button);
    const bool moved = mx != oldmx || my != oldmy;
    int move = 0;
    if (moved || button != 0) {
      oldmx = mx;
      oldmy = my;
      move = 1;
    }
    if (button != 0) {
      if (moved && oldbutton == 0) Hover(mx, my);
      Press(mx, my);
    } else if (move == 1) {
      Hover(mx, my);
    }
    oldbutton = button;
    Wheel();
    Keyboard();
    if (done == 1) break;
  }
}
