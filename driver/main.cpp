// The reader's entry: the terminal goes under the console model (and takes
// standard output through the console's ANSI driver), then the program runs.
#include "driver/kov.h"
#include "term/terminal.h"

int main() {
  kov::TerminalBackend terminal;
  if (!terminal.Start()) return 1;
  const int status = KovMain();
  terminal.Finish();
  return status;
}
