// The picture entry: the picture viewer shows the art picture; a failed
// launch is reported with the free-memory figures.
#include "art/picture.h"

#include "dos/conio.h"
#include "menu/draw.h"
#include "menu/errorline.h"
#include "menu/menus.h"
#include "mouse/mouse.h"
#include "screen/modes.h"

int pic = 1;

namespace {

void LaunchFailed() {
  gotoxy(1, 1);
  ShowError("KOV2.DAT does not exist, or not enough memory!\r\n");
  textcolor(12);
  cprintf("Free Memory: %lu bytes free\r\n", farcoreleft());
  cprintf("Free Near Memory: %lu bytes free\r\n", coreleft());
  cprintf("press any key to continue\r\n");
  textcolor(15);
  getch();
}

}  // namespace

void ShowAPic() {
  if (EntryPicture[EntryNumber() - 1] != 0) pic = EntryPicture[EntryNumber() - 1];
  ShowVGA();
  NormalText();
  DrawMainMenu();
}

void ShowVGA() {
  int mx = 0, my = 0, button = 0;
  HideMouse();
  GetMouseStatus(&mx, &my, &button);
  if (pic >= 1 && pic <= NumPictures) {
    const int result = spawnl(P_WAIT, "KOV2.DAT", "KOV2.DAT", "-SUPPRESS", "-Q", "-M",
                              PictureModes[pic - 1], PictureFiles[pic - 1], nullptr);
    if (result == -1) LaunchFailed();
  }
  _setcursortype(0);
  InitMouse();
  SetMouseMinMaxY(kMainMenuMouseYMin, kMainMenuMouseYMax);
  SetMousePosition(mx, my);
  ShowMouse();
}
