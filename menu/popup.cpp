// The pop-up menu of the current menu: its geometry, the opening
// animation, the bevelled panel, the titles, and its removal.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "dos/conio.h"
#include "menu/draw.h"
#include "menu/menus.h"
#include "mouse/mouse.h"
#include "screen/modes.h"

short x1 = 0, y1 = 0, x2 = 0, y2 = 0;

namespace {

constexpr int kTopEdge = 220;     // lower half block: white line along the top
constexpr int kLeftEdge = 221;    // left half block: white line along the left
constexpr int kRightEdge = 222;   // right half block: dark grey line along the right
constexpr int kBottomEdge = 223;  // upper half block: dark grey line along the bottom
constexpr int kFrameMs = 8;       // milliseconds each animation frame stays

int Count() {
  return NumSelect[currentmenu - 1];
}

int LongestTitle() {
  int longest = 0;
  for (int i = 0; i < Count(); ++i) {
    const int len = static_cast<int>(std::strlen(SELStrings[currentmenu - 1][i]));
    if (len > longest) longest = len;
  }
  return longest;
}

void WholeScreen() {
  window(1, 1, 80, 50);
}

// Left and right edges of the panel's inner rows, in the window of DrawMenu.
void DrawSideEdges() {
  for (int r = 2; r <= y2 - y1; ++r) {
    textcolor(15);
    gotoxy(1, r);
    cprintf("%c", kLeftEdge);
    textcolor(8);
    gotoxy(x2 - x1 + 1, r);
    cprintf("%c", kRightEdge);
  }
}

// The top and bottom rows, corners included.
void DrawTopAndBottom() {
  for (int c = 1; c <= x2 - x1 + 1; ++c) {
    textcolor(15);
    gotoxy(c, 1);
    cprintf("%c", kTopEdge);
    textcolor(8);
    gotoxy(c, y2 - y1 + 1);
    cprintf("%c", kBottomEdge);
  }
}

// What the toolbar's and the panel's colours show: the menu and the
// current entry's place and title ("Lit 3, 2 of 6: Rent Review").
void AnnounceEntry() {
  std::string said = TBStrings[currentmenu - 1];
  std::replace(said.begin(), said.end(), '\372', ' ');  // the dots that pad a caption
  said.erase(said.find_last_not_of(' ') + 1);
  char place[32];
  std::snprintf(place, sizeof place, ", %d of %d: ", currentselect, Count());
  kov::Announce(said + place + SELStrings[currentmenu - 1][currentselect - 1]);
}

}  // namespace

void SetMenuRectangle(int count, int longest) {
  const int h = longest / 2;
  const int height = count - 1;
  x1 = static_cast<short>(CENTERX - h - 2);
  x2 = static_cast<short>(CENTERX + h + 2);
  y1 = static_cast<short>(CENTERY - height - 2);
  y2 = static_cast<short>(CENTERY + height + 2);
}

void DrawMenu() {
  SetMenuRectangle(Count(), LongestTitle());
  PopUp();
  HideMouse();
  window(x1 + 1, y1 + 1, x2 - 1, y2 - 1);
  textbackground(7);
  clrscr();
  // One row taller than the panel, so that the bottom-right corner is not
  // the window's last cell and writing it scrolls nothing.
  window(x1, y1, x2, y2 + 1);
  DrawSideEdges();
  textbackground(0);
  DrawTopAndBottom();
  WholeScreen();
  ShowMouse();
  DrawMenuSelects();
}

// Grows a light-grey rectangle from the centre cell, one cell each way per
// frame; a1, a2, b1, b2 are the columns and rows just outside it.
void PopUp() {
  int a1 = CENTERX - 1, a2 = CENTERX + 1;
  int b1 = CENTERY - 1, b2 = CENTERY + 1;
  textbackground(7);
  HideMouse();
  do {
    window(a1 + 1, b1 + 1, a2 - 1, b2 - 1);
    clrscr();
    if (a1 > x1 + 1) --a1;
    if (b1 > y1 + 1) --b1;
    if (a2 < x2 - 1) ++a2;
    if (b2 < y2 - 1) ++b2;
    delay(kFrameMs);
  } while (!(a1 <= x1 + 1 && b1 <= y1 + 1 && a2 >= x2 - 1 && b2 >= y2 - 1));
  ShowMouse();
}

void DrawMenuSelects() {
  HideMouse();
  int y = y1 + 2;
  for (int i = 1; i <= Count(); ++i) {
    const char* title = SELStrings[currentmenu - 1][i - 1];
    const int half = static_cast<int>(std::strlen(title)) / 2;
    if (i == currentselect) {
      textcolor(SELHighF);
      textbackground(SELHighB);
    } else {
      textcolor(SELNorm);
      textbackground(7);
    }
    gotoxy(CENTERX - half, y);
    cprintf("%s", title);
    y += 2;
  }
  ShowMouse();
  AnnounceEntry();
}

void EraseMenu() {
  HideMouse();
  NormalText();
  window(x1, y1, x2, y2);
  clrscr();
  WholeScreen();
  ShowMouse();
  delay(150);
}
