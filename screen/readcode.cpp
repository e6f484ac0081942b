// The article viewer's frame.
#include "dos/conio.h"
#include "screen/images.h"
#include "screen/screens.h"

void ShowReader() {
  textmode(C80);
  clrscr();
  kov::PutImage(ReaderImage, 25);
}
