// Playing an art entry and waiting under the "PRESS A KEY" prompt.
#include "art/ansiart.h"

#include <cstdio>

#include "dos/conio.h"
#include "driver/kov.h"
#include "menu/draw.h"
#include "menu/errorline.h"
#include "menu/menus.h"
#include "mouse/mouse.h"
#include "reader/article.h"
#include "screen/modes.h"

namespace {

constexpr int kPromptRow = 25;
constexpr unsigned kPhaseMs = 100;

// The frame around the prompt: ". o O" on the left, "O o ." on the right.
void Decorations() {
  struct Mark {
    int col;
    int colour;
    const char* text;
  };
  static const Mark kMarks[] = {
      // col, colour, text
      {33, 15, "O"}, {47, 15, "O"}, {32, 7, "o"}, {48, 7, "o"}, {31, 8, "."}, {49, 8, "."},
  };
  for (const Mark& m : kMarks) {
    textcolor(m.colour);
    gotoxy(m.col, kPromptRow);
    cprintf("%s", m.text);
  }
}

void Prompt(int colour) {
  textcolor(colour);
  gotoxy(35, kPromptRow);
  cprintf("PRESS A KEY");
  delay(kPhaseMs);
}

// Whether any button was pressed since the last call (int 33h function 5
// counts presses for each button until it is asked).
bool PressedSince() {
  int presses = 0;
  for (int b = 0; b < 3; ++b) {
    int button = b, status = 0, count = 0, x = 0, y = 0;
    GetMouseButtonPressInfo(&button, &status, &count, &x, &y);
    presses += count;
  }
  return presses != 0;
}

// White, light grey, dark grey, light grey; the mouse is read before the
// first three phases and only the third reading counts. A button counts
// when it is down at that reading or was pressed since the one before, so
// that a click between two readings is not lost.
void Pulse() {
  int mx = 0, my = 0, button = 0;
  // A press before the prompt, though its report may still be on its way
  // in, does not count: the status reading takes in what has come.
  GetMouseStatus(&mx, &my, &button);
  PressedSince();
  do {
    GetMouseStatus(&mx, &my, &button);
    Prompt(15);
    GetMouseStatus(&mx, &my, &button);
    Prompt(7);
    GetMouseStatus(&mx, &my, &button);
    if (PressedSince()) button |= 1;
    Prompt(8);
    Prompt(7);
  } while (!kbhit() && button == 0);
}

int NotFound() {
  DrawMainMenu();
  gotoxy(1, 1);
  ShowError("cannot find ascii!\n");
  ShowMouse();
  return -1;
}

}  // namespace

void ShowAAscii() {
  article = EntryNumber();
  if (ShowAscii() < 0) return;
  Decorations();
  kov::Announce("PRESS A KEY");
  _setcursortype(0);
  Pulse();
  if (kbhit()) getch();
  DrawMainMenu();
  ShowMouse();
}

int ShowAscii() {
  textbackground(0);
  clrscr();
  LowRes();
  HideMouse();
  if (!SeekEntry(article)) return NotFound();
  // A byte at a time, as a page plays; standard output's locking is left
  // to this one-threaded program, so the unlocked form is the plain store.
  unsigned char ch;
  do {
    ch = NextEntryByte();
    if (ch != kSeparator && ch != kEntryEnd) putc_unlocked(ch, stdout);
  } while (!kbhit() && ch != kSeparator && ch != kEntryEnd);
  // The page's last bytes and the colour reset go out at their pace before
  // the keys that came meanwhile are dropped, so that no key pressed while
  // they do is left waiting for the prompt.
  NormalText();
  std::fflush(stdout);
  while (kbhit()) getch();
  return 1;
}
