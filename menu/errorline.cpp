#include "menu/errorline.h"

#include <cstdarg>
#include <cstdio>

#include "dos/conio.h"
#include "dos/textscreen.h"

void ShowError(const char* format, ...) {
  char message[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  const int row = kov::Screen().cursor_row;
  textcolor(140);
  textbackground(0);
  cprintf("ERROR: ");
  textcolor(12);
  cprintf("%s", message);
  textcolor(15);
  // In a short terminal the main menu's view may leave the top rows out:
  // an error must be seen.
  kov::KeepRowInView(row);
}
