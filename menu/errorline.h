// An error as the program shows it: "ERROR: " in blinking light red on
// black at the cursor, the message in light red, then the colour back to
// white. Nothing waits for a key. The row stays on the terminal until
// something is drawn over it, also where a short terminal shows only part
// of the screen.
#pragma once

void ShowError(const char* format, ...) __attribute__((format(printf, 1, 2)));
