// The opening screen.
#include "dos/conio.h"
#include "screen/images.h"
#include "screen/screens.h"

void OpenMenu() {
  textmode(C80);
  clrscr();
  kov::PutImage(OpenMenuImage, 25);
}
