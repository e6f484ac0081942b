// The main menu background.
#include "dos/conio.h"
#include "screen/images.h"
#include "screen/screens.h"

void ShowMainMenu() {
  textmode(C4350);
  clrscr();
  kov::PutImage(MainMenuImage, 50);
}
