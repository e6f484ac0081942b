// The reader's entry: the terminal goes under the console model, standard
// output goes through the console's ANSI driver, then the program runs.
#include "dos/conio.h"
#include "driver/kov.h"
#include "term/terminal.h"

int main() {
  kov::TerminalBackend terminal;
  if (!terminal.Start()) return 1;
  kov::AttachStdout();
  const int status = KovMain();
  kov::DetachStdout();
  terminal.Finish();
  return status;
}
