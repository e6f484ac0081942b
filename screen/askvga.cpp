// The closing-picture question.
#include "dos/conio.h"
#include "screen/images.h"
#include "screen/screens.h"

void AskVga() {
  textmode(C80);
  clrscr();
  kov::PutImage(AskVgaImage, 25);
}
