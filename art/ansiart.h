// The ANSI art player: an art entry copied byte by byte to standard
// output, where the ANSI driver draws it, then a pulsing prompt.
#pragma once

void ShowAAscii();
int ShowAscii();
