// The main menu background.
#include "screen/conio.h"
#include "screen/images.h"
#include "screen/screens.h"

void ShowMainMenu() {
  textmode(C4350);
  clrscr();
  kov::PutImage(MainMenuImage, 50);
}
