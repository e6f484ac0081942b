// The closing screen.
#include "dos/conio.h"
#include "screen/images.h"
#include "screen/screens.h"

void ShowCloser() {
  textmode(C80);
  clrscr();
  kov::PutImage(CloserImage, 25);
}
