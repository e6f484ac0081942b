// A small program on the console API and the terminal backend, for the
// end-to-end tests: console output in colours, standard output through the
// ANSI driver, a key and mouse echo loop, program launch and the memory
// figures. "25" as the argument selects 80x25, otherwise 80x50.
//
// Keys: q quits, s runs ./child, x runs a program that is not there, m
// shows the memory figures, g asks for one key with getch.
#include <cstdio>
#include <cstring>

#include "dos/conio.h"
#include "dos/mouse_driver.h"
#include "mouse/mouse.h"
#include "term/terminal.h"

namespace {

int g_rows = 50;

// A status line near the bottom, where a short terminal still shows it.
void Status(int from_bottom, const char* text) {
  textcolor(15);
  textbackground(0);
  gotoxy(1, g_rows - from_bottom);
  cprintf("%-40s", text);
}

void DrawScreen() {
  textmode(g_rows == 25 ? C80 : C4350);
  _setcursortype(0);
  textcolor(14);
  textbackground(1);
  cprintf("kov platform demo");
  textcolor(12 + 128);
  textbackground(0);
  gotoxy(1, 2);
  cprintf("BLINK");
  textcolor(15);
  gotoxy(1, 3);
  cprintf("%c%c%c", 0xC9, 0xCD, 0xBB);
  gotoxy(1, 4);
  std::printf("\x1b[32mANSI green\x1b[0m");
  textcolor(7);
  gotoxy(1, g_rows);
  cprintf("q quits, s spawns, m memory, g getch");
}

void OnKey(int code, bool& done) {
  char line[64];
  if (code == 0) {
    std::snprintf(line, sizeof line, "key 0 %d", getch());
  } else {
    std::snprintf(line, sizeof line, "key %d", code);
  }
  Status(3, line);
  if (code == 'q') {
    done = true;
  } else if (code == 's' || code == 'x') {
    const int status = code == 's' ? spawnl(P_WAIT, "child", "child", "one", nullptr)
                                   : spawnl(P_WAIT, "missing", "missing", nullptr);
    std::snprintf(line, sizeof line, "spawn %d", status);
    Status(1, line);
  } else if (code == 'm') {
    std::snprintf(line, sizeof line, "far %lu near %lu", farcoreleft(), coreleft());
    Status(1, line);
  } else if (code == 'g') {
    gotoxy(1, 10);
    cprintf("type a key: ");
    std::snprintf(line, sizeof line, "got %d", getch());
    cprintf("%s", line);
  }
}

void OnMouse(int mx, int my, int button) {
  char line[64];
  std::snprintf(line, sizeof line, "mouse %d %d %d", mx, my, button);
  HideMouse();
  Status(2, line);
  ShowMouse();
}

}  // namespace

int main(int argc, char** argv) {
  kov::TerminalBackend terminal;
  if (!terminal.Start()) return 1;
  if (argc > 1 && std::strcmp(argv[1], "25") == 0) g_rows = 25;
  DrawScreen();
  Mouse = InitMouse();
  SetMouseMinMaxY(0, g_rows * kov::kUnitsPerCell - 1);
  ShowMouse();
  int mx = 0, my = 0, button = 0, old_x = -1, old_y = -1, old_button = -1;
  bool done = false;
  while (!done) {
    GetTextMouseStatus(&mx, &my, &button);
    if (mx != old_x || my != old_y || button != old_button) OnMouse(mx, my, button);
    old_x = mx, old_y = my, old_button = button;
    if (kbhit()) OnKey(getch(), done);
  }
  HideMouse();
  textmode(C80);
  std::printf("Goodbye from the demo\n");
  return 0;
}
