// The video mode calls over the console's text modes.
#include "screen/modes.h"

#include <cstdio>

#include "dos/conio.h"

void LowRes() {
  textmode(C80);
}
void HighRes() {
  textmode(C4350);
}

void NormalText() {
  std::fputs("\033[0;m", stdout);
  textcolor(7);
  textbackground(0);
}
