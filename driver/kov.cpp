// The program from start to end: the opening question, the main menu, the
// closing-picture question, the closing screen and the farewell banner.
#include "driver/kov.h"

#include <unistd.h>

#include "art/picture.h"
#include "dos/conio.h"
#include "dos/files.h"
#include "menu/draw.h"
#include "menu/errorline.h"
#include "menu/menus.h"
#include "mouse/mouse.h"
#include "screen/modes.h"
#include "screen/screens.h"

const char* datafile1 = "KOV1.DAT";
FILE* dfp = nullptr;
int done = 0;

namespace {

// Reads keys until one answers yes or no; echoes the answer as a capital
// through standard output. Other keys, and each code of an extended key
// that is not a y or n, are dropped without echo.
char AskYesNo() {
  while (true) {
    const int ch = getch();
    if (ch == 'y' || ch == 'Y' || ch == 'n' || ch == 'N') {
      const char answer = (ch == 'y' || ch == 'Y') ? 'Y' : 'N';
      std::printf("%c", answer);
      return answer;
    }
  }
}

// Only a regular file is the data file: a device, a FIFO or a directory
// could block the opening or never end, and counts as missing. No program
// kov starts inherits the descriptor.
FILE* OpenDataStream(const char* name) {
  const int fd = kov::OpenRegularFile(name);
  if (fd < 0) return nullptr;
  FILE* f = fdopen(fd, "rb");
  if (!f) close(fd);
  return f;
}

void OpenDataFile() {
  dfp = OpenDataStream(datafile1);
  if (dfp) return;
  std::printf("\n");
  ShowError("%s data file not found or can't read!\n", datafile1);
}

void StartMenus() {
  delay(1000);
  clrscr();
  _setcursortype(0);
  InitVars();
  Mouse = InitMouse();
  SetMouseMinMaxY(kMainMenuMouseYMin, kMainMenuMouseYMax);
  SetMousePosition(8, 16);
  HighRes();
  SetMouseMinMaxY(kMainMenuMouseYMin, kMainMenuMouseYMax);
  SetMousePosition(8, 16);
  ShowMouse();
  DrawMainMenu();
}

void ShutDown() {
  HideMouse();
  gotoxy(1, 25);
  for (int i = 0; i < 25; ++i) {
    std::printf("\n");
    delay(15);
  }
  NormalText();
  clrscr();
  if (dfp) {
    std::fclose(dfp);
    dfp = nullptr;
  }
  LowRes();
  clrscr();
  _setcursortype(0);
}

void ClosingPicture() {
  AskVga();
  _setcursortype(2);
  gotoxy(75, 22);
  const char answer = AskYesNo();
  delay(1000);
  if (answer == 'Y') {
    spawnl(P_WAIT, "KOV2.DAT", "KOV2.DAT", "-SUPPRESS", "-Q", "-M", ClosingPictureMode,
           ClosingPictureFile, nullptr);
  }
}

void Farewell() {
  clrscr();
  ShowCloser();
  _setcursortype(2);
  getch();
  LowRes();
  clrscr();
  for (const char* line : FarewellBanner) {
    if (*line) std::printf("%s\n", line);
  }
}

}  // namespace

int KovMain() {
  OpenDataFile();
  clrscr();
  OpenMenu();
  _setcursortype(2);
  gotoxy(53, 21);
  if (AskYesNo() == 'N') {
    gotoxy(1, 22);
    return 0;
  }
  StartMenus();
  MainMenuLoop();
  ShutDown();
  ClosingPicture();
  Farewell();
  return 0;
}
