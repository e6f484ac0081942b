// An error as the program shows it: "ERROR: " in blinking light red on
// black at the cursor, the message in light red, then the colour back to
// white. Nothing waits for a key.
#pragma once

void ShowError(const char* format, ...) __attribute__((format(printf, 1, 2)));
